#pragma once

#include <mutex>

namespace kav {

#ifdef __EMSCRIPTEN__
/// The browser build has one thread: nothing to guard against, and the
/// library's mutex would bring its error reporting (formatted printing) into
/// the page's download for a lock that cannot fail.
class GuardMutex {
  public:
    void lock() {}
    void unlock() {}
};
#else
/// What guards the console's state shared between the host's thread and the
/// game's.
using GuardMutex = std::mutex;
#endif

}  // namespace kav
