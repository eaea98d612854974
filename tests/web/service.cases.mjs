// The page against the local class service (tests/service/): the setup links the board through the
// browser's own requests (a CORS preflight for the board key's header), and the minute's sync
// uploads a stroke. The page's clock is driven, so the minute passes at once.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import { test } from 'node:test';
import { assertClean, mouseStroke, openBoard, settle, waitForStore } from './board-page.mjs';

const service = process.env.QUORVEL_WEB_SERVICE;
const servicePage = process.env.QUORVEL_WEB_SERVICE_PAGE_URL;
const skip = !(service && servicePage) ? 'no local class service (run tests/web/run.sh)' : false;

/// What the service received, as tests/service/velko_test_service.py records it.
function recorded() {
  return new Promise((resolve, reject) => {
    const ask = request(`${service}/recorded`, { ca: readFileSync(process.env.QUORVEL_WEB_SERVICE_CA) }, (answer) => {
      let body = '';
      answer.setEncoding('utf8');
      answer.on('data', (chunk) => { body += chunk; });
      answer.on('end', () => resolve(JSON.parse(body)));
    });
    ask.on('error', reject);
    ask.end();
  });
}

const keyOf = (r) => Object.entries(r.headers).find(([name]) => name.toLowerCase() === 'x-board-key')?.[1];

async function waitForRequests(key, path, count, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const mine = (await recorded()).filter((r) => keyOf(r) === key && r.path === path);
    if (mine.length >= count || Date.now() > end) return mine;
    await new Promise((r) => setTimeout(r, 200));
  }
}

test('the setup links the board with the class service and the sync uploads a stroke', { skip }, async () => {
  const key = `K-WEB-${process.pid}`;
  const board = await openBoard({ base: servicePage, before: ({ context }) => context.clock.install() });
  try {
    const { page, context } = board;
    // The key field has the focus on a first start; Return is Next.
    await page.keyboard.type(`  ${key} `, { delay: 20 });
    await page.keyboard.press('Enter');
    const asked = await waitForRequests(key, '/v2/board/me', 1);
    assert.equal(asked.length, 1, 'the service was asked with the trimmed key');
    assert.equal(asked[0].headers.Origin ?? asked[0].headers.origin, new URL(servicePage).origin, 'from the page');
    await settle(page, 500);

    // The class stage: the standard has the focus; the keyboard picks Standard 7, Division B, Finish.
    await page.keyboard.type('7');
    await page.keyboard.press('Tab');
    await settle(page, 200);
    await page.keyboard.type('B');
    await page.keyboard.press('Tab');
    await settle(page, 200);
    await page.keyboard.press('Space');
    const linked = await waitForRequests(key, '/v2/board/link', 1);
    assert.equal(linked.length, 1, 'the board was linked on the service');
    // The link is stored once the service's answer is in and the autosave has run.
    const store = await waitForStore(page, (s) => !!s.text && !!JSON.parse(s.text).board, { pick: 'text' });
    const doc = JSON.parse(store.text);
    assert.equal(doc.board?.classId, 70, 'linked to class 70');
    assert.equal(doc.board?.schoolName, 'Test School');

    await settle(page, 500);
    await mouseStroke(page, [[400, 400], [500, 450], [600, 400]], 6);
    const drawn = await waitForStore(page, (s) => s.items === 1, { pick: 'text' });
    const stroke = JSON.parse(drawn.text).pages[0].items.find((i) => i.kind === 'pen');
    assert.ok(stroke, 'the stroke is stored');
    assert.equal(JSON.parse(drawn.text).pages[0].log?.length, 1, 'and waits in the change log');

    // The sync's first run is a minute after start.
    await context.clock.fastForward(61000);
    const ink = await waitForRequests(key, '/v2/board/ink', 1);
    assert.equal(ink.length, 1, 'the sync uploaded');
    const events = JSON.parse(ink[0].body).events;
    assert.ok(events.some((e) => (e.add || []).some((i) => i.id === stroke.id)), 'the upload holds the stroke');
    const pruned = await waitForStore(page, (s) => (JSON.parse(s.text).pages[0].log || []).length === 0, { pick: 'text' });
    assert.equal((JSON.parse(pruned.text).pages[0].log || []).length, 0, 'the uploaded event left the log');
    assertClean(board, assert);
  } finally {
    await board.context.close();
  }
});
