// Fingers and the pen as the browser hands them over (DevTools' touch and pen input): two fingers
// draw two strokes at once, the pen's pressure reaches the stored samples.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { assertClean, distanceToPath, documentText, openBoard, waitForStore } from './board-page.mjs';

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
