// Whether the program and the tests are built with a sanitizer that slows
// them down several times (ThreadSanitizer, AddressSanitizer): timing
// tolerances widen there, and the timing the users get is the plain build's.
#pragma once

namespace tvg::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tvg::test
