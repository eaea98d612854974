# The browser page around the program: its HTML with the security policy, its script, the service
# worker that keeps it offline, the manifest that makes it installable, and the icons made from
# the program's SVG icon at build time (Qt for WebAssembly has no SVG support).
find_program(QUORVEL_RSVG rsvg-convert REQUIRED)
set(_page ${PROJECT_SOURCE_DIR}/src/web/page)
set(_out ${PROJECT_BINARY_DIR})
set(_icons)
foreach(side 192 512)
  set(_png ${_out}/assets/quorvel-${side}.png)
  add_custom_command(OUTPUT ${_png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/assets
                     COMMAND ${QUORVEL_RSVG} -w ${side} -h ${side} -o ${_png} ${PROJECT_SOURCE_DIR}/assets/quorvel.svg
                     DEPENDS ${PROJECT_SOURCE_DIR}/assets/quorvel.svg VERBATIM)
  list(APPEND _icons ${_png})
endforeach()
# The brand mark inside the program, drawn at up to four times its size for dense screens.
add_custom_command(OUTPUT ${_out}/assets/quorvel.png
                   COMMAND ${QUORVEL_RSVG} -w 104 -h 104 -o ${_out}/assets/quorvel.png ${PROJECT_SOURCE_DIR}/assets/quorvel.svg
                   DEPENDS ${PROJECT_SOURCE_DIR}/assets/quorvel.svg VERBATIM)

# The class service's origin, which the page's policy admits besides its own.
string(REGEX MATCH "^https://[^/]+" QUORVEL_WEB_SERVICE_ORIGIN "${QUORVEL_CLASS_SERVICE_URL}")
if(QUORVEL_DEV_BUILD)
  string(REGEX MATCH "^https://[^/]+" QUORVEL_WEB_SERVICE_ORIGIN "${QUORVEL_DEV_CLASS_SERVICE_URL}")
  set(QUORVEL_WEB_SERVICE_URL "${QUORVEL_DEV_CLASS_SERVICE_URL}")
else()
  set(QUORVEL_WEB_SERVICE_URL "${QUORVEL_CLASS_SERVICE_URL}")
endif()
configure_file(${_page}/index.html.in ${_out}/index.html @ONLY)
configure_file(${_page}/manifest.webmanifest.in ${_out}/manifest.webmanifest @ONLY)
configure_file(${_page}/quorvel-page.js ${_out}/quorvel-page.js COPYONLY)
configure_file(${_page}/quorvel-page.css ${_out}/quorvel-page.css COPYONLY)
configure_file(${_page}/quorvel-pdf.mjs ${_out}/quorvel-pdf.mjs COPYONLY)

# pdf.js draws a PDF's pages (its legacy build: the modern one needs a newer Chrome than a
# classroom panel may have), with the fonts and character maps a PDF may name without carrying.
set(_pdfjs ${PROJECT_SOURCE_DIR}/node_modules/pdfjs-dist)
if(NOT EXISTS ${_pdfjs}/legacy/build/pdf.min.mjs)
  message(FATAL_ERROR "pdfjs-dist is not installed: npm ci in ${PROJECT_SOURCE_DIR} (scripts/web-build.sh does it)")
endif()
set(_pdfjs_out)
foreach(f pdf.min.mjs pdf.worker.min.mjs)
  add_custom_command(OUTPUT ${_out}/pdfjs/${f}
                     COMMAND ${CMAKE_COMMAND} -E copy ${_pdfjs}/legacy/build/${f} ${_out}/pdfjs/${f}
                     DEPENDS ${_pdfjs}/legacy/build/${f} VERBATIM)
  list(APPEND _pdfjs_out ${_out}/pdfjs/${f})
endforeach()
add_custom_command(OUTPUT ${_out}/pdfjs/LICENSE
                   COMMAND ${CMAKE_COMMAND} -E copy ${_pdfjs}/LICENSE ${_out}/pdfjs/LICENSE
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${_out}/pdfjs/cmaps ${_out}/pdfjs/standard_fonts
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${_pdfjs}/cmaps ${_out}/pdfjs/cmaps
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${_pdfjs}/standard_fonts ${_out}/pdfjs/standard_fonts
                   DEPENDS ${_pdfjs}/LICENSE ${_pdfjs}/package.json VERBATIM)
list(APPEND _pdfjs_out ${_out}/pdfjs/LICENSE)
add_custom_target(quorvel_web_page ALL DEPENDS ${_icons} ${_pdfjs_out})
# The service worker last, named after every file it keeps.
add_custom_target(quorvel_web_offline ALL
                  COMMAND ${CMAKE_COMMAND} -DOUT=${_out} -DTEMPLATE=${_page}/sw.js.in -P ${PROJECT_SOURCE_DIR}/cmake/WebServiceWorker.cmake
                  DEPENDS ${_page}/sw.js.in ${PROJECT_SOURCE_DIR}/cmake/WebServiceWorker.cmake VERBATIM)
add_dependencies(quorvel_web_offline quorvel_web quorvel_web_page)
