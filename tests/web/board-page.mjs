// The browser tests' driver: one Chromium for the run, a fresh context per test, the board's page
// opened with a stored document of the test's choosing, and the page's store read back.
//
// Set by tests/web/run.sh: QUORVEL_WEB_URL (the page's folder, served cross-origin isolated),
// QUORVEL_TOOL (the native quorvel-tool), QUORVEL_WEB_SERVICE (the local class service),
// QUORVEL_WEB_SERVICE_CA, QUORVEL_WEB_SERVICE_PAGE_URL (a copy of the page naming that service),
// QUORVEL_WEB_SERVICE_SPKI (its certificate's key hash, the one Chromium is told to trust).
import { after } from 'node:test';
import { chromium } from 'playwright-core';

export const pageUrl = process.env.QUORVEL_WEB_URL;
if (!pageUrl) throw new Error('QUORVEL_WEB_URL is not set: run the browser tests with tests/web/run.sh');

export const storageKey = 'quorvel.doc';
// Wide enough that the dock's three panels share one row (see ScreenLayout's dockLayout).
export const viewport = { width: 1280, height: 800 };
export const buttonSize = 50;   // buttonSizeFor(1280)
const screenMargin = 16, panelInset = 6, controlGap = 4;

let browser = null;
export async function theBrowser() {
  if (!browser) {
    const args = [];
    if (process.env.QUORVEL_WEB_SERVICE_SPKI) args.push(`--ignore-certificate-errors-spki-list=${process.env.QUORVEL_WEB_SERVICE_SPKI}`);
    browser = await chromium.launch({ executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium', args });
  }
  return browser;
}
after(async () => { if (browser) await browser.close(); });

/// A document of one note holding `strokes` pen strokes, the setup skipped.
export function documentText(strokes, { points = 2, link = null } = {}) {
  const items = [];
  for (let i = 0; i < strokes; ++i) {
    const x = 200 + (i % 40) * 20, y = 150 + (Math.floor(i / 40) % 25) * 20;
    const samples = [];
    for (let k = 0; k < points; ++k) samples.push([x + k, y + (k % 7), 0.5]);
    items.push({ id: 'seed' + String(i).padStart(8, '0'), kind: 'pen', color: '#2563eb', size: 6, points: samples });
  }
  const doc = { version: 1, theme: 'light', current: 0, pages: [{ id: 'seednote0001', background: 'plain', items }] };
  if (link) doc.board = link; else doc.setupSkipped = true;
  return JSON.stringify(doc);
}

/// Stores `text` where the page looks for it: 'local' storage or the 'database' (IndexedDB),
/// from a file of the page's origin that runs no program.
export async function seedStore(page, text, where, base = pageUrl) {
  await page.goto(new URL('manifest.webmanifest', base).href);
  await page.evaluate(async ({ text, where, key }) => {
    if (where === 'local') { localStorage.setItem(key, text); return; }
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('quorvel', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('documents');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    await new Promise((resolve, reject) => {
      const t = db.transaction('documents', 'readwrite');
      t.objectStore('documents').put(text, key);
      t.oncomplete = resolve;
      t.onerror = t.onabort = () => reject(t.error);
    });
    db.close();
  }, { text, where, key: storageKey });
}

/// A fresh context and page on the board. `seed`: { text, where } stored before the page opens.
/// The console, uncaught errors and security policy violations are kept in `board.console`,
/// `board.errors` and `board.violations`.
export async function openBoard({ seed = null, base = pageUrl, contextOptions = {}, before = null } = {}) {
  const context = await (await theBrowser()).newContext({ viewport, acceptDownloads: true, ...contextOptions });
  const page = await context.newPage();
  const board = { context, page, console: [], errors: [], violations: [] };
  page.on('console', (message) => board.console.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => board.errors.push(String(error)));
  await page.exposeFunction('__quorvelViolation', (text) => board.violations.push(text));
  await context.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      globalThis.__quorvelViolation(`${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  if (seed) await seedStore(page, seed.text, seed.where, base);
  if (before) await before(board);
  await page.goto(new URL('index.html', base).href);
  await waitStarted(page);
  return board;
}

/// Until the program runs (the page's status line gone) and has painted a few frames.
export async function waitStarted(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const status = document.getElementById('status');
    const canvas = document.getElementById('board');
    return status && status.hidden && canvas && canvas.width > 0 && globalThis.quorvelPage && globalThis.quorvelPage.module;
  }, null, { timeout, polling: 100 });
  await settle(page);
}

/// A few frames, so that what the program was asked to paint is on the canvas.
export async function settle(page, ms = 300) {
  await page.evaluate((ms) => new Promise((resolve) => {
    const end = performance.now() + ms;
    const frame = () => (performance.now() >= end ? resolve() : requestAnimationFrame(frame));
    requestAnimationFrame(frame);
  }), ms);
}

/// What the page's store holds: { where: 'database' | 'local' | null, length, doc summary }.
/// `pick(doc)` runs in the page on the parsed document, so a large one never crosses the protocol.
export async function readStore(page, pick = 'summary') {
  return page.evaluate(async ({ key, pick }) => {
    const fromDb = await new Promise((resolve) => {
      const open = indexedDB.open('quorvel', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('documents');
      open.onerror = () => resolve(undefined);
      open.onsuccess = () => {
        const db = open.result;
        const get = db.transaction('documents', 'readonly').objectStore('documents').get(key);
        get.onsuccess = () => { db.close(); resolve(get.result); };
        get.onerror = () => { db.close(); resolve(undefined); };
      };
    });
    const local = localStorage.getItem(key);
    const where = typeof fromDb === 'string' && fromDb.length > 0 ? 'database' : local ? 'local' : null;
    const text = where === 'database' ? fromDb : local;
    if (!text) return { where, length: 0, local: local ? local.length : 0 };
    const doc = JSON.parse(text);
    const items = doc.pages.flatMap((p) => p.items || []);
    const out = { where, length: text.length, local: local ? local.length : 0, items: items.length };
    if (pick === 'summary') out.strokes = items.filter((i) => i.kind === 'pen' && !i.id.startsWith('seed'));
    if (pick === 'text') out.text = text;
    return out;
  }, { key: storageKey, pick });
}

/// Polls the store until `ok(store)` holds; answers the last reading.
export async function waitForStore(page, ok, { timeout = 15000, pick = 'summary' } = {}) {
  const end = Date.now() + timeout;
  let store;
  for (;;) {
    store = await readStore(page, pick);
    if (ok(store) || Date.now() > end) return store;
    await new Promise((r) => setTimeout(r, 200));
  }
}

/// A mouse stroke through `points` (page pixels), one move event per step.
export async function mouseStroke(page, points, steps = 8) {
  await page.mouse.move(points[0][0], points[0][1]);
  await page.mouse.down();
  for (let i = 1; i < points.length; ++i) await page.mouse.move(points[i][0], points[i][1], { steps });
  await page.mouse.up();
}

/// The distance from (x, y) to the polyline `points`.
export function distanceToPath([x, y], points) {
  let best = Infinity;
  for (let i = 1; i < points.length; ++i) {
    const [ax, ay] = points[i - 1], [bx, by] = points[i];
    const dx = bx - ax, dy = by - ay;
    const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy || 1)));
    best = Math.min(best, Math.hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

/// The centre of the dock's board panel's control `fromRight` places from its right end
/// (0: Fullscreen, 1: Save lesson as PDF, 2: Save as image, 3: Insert), all icon buttons.
export function boardPanelButton(fromRight) {
  const right = viewport.width - screenMargin - panelInset;
  const x = right - fromRight * (buttonSize + controlGap) - buttonSize / 2;
  const y = viewport.height - screenMargin - panelInset - buttonSize / 2;
  return [x, y];
}

/// RGBA pixels of the page's screenshot within `clip`, decoded by the browser itself.
export async function screenshotPixels(page, clip) {
  const png = await page.screenshot({ clip });
  return { width: clip.width, height: clip.height, data: await decodePng(page, png) };
}

/// Decodes PNG bytes to RGBA in a page (no colour conversion), answering a Uint8Array.
export async function decodePng(page, png) {
  const base64 = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d', { colorSpace: 'srgb' });
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return JSON.stringify([bitmap.width, bitmap.height, btoa(s)]);
  }, Buffer.from(png).toString('base64'));
  const [width, height, rgba] = JSON.parse(base64);
  const data = new Uint8Array(Buffer.from(rgba, 'base64'));
  data.width = width;
  data.height = height;
  return data;
}

/// How many pixels of `pixels` differ from `colour` ([r, g, b]) by more than `tolerance` in a channel.
export function countUnlike({ data }, colour, tolerance = 24) {
  let n = 0;
  for (let i = 0; i < data.length; i += 4)
    if (Math.abs(data[i] - colour[0]) > tolerance || Math.abs(data[i + 1] - colour[1]) > tolerance || Math.abs(data[i + 2] - colour[2]) > tolerance) ++n;
  return n;
}

/// The colour at a page point of a screenshot.
export async function pixelAt(page, x, y) {
  const p = await screenshotPixels(page, { x: Math.round(x), y: Math.round(y), width: 1, height: 1 });
  return [p.data[0], p.data[1], p.data[2]];
}

/// The pen's first swatch, as drawn, and the seeded documents' blue.
export const drawnInk = [0x1c, 0x1c, 0x1f];
export const seededInk = [0x25, 0x63, 0xeb];

/// Whether the screenshot shows `colour` within `radius` pixels of (x, y).
export async function inkNear(page, x, y, colour, radius = 4) {
  const p = await screenshotPixels(page, { x: Math.round(x) - radius, y: Math.round(y) - radius, width: 2 * radius + 1, height: 2 * radius + 1 });
  for (let i = 0; i < p.data.length; i += 4)
    if (Math.abs(p.data[i] - colour[0]) <= 24 && Math.abs(p.data[i + 1] - colour[1]) <= 24 && Math.abs(p.data[i + 2] - colour[2]) <= 24) return true;
  return false;
}

/// Waits until `inkNear` holds: a large note's tiles come in over several frames, later on a busy machine.
export async function waitForInkNear(page, x, y, colour, { timeout = 20000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await inkNear(page, x, y, colour)) return true;
    if (Date.now() > end) return false;
    await settle(page, 200);
  }
}

/// Fails unless the page ran without uncaught errors or policy violations.
export function assertClean(board, assert) {
  assert.deepEqual(board.errors, [], 'uncaught errors in the page');
  assert.deepEqual(board.violations, [], 'security policy violations');
  const refused = board.console.filter((line) => /Content Security Policy|Refused to/i.test(line));
  assert.deepEqual(refused, [], 'the console reports refused content');
}
