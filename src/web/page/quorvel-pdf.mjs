// A PDF's pages drawn with pdf.js for the program's import, loaded only when a PDF is brought in.
// Each import has a document number; its PDF is opened once and opened again after a page that
// was given up on, whose drawing may still hold pdf.js's worker: that worker is ended with it.
import * as pdfjs from "./pdfjs/pdf.min.mjs";

const base = new URL("./pdfjs/", import.meta.url);
pdfjs.GlobalWorkerOptions.workerSrc = new URL("pdf.worker.min.mjs", base).href;

// document number -> { bytes, task, open, render }
const documents = new Map();

function load(entry) {
  // pdf.js hands the bytes to its worker: it gets a copy, so the PDF can be opened again.
  entry.task = pdfjs.getDocument({
    data: entry.bytes.slice(),
    isEvalSupported: false,
    // The fonts a PDF names but does not carry are pdf.js's own, the same on every panel.
    useSystemFonts: false,
    standardFontDataUrl: new URL("standard_fonts/", base).href,
    cMapUrl: new URL("cmaps/", base).href,
    cMapPacked: true,
    enableXfa: false,
  });
  entry.open = entry.task.promise;
  return entry.open;
}

function opened(number) {
  const entry = documents.get(number);
  if (!entry) return Promise.reject(new Error("the PDF is closed"));
  return entry.open || load(entry);
}

function drop(entry) {
  if (entry.render) entry.render.cancel();
  entry.render = null;
  if (entry.task) entry.task.destroy().catch(function () {});
  entry.task = null;
  entry.open = null;
}

// Resolves with the number of pages.
export function open(number, bytes) {
  const entry = { bytes: bytes, task: null, open: null, render: null };
  documents.set(number, entry);
  return load(entry).then(function (pdf) { return pdf.numPages; });
}

// The page's size in points, turned as the page asks to be shown.
export function size(number, index) {
  return opened(number).then(function (pdf) { return pdf.getPage(index + 1); }).then(function (page) {
    const viewport = page.getViewport({ scale: 1 });
    return { width: viewport.width, height: viewport.height };
  });
}

// Resolves with the page's RGBA pixels, `width` × `height`, drawn at `scale` pixels per point on white.
export function draw(number, index, width, height, scale) {
  return opened(number).then(function (pdf) { return pdf.getPage(index + 1); }).then(function (page) {
    const entry = documents.get(number);
    if (!entry) throw new Error("the PDF is closed");
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d", { alpha: false, willReadFrequently: true });
    const task = page.render({ canvasContext: context, viewport: page.getViewport({ scale: scale }) });
    entry.render = task;
    return task.promise.then(function () {
      if (entry.render === task) entry.render = null;
      const pixels = context.getImageData(0, 0, width, height).data;
      page.cleanup();
      canvas.width = 0;
      canvas.height = 0;
      return pixels;
    });
  });
}

// Gives up what is under way for the document; `close` also forgets its bytes.
export function forget(number, close) {
  const entry = documents.get(number);
  if (!entry) return Promise.resolve();
  drop(entry);
  if (close) documents.delete(number);
  return Promise.resolve();
}
