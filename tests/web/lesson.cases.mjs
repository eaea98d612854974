// "Save lesson" in the page downloads the notes as quorvel-<date>.quorvel, and that file handed back to
// the page (as a picked or dropped file is) comes in as new notes after the current one.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import { assertClean, boardPanelButton, documentText, openBoard, waitForStore } from './board-page.mjs';

test('Save lesson downloads the notes as a .quorvel file, which comes back in as new notes', async () => {
  const board = await openBoard({ seed: { text: documentText(3), where: 'local' } });
  try {
    const { page } = board;
    // The board panel's icon buttons from the right: Fullscreen, Save lesson as PDF, Save as image, Insert, Save lesson.
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }), page.mouse.click(...boardPanelButton(4))]);
    assert.match(download.suggestedFilename(), /^quorvel-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}\.quorvel$/);
    const text = (await readFile(await download.path())).toString('utf8');
    const lesson = JSON.parse(text);
    assert.deepEqual(Object.keys(lesson).sort(), ['current', 'pages', 'theme', 'version']);
    assert.equal(lesson.pages.length, 1);
    assert.equal(lesson.pages[0].items.length, 3);

    await page.evaluate(({ name, text }) => globalThis.quorvelPage.deliverFiles(0, [{ name, bytes: new TextEncoder().encode(text) }]),
                        { name: download.suggestedFilename(), text });
    const store = await waitForStore(page, (s) => s.items === 6, { pick: 'text' });
    const doc = JSON.parse(store.text);
    assert.equal(doc.pages.length, 2);
    assert.equal(doc.current, 1);
    assert.notEqual(doc.pages[1].id, doc.pages[0].id);
    assert.deepEqual(doc.pages[1].items.map((i) => i.points), doc.pages[0].items.map((i) => i.points));
    assert.ok(doc.pages[1].items.every((i, n) => i.id !== doc.pages[0].items[n].id), 'the items have ids of their own');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});
