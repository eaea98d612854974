// Where the page keeps the notes: a document too large for local storage lives in IndexedDB, and a
// browser whose storage is full gets the notes once it has room again, as a full disk does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  assertClean, countUnlike, documentText, mouseStroke, openBoard, pageUrl, pixelAt, screenshotPixels, settle, viewport,
  waitForStore, waitStarted,
} from './board-page.mjs';

const ink = [0x25, 0x63, 0xeb];
const inked = (colour) => colour.every((c, i) => Math.abs(c - ink[i]) <= 40);

test('a 20 MB document is kept in IndexedDB, saved there after a stroke and read back after a reload', async () => {
  // 15,000 strokes of 100 samples: about 21 MB of text, four times what local storage holds.
  const text = documentText(15000, { points: 100 });
  assert.ok(text.length > 20e6, `${text.length} characters`);
  const board = await openBoard({ seed: { text, where: 'database' } });
  try {
    const { page } = board;
    await mouseStroke(page, [[900, 650], [1000, 700], [1100, 650]], 6);
    const store = await waitForStore(page, (s) => s.strokes && s.strokes.length === 1, { timeout: 30000 });
    assert.equal(store.where, 'database');
    assert.equal(store.local, 0, 'nothing in local storage');
    assert.equal(store.items, 15001, 'every stroke kept beside the new one');
    assert.ok(store.length > text.length, 'the whole document written');

    await page.reload();
    await waitStarted(page, 90000);
    await settle(page, 500);
    assert.ok(inked(await pixelAt(page, 950, 675)), 'the new stroke after the reload');
    assert.ok(inked(await pixelAt(page, 210, 155)), 'a seeded stroke after the reload');
    const again = await waitForStore(page, (s) => s.items === 15001);
    assert.equal(again.items, 15001);
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('a document that no longer fits local storage moves to IndexedDB and is read from there', async () => {
  // Local storage nearly full of something else: the next save of the notes cannot go there.
  const board = await openBoard({
    seed: { text: documentText(3), where: 'local' },
    before: ({ page }) => page.evaluate(() => {
      let filler = 'x'.repeat(1 << 20);
      for (let i = 0; ; ++i) {
        try { localStorage.setItem(`filler-${i}`, filler); } catch { if (filler.length < 1024) break; filler = filler.slice(filler.length / 2); }
      }
    }),
  });
  try {
    const { page } = board;
    await mouseStroke(page, [[400, 600], [600, 650]], 6);
    const store = await waitForStore(page, (s) => s.where === 'database' && s.strokes.length === 1);
    assert.equal(store.where, 'database');
    assert.equal(store.items, 4);
    assert.equal(store.local, 0, 'the copy in local storage is gone');
    await page.evaluate(() => { for (const key of Object.keys(localStorage)) if (key.startsWith('filler-')) localStorage.removeItem(key); });
    await mouseStroke(page, [[400, 700], [600, 720]], 6);
    const later = await waitForStore(page, (s) => s.strokes && s.strokes.length === 2);
    assert.equal(later.where, 'database', 'once in the database, the notes stay there');
    assert.equal(later.local, 0);
    await page.reload();
    await waitStarted(page);
    assert.equal((await waitForStore(page, (s) => s.items === 5)).items, 5);
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('storage refused: the toast says so, and the retry keeps every stroke once there is room', async () => {
  const board = await openBoard({ seed: { text: documentText(10), where: 'database' } });
  try {
    const { page, context } = board;
    const origin = new URL(pageUrl).origin;
    const cdp = await context.newCDPSession(page);
    const toastArea = { x: 340, y: viewport.height - 104 - 80, width: 600, height: 80 };
    const paper = await pixelAt(page, 640, 300);
    assert.equal(countUnlike(await screenshotPixels(page, toastArea), paper, 8), 0, 'no toast at first');

    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    await mouseStroke(page, [[400, 300], [600, 350]], 6);
    const said = 'save failed: the browser\'s storage is full';
    for (let i = 0; i < 50 && !board.console.some((l) => l.includes(said)); ++i) await new Promise((r) => setTimeout(r, 100));
    assert.ok(board.console.some((l) => l.includes(said)), `the console says "${said}"`);
    await settle(page, 200);
    const toast = await screenshotPixels(page, toastArea);
    assert.ok(countUnlike(toast, paper, 40) > 2000, 'the toast is shown');
    await mouseStroke(page, [[400, 450], [600, 500]], 6);
    await settle(page, 1000);
    assert.equal((await waitForStore(page, () => true)).strokes.length, 0, 'nothing could be written');

    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    const kept = await waitForStore(page, (s) => s.strokes && s.strokes.length === 2, { timeout: 12000 });
    assert.equal(kept.strokes.length, 2, 'the retry wrote both strokes');
    assert.equal(kept.items, 12);
    await page.reload();
    await waitStarted(page);
    await settle(page, 500);
    assert.ok(inked(await pixelAt(page, 500, 325)) && inked(await pixelAt(page, 500, 475)), 'both strokes after the reload');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});
