// The board in the page: it starts cleanly, a mouse stroke is kept with its samples and comes back,
// "Save as image" downloads the note as quorvel-tool draws it, and the page starts again offline.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import {
  assertClean, boardPanelButton, countUnlike, decodePng, distanceToPath, documentText, drawnInk, inkNear, mouseStroke, openBoard, pageUrl, pixelAt,
  screenshotPixels, settle, waitForStore, waitStarted,
} from './board-page.mjs';

const zigzag = [[300, 250], [420, 400], [540, 250], [660, 400], [780, 250]];

test('the page starts the board without errors or refused content', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  try {
    const state = await board.page.evaluate(() => ({
      isolated: globalThis.crossOriginIsolated,
      canvas: [document.getElementById('board').width, document.getElementById('board').height],
      status: document.getElementById('status').hidden,
    }));
    assert.equal(state.isolated, true);
    assert.ok(state.canvas[0] >= 1280 && state.canvas[1] >= 800, `canvas ${state.canvas}`);
    // The board itself is on the canvas: its paper in the middle, the rail's and the dock's panels at their places.
    const paper = await pixelAt(board.page, 640, 300);
    const middle = await screenshotPixels(board.page, { x: 300, y: 150, width: 600, height: 400 });
    assert.equal(countUnlike(middle, paper, 2), 0, 'the middle of an empty board is one colour');
    assert.ok(paper.every((c) => c > 200), `the light board's paper, not ${paper}`);
    const dock = await screenshotPixels(board.page, { x: 900, y: 730, width: 360, height: 50 });
    assert.ok(countUnlike(dock, paper, 8) > 500, 'the dock is drawn');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('a mouse stroke is stored with its samples after the autosave and shown again after a reload', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  try {
    const { page } = board;
    await mouseStroke(page, zigzag, 10);
    const store = await waitForStore(page, (s) => s.strokes && s.strokes.length === 1);
    assert.equal(store.where, 'local');
    assert.equal(store.strokes.length, 1, 'one stroke stored');
    const samples = store.strokes[0].points;
    // Every move reached the board: 4 segments of 10 moves, the press, none merged.
    assert.ok(samples.length >= 35, `${samples.length} samples`);
    for (const s of samples) assert.ok(distanceToPath(s, zigzag) <= 2, `sample ${s} lies on the stroke`);
    assert.ok(distanceToPath(zigzag[0], samples) <= 2 && distanceToPath(zigzag.at(-1), samples) <= 2, 'from end to end');
    assert.ok(samples.some(([x, y]) => Math.hypot(x - 660, y - 400) <= 3), 'through the corners');

    await page.reload();
    await waitStarted(page);
    await settle(page, 500);
    for (const [x, y] of [[360, 325], [480, 325], [600, 325], [720, 325]])
      assert.ok(await inkNear(page, x, y, drawnInk), `ink at ${x},${y} after the reload`);
    assert.ok((await pixelAt(page, 480, 250)).every((c) => c > 200), 'no ink beside the stroke');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('Save as image downloads quorvel-<date>-p<N>.png with the pixels quorvel-tool exports', async () => {
  const tool = process.env.QUORVEL_TOOL;
  assert.ok(tool, 'QUORVEL_TOOL names the native quorvel-tool');
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  const work = await mkdtemp(join(tmpdir(), 'quorvel-web-export-'));
  try {
    const { page } = board;
    await mouseStroke(page, zigzag, 10);
    await mouseStroke(page, [[350, 500], [500, 560], [700, 520]], 10);
    const store = await waitForStore(page, (s) => s.items === 2, { pick: 'text' });
    assert.equal(store.items, 2);
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }), page.mouse.click(...boardPanelButton(2))]);
    const name = download.suggestedFilename();
    assert.match(name, /^quorvel-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-p1\.png$/);
    const fromPage = await readFile(await download.path());

    const doc = join(work, 'boards.json'), out = join(work, 'tool.png');
    await writeFile(doc, store.text);
    await promisify(execFile)(tool, ['export', doc, '--note', '1', '--out', out]);
    const a = await decodePng(page, fromPage), b = await decodePng(page, await readFile(out));
    assert.deepEqual([a.width, a.height], [b.width, b.height], 'the same picture size');
    let differing = 0, largest = 0;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      if (d > 0) ++differing;
      largest = Math.max(largest, d);
    }
    const share = differing / (a.length / 4);
    console.log(`export: ${a.width}×${a.height}, ${differing} pixels differ (${(share * 100).toFixed(3)} %), by at most ${largest}`);
    // Both are Qt's raster engine on the same document; only the last bit of antialiased edges may differ.
    assert.ok(largest <= 8 && share <= 0.01, `the page's picture is the tool's (${differing} pixels, up to ${largest} apart)`);
    assertClean(board, assert);
  } finally {
    await board.context.close();
    await rm(work, { recursive: true, force: true });
  }
});

test('the page starts again offline from its service worker, with the stored notes', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  try {
    const { page, context } = board;
    // Active only once installed, that is once every file is in its cache.
    const kept = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return (await caches.keys()).filter((name) => name.startsWith('quorvel-')).length;
    });
    assert.equal(kept, 1, 'the worker keeps one cache of the page');
    await mouseStroke(page, zigzag, 6);
    await waitForStore(page, (s) => s.strokes && s.strokes.length === 1);

    await context.setOffline(true);
    const offline = await page.evaluate(() => fetch(`not-kept-${Date.now()}.txt`, { cache: 'no-store' }).then(() => 'fetched', () => 'failed'));
    assert.equal(offline, 'failed', 'the network is gone');
    await page.reload();
    await waitStarted(page);
    await settle(page, 500);
    assert.equal(await page.evaluate(() => globalThis.crossOriginIsolated), true, 'isolated from the worker\'s headers');
    assert.ok(await inkNear(page, 480, 325, drawnInk), 'the stroke is back offline');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('a stroke drawn just before the page closes is kept, before the autosave would have run', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  try {
    const { page, context } = board;
    await mouseStroke(page, [[300, 300], [450, 380], [600, 300]], 6);
    // Closed at once: the page's hiding and leaving write the notes, not the 600 ms timer.
    await page.close({ runBeforeUnload: true });
    const again = await context.newPage();
    await again.goto(new URL('index.html', pageUrl).href);
    await waitStarted(again);
    const store = await waitForStore(again, (s) => s.strokes && s.strokes.length === 1, { timeout: 3000 });
    assert.equal(store.strokes.length, 1, 'the stroke drawn before closing is stored');
  } finally {
    await board.context.close();
  }
});
