// A PDF dropped on the browser page becomes notes whose pictures have the sizes the desktop import
// gives for the same file (quorvel-tool pdf-pages), and look like them; a PDF the board cannot
// use adds nothing.
//
//   node --test tests/web/pdf-import.test.mjs
//   QUORVEL_WEB_DIR=build/web QUORVEL_TOOL=build/release/quorvel-tool CHROMIUM=/usr/bin/chromium …
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";
import { chromium } from "playwright-core";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = resolve(process.env.QUORVEL_WEB_DIR || join(repo, "build/web"));
const tool = resolve(process.env.QUORVEL_TOOL || join(repo, "build/release/quorvel-tool"));
const browserPath = process.env.CHROMIUM || "/usr/bin/chromium";

// --- PDFs written here -------------------------------------------------------------------------

/// A PDF of `pages`, each {w, h, rotate?, content?, contents?}; `extra` objects (numbered from
/// 4 + 2 × the pages) and trailer entries for the odd ones; `contents` names a page's streams.
function pdf(pages, { trailer = "", extra = [] } = {}) {
  const objects = [];
  const kids = [];
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  let next = 4;
  for (const page of pages) {
    const contentId = next++;
    const pageId = next++;
    const stream = Buffer.from(page.content || "");
    objects[contentId] = Buffer.concat([Buffer.from(`<< /Length ${stream.length} >>\nstream\n`),
                                        stream, Buffer.from("\nendstream")]);
    objects[pageId] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${page.w} ${page.h}]${page.rotate ? ` /Rotate ${page.rotate}` : ""}` +
                      ` /Resources << /Font << /F1 3 0 R >> >> /Contents ${page.contents || `${contentId} 0 R`} >>`;
    kids.push(`${pageId} 0 R`);
  }
  objects[2] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages.length} >>`;
  for (const object of extra) objects[next++] = object;
  const parts = [Buffer.from("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let at = parts[0].length;
  const offsets = [];
  for (let id = 1; id < objects.length; ++id) {
    offsets[id] = at;
    const body = Buffer.concat([Buffer.from(`${id} 0 obj\n`), Buffer.from(objects[id]), Buffer.from("\nendobj\n")]);
    parts.push(body);
    at += body.length;
  }
  let xref = `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; ++id) xref += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  xref += `trailer << /Size ${objects.length} /Root 1 0 R ${trailer}>>\nstartxref\n${at}\n%%EOF\n`;
  parts.push(Buffer.from(xref));
  return Buffer.concat(parts);
}

/// A worksheet page: a title, lines of text, a red box in the middle and a blue one at the top left.
function worksheet(w, h, title) {
  let content = `1 0 0 rg ${w / 2 - 60} ${h / 2 - 40} 120 80 re f 0 0 1 rg 20 ${h - 80} 60 60 re f 0 g\n`;
  content += `BT /F1 24 Tf 100 ${h - 60} Td (${title}) Tj ET\n`;
  for (let line = 0; line < 12; ++line)
    content += `BT /F1 11 Tf 40 ${h - 120 - line * 18} Td (${line + 1}. What is ${line + 2}/${line + 3} of ${10 * line + 12}?) Tj ET\n`;
  return content;
}

const lesson = pdf([
  { w: 595, h: 842, content: worksheet(595, 842, "Fractions") },  // A4
  { w: 720, h: 405, content: worksheet(720, 405, "Slide") },      // a landscape slide
  { w: 595, h: 842, rotate: 90, content: worksheet(595, 842, "Turned") },
  { w: 2384, h: 3370, content: worksheet(2384, 3370, "Poster") },  // A0: held to 4096 px
  { w: 612.5, h: 791.3, content: worksheet(612.5, 791.3, "Odd size") },
]);

// Asks for a password: its encryption dictionary matches no empty password.
const hex32 = "A".repeat(64);
const locked = pdf([{ w: 200, h: 200 }], {
  extra: [`<< /Filter /Standard /V 1 /R 2 /O <${hex32}> /U <${hex32}> /P -4 >>`],
  trailer: "/Encrypt 6 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] ",
});

/// Three pages, the middle one far too much to draw: a stream of 600 000 lines named 200 times.
function withEndlessPage() {
  const lines = deflateSync(Buffer.from("0 0 m 1 1 l S\n".repeat(600000)));
  const stream = Buffer.concat([Buffer.from(`<< /Length ${lines.length} /Filter /FlateDecode >>\nstream\n`), lines, Buffer.from("\nendstream")]);
  return pdf([{ w: 595, h: 842, content: worksheet(595, 842, "Before") },
              { w: 595, h: 842, contents: `[${"10 0 R ".repeat(200)}]` },
              { w: 720, h: 405, content: worksheet(720, 405, "After") }], { extra: [stream] });
}

// --- the page ------------------------------------------------------------------------------------

let server;
let browser;
let origin;
let files;

before(async () => {
  assert.ok(existsSync(join(webDir, "pdfjs/pdf.min.mjs")), `no browser build with pdf.js in ${webDir} (sh scripts/web-build.sh)`);
  assert.ok(existsSync(tool), `no ${tool} (cmake --build --preset release)`);
  files = mkdtempSync(join(tmpdir(), "quorvel-pdf-"));
  server = spawn("python3", [join(repo, "scripts/web-serve.py"), webDir, "0"], { stdio: ["ignore", "pipe", "ignore"] });
  origin = await new Promise((resolveOrigin, reject) => {
    server.once("exit", (code) => reject(new Error(`web-serve.py stopped: ${code}`)));
    server.stdout.once("data", (line) => resolveOrigin(String(line).trim()));
  });
  browser = await chromium.launch({ executablePath: browserPath });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (files) rmSync(files, { recursive: true, force: true });
});

// One empty note, the first start's setup skipped.
const emptyDocument = JSON.stringify({ version: 1, theme: "light", current: 0, setupSkipped: true,
                                       pages: [{ id: "pdftest00001", background: "plain", items: [] }] });

/// A fresh page with the board started on one empty note.
async function openBoard() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((text) => { if (!localStorage.getItem("quorvel.doc")) localStorage.setItem("quorvel.doc", text); },
                              emptyDocument);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.goto(origin);
  await page.waitForFunction(() => globalThis.quorvelPage && globalThis.quorvelPage.deliverFiles &&
                                   document.getElementById("status").hidden, null, { timeout: 60000 });
  return { context, page, problems };
}

/// The stored document, wherever the page keeps it, or null.
function storedDocument(page) {
  return page.evaluate(async () => {
    const fromDatabase = await new Promise((done) => {
      const open = indexedDB.open("quorvel", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("documents");
      open.onerror = () => done(null);
      open.onsuccess = () => {
        const get = open.result.transaction("documents", "readonly").objectStore("documents").get("quorvel.doc");
        get.onsuccess = () => { open.result.close(); done(get.result || null); };
        get.onerror = () => { open.result.close(); done(null); };
      };
    });
    const text = fromDatabase || localStorage.getItem("quorvel.doc");
    return text ? JSON.parse(text) : null;
  });
}

function drop(page, name, bytes) {
  return page.evaluate(({ name, bytes }) => globalThis.quorvelPage.deliverFiles(0, [{ name, bytes: new Uint8Array(bytes) }]),
                       { name, bytes: [...bytes] });
}

/// The notes once the document holds `count` of them.
async function notesOnceThere(page, count, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const doc = await storedDocument(page);
    if (doc && doc.pages.length >= count) return doc.pages;
    if (Date.now() > end) throw new Error(`the document has ${doc ? doc.pages.length : 0} notes, not ${count}`);
    await new Promise((wait) => setTimeout(wait, 250));
  }
}

/// What the desktop import makes of `bytes`.
function desktopPages(name, bytes) {
  const path = join(files, name);
  writeFileSync(path, bytes);
  const out = execFileSync(tool, ["pdf-pages", path, "--pictures"], { maxBuffer: 1 << 30, env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
  return JSON.parse(String(out));
}

/// The mean difference per channel (0 … 255) between two pictures scaled to 48 × 48, and their sizes.
function compare(page, a, b) {
  return page.evaluate(async ({ a, b }) => {
    async function look(src) {
      const image = new Image();
      image.src = src;
      await image.decode();
      const canvas = new OffscreenCanvas(48, 48);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0, 48, 48);
      return { width: image.naturalWidth, height: image.naturalHeight, data: context.getImageData(0, 0, 48, 48).data };
    }
    const [x, y] = [await look(a), await look(b)];
    let sum = 0;
    for (let i = 0; i < x.data.length; ++i) if (i % 4 !== 3) sum += Math.abs(x.data[i] - y.data[i]);
    return { a: [x.width, x.height], b: [y.width, y.height], difference: sum / (48 * 48 * 3) };
  }, { a, b });
}

test("a PDF's pages become notes as the desktop draws them", async () => {
  const desktop = desktopPages("lesson.pdf", lesson);
  assert.equal(desktop.pages.length, 5);
  const { context, page, problems } = await openBoard();
  try {
    const before = (await storedDocument(page))?.pages.length ?? 1;
    const started = Date.now();
    await drop(page, "lesson.pdf", lesson);
    const notes = (await notesOnceThere(page, before + desktop.pages.length, 60000)).slice(before);
    console.log(`browser: ${desktop.pages.length} pages in ${Date.now() - started} ms (desktop ${Math.round(desktop.ms)} ms)`);
    assert.equal(notes.length, desktop.pages.length);
    for (let i = 0; i < notes.length; ++i) {
      const want = desktop.pages[i];
      const images = notes[i].items.filter((item) => item.kind === "image");
      assert.equal(images.length, 1, `note ${i + 1} holds one picture`);
      const item = images[0];
      // The item is the picture at `scale` pixels per world unit, as the desktop places it.
      assert.ok(Math.abs(item.w - want.width / want.scale) < 0.11 && Math.abs(item.h - want.height / want.scale) < 0.11,
                `page ${i + 1}: ${item.w} × ${item.h}, desktop ${want.width / want.scale} × ${want.height / want.scale}`);
      const seen = await compare(page, item.src, want.src);
      assert.deepEqual(seen.a, [want.width, want.height], `page ${i + 1}'s picture size`);
      console.log(`page ${i + 1}: ${seen.a.join(" × ")}, ${item.src.slice(5, item.src.indexOf(";"))} (desktop ${want.mime}),` +
                  ` ${seen.difference.toFixed(2)} apart per channel`);
      assert.ok(seen.difference < 1.5, `page ${i + 1} differs from the desktop's by ${seen.difference.toFixed(1)} per channel`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test("a worksheet page first shows whole, clear of the rail and the dock", async () => {
  // An A4 page painted magenta edge to edge: the screenshot shows exactly where it is.
  const sheet = pdf([{ w: 595, h: 842, content: "1 0 1 rg 0 0 595 842 re f" }]);
  const { context, page, problems } = await openBoard();
  try {
    const before = (await storedDocument(page))?.pages.length ?? 1;
    await drop(page, "sheet.pdf", sheet);
    await notesOnceThere(page, before + 1, 60000);
    await new Promise((wait) => setTimeout(wait, 4000));  // the toast "Added 1 page…" has gone from over the page
    // Where the magenta is on the screenshot, and whether anything lies over it; worked out in the page.
    const { left, top, right, bottom, covered } = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }), { colorSpaceConversion: "none" });
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
      const magenta = (x, y) => { const i = (y * width + x) * 4; return data[i] > 200 && data[i + 1] < 60 && data[i + 2] > 200; };
      let [l, t, r, b] = [Infinity, Infinity, -1, -1];
      for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x)
          if (magenta(x, y)) [l, t, r, b] = [Math.min(l, x), Math.min(t, y), Math.max(r, x), Math.max(b, y)];
      let n = 0;  // nothing over the page: no panel, no chip
      for (let y = t + 2; y <= b - 2; ++y)
        for (let x = l + 2; x <= r - 2; ++x) n += !magenta(x, y);
      return { left: l, top: t, right: r, bottom: b, covered: n };
    }, (await page.screenshot()).toString("base64"));
    const [w, h] = [right - left + 1, bottom - top + 1];
    console.log(`the page on the screen: ${w} × ${h} at ${left}, ${top}`);
    assert.ok(Math.abs(w / h - 595 / 842) < 0.01, `the whole page, in A4's proportions: ${w} × ${h}`);
    assert.equal(covered, 0, "no control lies over the page");
    const railRight = 16 + 2 * 50 + 4 + 2 * 6;  // the rail at a 1280 px window: two 50 px buttons
    assert.ok(left >= railRight + 20, `right of the rail: ${left}`);
    assert.ok(top >= 20 && bottom <= 800 - 16 - 62 - 20, `between the top and the dock: ${top} … ${bottom}`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test("a PDF the board cannot use adds no note", async () => {
  const cut = lesson.subarray(0, 40);
  const many = pdf(Array.from({ length: 51 }, () => ({ w: 100, h: 100 })));
  const cases = [
    ["cut short", "cut.pdf", cut, "cut.pdf cannot be opened: it is damaged or not a PDF"],
    ["a password", "locked.pdf", locked, "locked.pdf is protected by a password"],
    ["too many pages", "book.pdf", many, "book.pdf has 51 pages; at most 50 can be added at once"],
  ];
  const { context, page } = await openBoard();
  try {
    const before = (await storedDocument(page))?.pages.length ?? 1;
    for (const [what, name, bytes, desktopError] of cases) {
      // The desktop refuses it with the sentence the board's toast shows.
      const path = join(files, name);
      writeFileSync(path, bytes);
      let refused = "";
      try {
        execFileSync(tool, ["pdf-pages", path], { stdio: ["ignore", "pipe", "pipe"] });
      } catch (error) {
        refused = String(error.stderr);
      }
      assert.ok(refused.includes(desktopError), `${what}: desktop says ${refused}`);
      await drop(page, name, bytes);
      // Each drop takes the place of the one before in the page's files: this one is read first.
      await new Promise((wait) => setTimeout(wait, 1000));
    }
    // Then a good one, so that the refused ones had their turn.
    const one = pdf([{ w: 200, h: 100, content: worksheet(200, 100, "One") }]);
    await drop(page, "one.pdf", one);
    const notes = await notesOnceThere(page, before + 1, 60000);
    await new Promise((wait) => setTimeout(wait, 1500));
    assert.equal((await storedDocument(page)).pages.length, before + 1, "only the good PDF became a note");
    assert.equal(notes.length, before + 1);
  } finally {
    await context.close();
  }
});

test("a page past its drawing budget is left out and the pages after it come in", async () => {
  const { context, page, problems } = await openBoard();
  try {
    const before = (await storedDocument(page))?.pages.length ?? 1;
    const started = Date.now();
    await drop(page, "endless.pdf", withEndlessPage());
    // The budget is the desktop's own 10 s: pdf.js is given that long for the middle page.
    const notes = (await notesOnceThere(page, before + 2, 60000)).slice(before);
    await new Promise((wait) => setTimeout(wait, 1000));
    assert.equal((await storedDocument(page)).pages.length, before + 2, "the endless page became no note");
    assert.ok(Date.now() - started > 9000, "the middle page had its whole budget");
    const sizes = [];
    for (const note of notes) {
      const item = note.items.find((it) => it.kind === "image");
      sizes.push((await compare(page, item.src, item.src)).a);
    }
    // The first page and the last: the slide after the endless page is drawn by a fresh pdf.js.
    assert.deepEqual(sizes, [[1587, 2245], [1920, 1080]]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
