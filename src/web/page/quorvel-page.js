// The page around the board: where its notes are kept, its downloads, its files, and its start.
"use strict";

(function () {
  const storageKey = "quorvel.doc";
  const databaseName = "quorvel";
  const storeName = "documents";
  const status = document.getElementById("status");

  function say(text) {
    status.textContent = text;
    status.hidden = false;
  }

  // --- the notes: local storage while they fit, IndexedDB once they do not -----------------------
  // A document that moved to IndexedDB stays there: it is found first at the next start, so a
  // smaller, older copy left in local storage can never win.

  let database = null;
  let inDatabase = false;

  function openDatabase() {
    if (database) return Promise.resolve(database);
    return new Promise(function (resolve, reject) {
      const request = indexedDB.open(databaseName, 1);
      request.onupgradeneeded = function () { request.result.createObjectStore(storeName); };
      request.onsuccess = function () { database = request.result; resolve(database); };
      request.onerror = function () { reject(request.error); };
    });
  }

  function readDatabase() {
    return openDatabase().then(function (db) {
      return new Promise(function (resolve, reject) {
        const request = db.transaction(storeName, "readonly").objectStore(storeName).get(storageKey);
        request.onsuccess = function () { resolve(request.result); };
        request.onerror = function () { reject(request.error); };
      });
    });
  }

  // Resolves once the whole text is committed: the old one stays whole until then.
  function writeDatabase(text) {
    return openDatabase().then(function (db) {
      return new Promise(function (resolve, reject) {
        const transaction = db.transaction(storeName, "readwrite", { durability: "strict" });
        transaction.objectStore(storeName).put(text, storageKey);
        transaction.oncomplete = function () { resolve(); };
        transaction.onabort = function () { reject(transaction.error); };
        transaction.onerror = function () { reject(transaction.error); };
      });
    });
  }

  function isQuota(error) {
    return !!error && (error.name === "QuotaExceededError" || error.code === 22 || error.code === 1014);
  }

  function loadStored() {
    return readDatabase().then(function (text) {
      if (typeof text === "string" && text.length > 0) {
        inDatabase = true;
        return text;
      }
      return localStorage.getItem(storageKey);
    }, function (error) {
      console.warn("the notes' database cannot be opened: " + error);
      return localStorage.getItem(storageKey);
    });
  }

  // Resolves null once the text is kept, "quota" when the browser has no room, or the reason.
  function save(text) {
    if (!inDatabase) {
      try {
        localStorage.setItem(storageKey, text);
        return Promise.resolve(null);
      } catch (error) {
        if (!isQuota(error)) return Promise.resolve(String(error));
      }
    }
    return writeDatabase(text).then(function () {
      if (!inDatabase) {
        inDatabase = true;
        try { localStorage.removeItem(storageKey); } catch (error) { /* only space, the database copy wins */ }
      }
      return null;
    }, function (error) {
      return isQuota(error) ? "quota" : String(error);
    });
  }

  // The page is going away: local storage is written before this returns; a database write is
  // started, and the browser finishes it if it can.
  function saveNow(text) {
    if (!inDatabase) {
      try {
        localStorage.setItem(storageKey, text);
        return;
      } catch (error) { /* too large for local storage: the database takes it */ }
    }
    save(text);
  }

  // --- downloads and files ------------------------------------------------------------------------

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.rel = "noopener";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  function readFiles(files) {
    return Promise.all(Array.from(files).map(function (file) {
      return file.arrayBuffer().then(function (buffer) { return { name: file.name, bytes: new Uint8Array(buffer) }; });
    }));
  }

  function handOver(token, files) {
    if (!page.deliverFiles || files.length === 0) return;
    readFiles(files).then(function (read) { page.deliverFiles(token, read); },
                          function (error) { console.warn("the files cannot be read: " + error); });
  }

  function pickFiles(token) {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = true;
    input.accept = "image/png,image/jpeg,image/webp,image/gif,image/bmp,image/svg+xml,application/pdf,.png,.jpg,.jpeg,.webp,.gif,.bmp,.svg,.pdf,.quorvel";
    input.addEventListener("change", function () { handOver(token, input.files); });
    input.addEventListener("cancel", function () { if (page.deliverFiles) page.deliverFiles(token, []); });
    input.click();
  }

  document.addEventListener("dragover", function (event) { event.preventDefault(); });
  document.addEventListener("drop", function (event) {
    event.preventDefault();
    if (event.dataTransfer) handOver(0, event.dataTransfer.files);
  });
  document.addEventListener("paste", function (event) {
    const files = event.clipboardData ? event.clipboardData.files : null;
    if (files && files.length > 0) {
      event.preventDefault();
      handOver(0, files);
    }
  });

  // --- PDF pages: pdf.js, loaded the first time a PDF is brought in ------------------------------

  let pdfModule = null;
  function pdf() {
    if (!pdfModule) {
      pdfModule = import("./quorvel-pdf.mjs");
      // A failed load (offline before the files were kept) is tried again at the next PDF.
      pdfModule.catch(function () { pdfModule = null; });
    }
    return pdfModule;
  }

  // --- the page's life -----------------------------------------------------------------------------

  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden" && page.hidden) page.hidden();
  });
  window.addEventListener("pagehide", function () { if (page.leaving) page.leaving(); });

  let storedText = null;
  const page = {
    takeStoredText: function () { const text = storedText; storedText = null; return text; },
    save: save,
    saveNow: saveNow,
    download: download,
    pickFiles: pickFiles,
    pdf: pdf,
    started: function () { status.hidden = true; },
    // Filled in by the program once it runs.
    deliverFiles: null,
    hidden: null,
    leaving: null,
    module: null,
  };
  globalThis.quorvelPage = page;

  // The board's threads need a cross-origin isolated page. Where the host cannot send the headers
  // that make it one, the service worker adds them, and the page is loaded once more through it.
  function isolated() {
    if (globalThis.crossOriginIsolated) return Promise.resolve(true);
    if (!("serviceWorker" in navigator)) return Promise.resolve(false);
    return navigator.serviceWorker.ready.then(function () {
      if (sessionStorage.getItem("quorvel.reloaded")) return false;
      sessionStorage.setItem("quorvel.reloaded", "1");
      location.reload();
      return new Promise(function () {});
    });
  }

  function startProgram() {
    const canvas = document.getElementById("board");
    const config = {
      locateFile: function (file) { return file; },
      mainScriptUrlOrBlob: "quorvel_web.js",
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      preRun: [function (module) {
        module.qtContainerElements = [canvas];
        module.qtFontDpi = 96;
      }],
      quit: function (code, exception) {
        if (code !== 0) say("Quorvel stopped: " + (exception ? exception.toString() : "exit " + code));
      },
      onAbort: function (text) { say("Quorvel stopped: " + text); },
    };
    const script = document.createElement("script");
    script.src = "quorvel_web.js";
    script.onload = function () {
      createQtAppInstance(config).then(function (module) { page.module = module; });
    };
    script.onerror = function () { say("Quorvel could not be loaded. Check the connection and reload the page."); };
    document.body.appendChild(script);
  }

  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("sw.js").catch(function (error) { console.warn("offline use is not available: " + error); });
  }
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});

  Promise.all([isolated(), loadStored()]).then(function (results) {
    if (!results[0]) {
      say("Quorvel needs a browser that can isolate this page (SharedArrayBuffer).");
      return;
    }
    storedText = results[1];
    sessionStorage.removeItem("quorvel.reloaded");
    startProgram();
  }, function (error) {
    say("Quorvel could not start: " + error);
  });
})();
