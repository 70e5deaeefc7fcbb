#pragma once

#include <cstddef>

// gcc tells of AddressSanitizer and ThreadSanitizer with a macro, clang with
// a feature test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAV_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KAV_HEAP_FROM_SANITIZER 1
#endif
#endif

#if defined(KAV_HEAP_FROM_SANITIZER)
// From the sanitizer's runtime (its header does not always come along). Its
// allocator bypasses malloc's own books, so mallinfo2 would read 0.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace kav::test {

/// Bytes the program holds on the heap right now.
inline std::size_t heap_in_use() {
#if defined(KAV_HEAP_FROM_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks of 128 KiB and more are mapped apart from malloc's arena and
    // counted on their own (hblkhd).
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace kav::test
