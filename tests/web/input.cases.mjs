// Fingers and the pen as the browser hands them over (DevTools' touch and pen input): two fingers
// draw two strokes at once, the pen's pressure reaches the stored samples, a pen leaves fingers to move the
// board, and the laser pointer stores nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { assertClean, distanceToPath, documentText, openBoard, pixelAt, readStore, settle, waitForStore } from './board-page.mjs';

const between = ([ax, ay], [bx, by], t) => [ax + (bx - ax) * t, ay + (by - ay) * t];

test('two fingers draw two strokes at once', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' }, contextOptions: { hasTouch: true } });
  try {
    const { page, context } = board;
    const cdp = await context.newCDPSession(page);
    const fingers = [[[300, 250], [600, 300]], [[300, 550], [600, 500]]];
    const at = (t) => fingers.map(([from, to], id) => {
      const [x, y] = between(from, to, t);
      return { x, y, id, radiusX: 4, radiusY: 4, force: 0.5 };
    });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
    for (let step = 1; step <= 20; ++step) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(step / 20) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const store = await waitForStore(page, (s) => s.strokes && s.strokes.length === 2);
    assert.equal(store.strokes.length, 2, 'a stroke per finger');
    for (const stroke of store.strokes) {
      const path = fingers.find(([from]) => distanceToPath(from, stroke.points) <= 3);
      assert.ok(path, `stroke from ${stroke.points[0]} starts under a finger`);
      assert.ok(stroke.points.length >= 15, `${stroke.points.length} samples`);
      for (const s of stroke.points) assert.ok(distanceToPath(s, path) <= 3, `sample ${s} on its finger's path`);
    }
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('a pen stroke keeps the pen\'s pressure in its samples', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  try {
    const { page, context } = board;
    const cdp = await context.newCDPSession(page);
    const from = [300, 400], to = [800, 400];
    const pen = (type, t, force, extra = {}) => {
      const [x, y] = between(from, to, t);
      return cdp.send('Input.dispatchMouseEvent', { type, x, y, pointerType: 'pen', force, button: 'left', buttons: 1, clickCount: 1, ...extra });
    };
    // Pressing harder along the stroke: 0.1 at its start, 0.9 at its end.
    await pen('mousePressed', 0, 0.1);
    for (let step = 1; step <= 20; ++step) await pen('mouseMoved', step / 20, 0.1 + 0.8 * step / 20);
    await pen('mouseReleased', 1, 0, { buttons: 0 });
    const store = await waitForStore(page, (s) => s.strokes && s.strokes.length === 1);
    assert.equal(store.strokes.length, 1);
    const samples = store.strokes[0].points;
    assert.equal(store.strokes[0].pen, true, 'drawn with a pen');
    assert.ok(samples.length >= 15, `${samples.length} samples`);
    const early = samples.filter(([x]) => x < 400), late = samples.filter(([x]) => x > 700);
    const mean = (list) => list.reduce((sum, s) => sum + s[2], 0) / list.length;
    assert.ok(early.length > 0 && late.length > 0);
    assert.ok(mean(early) < 0.35 && mean(late) > 0.65, `pressure follows the pen: ${mean(early)} then ${mean(late)}`);
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('the text tool types into a box from the keyboard: T, a tap, words, Enter, Escape store one text item', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' } });
  try {
    const { page } = board;
    await page.mouse.click(900, 200);  // the keyboard's focus on the board (with a dot of ink)
    await page.keyboard.press('t');
    await page.mouse.click(500, 300);
    await page.keyboard.type('Leaves need light', { delay: 10 });
    await page.keyboard.press('Enter');
    await page.keyboard.type('and water', { delay: 10 });
    await page.keyboard.press('Escape');
    const store = await waitForStore(page, (s) => s.text && s.text.includes('"kind":"text"'), { pick: 'text' });
    const texts = JSON.parse(store.text).pages[0].items.filter((i) => i.kind === 'text');
    assert.deepEqual(texts.map((i) => i.text), ['Leaves need light\nand water']);
    assert.deepEqual([texts[0].x, texts[0].size], [500, 48]);
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

/// A finger from `from` to `to` in 10 steps, with the contact's radius the browser reports.
async function fingerStroke(cdp, from, to, radius = 4) {
  const at = (t) => [{ x: from[0] + (to[0] - from[0]) * t, y: from[1] + (to[1] - from[1]) * t, id: 0, radiusX: radius, radiusY: radius, force: 0.5 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (let step = 1; step <= 10; ++step) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(step / 10) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('after the first pen a finger moves the board instead of drawing; a palm never draws', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' }, contextOptions: { hasTouch: true } });
  try {
    const { page, context } = board;
    const cdp = await context.newCDPSession(page);
    // A contact 160 px across (about 40 mm) is a palm; a fingertip draws while no pen was seen.
    await fingerStroke(cdp, [300, 250], [600, 250], 80);
    await fingerStroke(cdp, [300, 350], [600, 350]);
    let store = await waitForStore(page, (s) => s.strokes && s.strokes.length >= 1);
    assert.equal(store.strokes.length, 1, 'the fingertip drew, the palm did not');
    const pen = (type, x, extra = {}) =>
      cdp.send('Input.dispatchMouseEvent', { type, x, y: 450, pointerType: 'pen', force: 0.5, button: 'left', buttons: 1, clickCount: 1, ...extra });
    await pen('mousePressed', 300);
    for (let step = 1; step <= 10; ++step) await pen('mouseMoved', 300 + step * 30);
    await pen('mouseReleased', 600, { buttons: 0 });
    store = await waitForStore(page, (s) => s.strokes && s.strokes.length === 2);
    assert.equal(store.strokes.length, 2, 'the pen drew');
    await pause(700);  // past the hand that held the pen
    await fingerStroke(cdp, [300, 550], [600, 550]);
    await settle(page);
    await pause(1500);  // an autosave would have written a stroke by now
    store = await readStore(page);
    assert.equal(store.strokes.length, 2, 'the finger only moved the board');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});

test('the laser pointer shows a red trail and stores nothing', async () => {
  const board = await openBoard({ seed: { text: documentText(0), where: 'local' }, contextOptions: { hasTouch: true } });
  try {
    const { page, context } = board;
    const cdp = await context.newCDPSession(page);
    await page.keyboard.press('l');
    const at = (x) => [{ x, y: 300, id: 0, radiusX: 4, radiusY: 4, force: 0.5 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(300) });
    for (let x = 320; x <= 600; x += 20) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(x) });
    await settle(page, 100);
    const [r, g, b] = await pixelAt(page, 600, 300);
    assert.ok(r > 200 && g < 100 && b < 100, `the dot is red: ${r}, ${g}, ${b}`);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await pause(1500);
    await settle(page);
    const [r2, g2, b2] = await pixelAt(page, 600, 300);
    assert.ok(Math.abs(r2 - g2) < 20 && Math.abs(g2 - b2) < 20, `the trail faded: ${r2}, ${g2}, ${b2}`);
    const store = await readStore(page);
    assert.equal(store.strokes ? store.strokes.length : 0, 0, 'nothing stored');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});
