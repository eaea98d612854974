# The plain-C++ layers built for WebAssembly (Debian's emscripten), with their tests run under Node.
# Debian ships no WebAssembly libraries, so the few we need are built here from Debian's sources:
#   QUORVEL_SIMDJSON_SOURCE  a folder with simdjson's single-header simdjson.h and simdjson.cpp
#                            (scripts/wasm-core-test.sh unpacks Debian's source package there)
#   GoogleTest               from the googletest package's /usr/src/googletest
# tl::expected and {fmt} are header-only; only their folders are put on the include path, since the
# rest of /usr/include is the host's C library.
set(QUORVEL_SIMDJSON_SOURCE "" CACHE PATH "Folder with simdjson's single-header simdjson.h and simdjson.cpp")
if(NOT EXISTS "${QUORVEL_SIMDJSON_SOURCE}/simdjson.cpp")
  message(FATAL_ERROR "QUORVEL_SIMDJSON_SOURCE must name a folder with simdjson.cpp (scripts/wasm-core-test.sh sets it)")
endif()

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir tl fmt)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: sh scripts/install-deps.sh test")
  endif()
  file(MAKE_DIRECTORY ${host_headers})
  file(CREATE_LINK /usr/include/${dir} ${host_headers}/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${host_headers})

# Threads are real: the worker pool and serial queues run on Web Workers.
add_compile_options(-pthread)
if(QUORVEL_WEB_BOARD)
  # Qt's own link sets the worker pool and the memory; the page's program never exits.
  add_link_options(-pthread -Wno-pthreads-mem-growth)
else()
  # Growth slows only JavaScript reading the memory, which these programs do not.
  add_link_options(-pthread -sPTHREAD_POOL_SIZE=4 -sALLOW_MEMORY_GROWTH=1 -Wno-pthreads-mem-growth -sEXIT_RUNTIME=1)
endif()

add_library(quorvel_simdjson STATIC ${QUORVEL_SIMDJSON_SOURCE}/simdjson.cpp)
target_include_directories(quorvel_simdjson SYSTEM PUBLIC ${QUORVEL_SIMDJSON_SOURCE})
target_compile_options(quorvel_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS quorvel_simdjson)

if(QUORVEL_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
