#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the address sanitizer's runtime (its header does not always come along).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace kav::test {

/// Bytes the program holds on the heap right now.
inline std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace kav::test
