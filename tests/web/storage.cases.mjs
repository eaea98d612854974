// Where the page keeps the notes: a document too large for local storage lives in IndexedDB, and a
// browser whose storage is full gets the notes once it has room again, as a full disk does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  assertClean, countUnlike, documentText, drawnInk, inkNear, mouseStroke, seededInk, openBoard, pageUrl, pixelAt, readStore, screenshotPixels, settle, viewport,
  waitForInkNear, waitForStore, waitStarted,
} from './board-page.mjs';


/// Fills the rest of the origin's local storage with something else than the notes.
function fillLocalStorage() {
  let filler = 'x'.repeat(1 << 20);
  for (let i = 0; ; ++i) {
    try { localStorage.setItem(`filler-${i}`, filler); } catch { if (filler.length < 16) break; filler = filler.slice(filler.length / 2); }
  }
}

test('a 20 MB document is kept in IndexedDB, saved there after a stroke and read back after a reload', async () => {
  // 15,000 strokes of 100 samples: about 21 MB of text, four times what local storage holds.
  const text = documentText(15000, { points: 100 });
  assert.ok(text.length > 20e6, `${text.length} characters`);
  const board = await openBoard({ seed: { text, where: 'database' } });
  try {
    const { page } = board;
    // Clear of the dock, which takes two rows at this width, and near an edge, where a large note's
    // tiles are painted first after the reload.
    await mouseStroke(page, [[900, 60], [1000, 110], [1100, 60]], 6);
    const store = await waitForStore(page, (s) => s.strokes && s.strokes.length === 1, { timeout: 30000 });
    assert.equal(store.where, 'database');
    assert.equal(store.local, 0, 'nothing in local storage');
    assert.equal(store.items, 15001, 'every stroke kept beside the new one');
    assert.ok(store.length > text.length, 'the whole document written');

    await page.reload();
    await waitStarted(page, 90000);
    assert.ok(await waitForInkNear(page, 950, 85, drawnInk), 'the new stroke after the reload');
    assert.ok(await waitForInkNear(page, 250, 153, seededInk), 'a seeded stroke after the reload');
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
    seed: { text: documentText(3, { points: 100 }), where: 'local' },
    before: ({ page }) => page.evaluate(fillLocalStorage),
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

// Chromium applies a quota override only while the origin has written nothing to IndexedDB, so
// the notes start in a full local storage, on their way to the database when it refuses them.
test('storage refused: the toast says so, and the retry keeps every stroke once there is room', async () => {
  const quota = {};
  const board = await openBoard({
    seed: { text: documentText(10), where: 'local' },
    before: async ({ page, context }) => {
      await page.evaluate(fillLocalStorage);
      quota.cdp = await context.newCDPSession(page);
      quota.origin = new URL(pageUrl).origin;
      await quota.cdp.send('Storage.overrideQuotaForOrigin', { origin: quota.origin, quotaSize: 1 });
    },
  });
  try {
    const { page } = board;
    const toastArea = { x: 340, y: viewport.height - 104 - 80, width: 600, height: 80 };
    const paper = await pixelAt(page, 640, 300);
    assert.equal(countUnlike(await screenshotPixels(page, toastArea), paper, 8), 0, 'no toast at first');

    await mouseStroke(page, [[400, 300], [600, 350]], 6);
    const said = 'save failed: the browser\'s storage is full';
    for (let i = 0; i < 50 && !board.console.some((l) => l.includes(said)); ++i) await new Promise((r) => setTimeout(r, 100));
    assert.ok(board.console.some((l) => l.includes(said)), `the console says "${said}"`);
    await settle(page, 200);
    const toast = await screenshotPixels(page, toastArea);
    assert.ok(countUnlike(toast, paper, 40) > 2000, 'the toast is shown');
    await mouseStroke(page, [[400, 450], [600, 500]], 6);
    await settle(page, 1000);
    const refused = await readStore(page);
    assert.equal(refused.where, 'local', 'nothing could be written');
    assert.equal(refused.strokes.length, 0);

    await quota.cdp.send('Storage.overrideQuotaForOrigin', { origin: quota.origin });
    const kept = await waitForStore(page, (s) => s.strokes && s.strokes.length === 2, { timeout: 12000 });
    assert.equal(kept.where, 'database');
    assert.equal(kept.strokes.length, 2, 'the retry wrote both strokes');
    assert.equal(kept.items, 12);
    await page.reload();
    await waitStarted(page);
    await settle(page, 500);
    assert.ok(await inkNear(page, 500, 325, drawnInk) && await inkNear(page, 500, 475, drawnInk), 'both strokes after the reload');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});
