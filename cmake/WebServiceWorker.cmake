# cmake -DOUT=<folder> -DTEMPLATE=<sw.js.in> -P WebServiceWorker.cmake
# Writes the service worker with the list of the page's files and a cache name taken from their
# contents, so that a changed file makes a new version.
file(GLOB_RECURSE _files RELATIVE ${OUT} ${OUT}/assets/*.png ${OUT}/pdfjs/*)
list(APPEND _files index.html quorvel-page.js quorvel-page.css quorvel-pdf.mjs manifest.webmanifest quorvel_web.js quorvel_web.wasm
     quorvel_web.worker.js)
list(SORT _files)
set(_all "")
set(_list "\"./\"")
foreach(f IN LISTS _files)
  file(SHA256 ${OUT}/${f} _h)
  string(APPEND _all "${f}:${_h}\n")
  string(APPEND _list ", \"${f}\"")
endforeach()
string(SHA256 _version "${_all}")
string(SUBSTRING "${_version}" 0 16 QUORVEL_WEB_CACHE)
set(QUORVEL_WEB_FILES "${_list}")
configure_file(${TEMPLATE} ${OUT}/sw.js @ONLY)
