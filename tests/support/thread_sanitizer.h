// Whether this test program (and the qvr built beside it) runs under
// ThreadSanitizer: such a build runs every thread several times slower, and
// what it starts is asked to avoid code the sanitizer cannot see into.
#pragma once

namespace qvrtest {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

}  // namespace qvrtest
