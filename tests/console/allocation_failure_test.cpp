// Running out of memory while a typed text is stored is a run-time error
// that the input operation shows and redoes, not a crash. The test binary's
// operator new fails allocations of one chosen size on request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "console/console_fixture.hpp"
#include "console/line_input.hpp"

namespace {
std::atomic<std::size_t> failing_size{0};
}  // namespace

void* operator new(std::size_t size) {
  if (size != 0 && size == failing_size.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The array and the nothrow forms too: the library's default ones would pair
// a sanitizer's allocation with the free above.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size != 0 && size == failing_size.load(std::memory_order_relaxed)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}

namespace tvg {
namespace {

using testing_support::row_text;
using testing_support::ScriptedKeys;
using testing_support::TestConsole;

TEST(AllocationFailure, StoringATextIsRedoneAsOutOfStringSpace) {
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.screen, &console.screen, keys, /*redirected=*/false};
  constexpr std::size_t kLength = 173;  // a std::string of it allocates 174 bytes
  keys.type(std::string(kLength, 'x') + "\rok\r");

  failing_size = kLength + 1;
  const std::string answer = input.input_text("Q");
  failing_size = 0;

  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(row_text(console.screen, 5), "Out of string space");
  EXPECT_EQ(row_text(console.screen, 6), "Redo from start");
  EXPECT_EQ(row_text(console.screen, 7), "Q? ok");
}

}  // namespace
}  // namespace tvg
