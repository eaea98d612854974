// Names a thread for debuggers and `top -H` (at most 15 characters are kept). Web Workers have no
// such name, so the browser build leaves them unnamed.
#pragma once

#include <string>
#include <thread>

#if !defined(__EMSCRIPTEN__)
#include <pthread.h>
#endif

namespace quorvel {

inline void nameThread([[maybe_unused]] std::thread& thread, [[maybe_unused]] const std::string& name) {
#if !defined(__EMSCRIPTEN__)
    pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
#endif
}

}  // namespace quorvel
