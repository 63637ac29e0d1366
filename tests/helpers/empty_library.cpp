// Test-only library named as the sound library, with none of its calls: the
// program loads it and finds the calls missing.
extern "C" __attribute__((visibility("default"))) int tvg_test_empty_library() { return 0; }
