/*
 * Tests nexa's C-style primitives: the mem_* heap helpers, the length-bounded rstring_* text
 * functions and the atomic counters. Each test pins a return convention or an edge case, such as
 * zero or negative lengths, overlapping copies, overflowing numbers, or several threads updating
 * one cell.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <nexa/atomic.h>
#include <nexa/memory.h>
#include <nexa/rstring.h>

namespace {

TEST(NexaMemory, StrdupOfEmptyTextIsATerminator) {
  char* copy = mem_strdup("");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], '\0');
  mem_free(copy);
}

TEST(NexaMemory, ZallocIsZeroAndReallocKeepsContents) {
  auto* block = static_cast<unsigned char*>(mem_zalloc(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;
  mem_fill(block, 0x1AB, 64);  // only the low byte counts
  EXPECT_EQ(block[63], 0xAB);
  block = static_cast<unsigned char*>(mem_realloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0xAB);
  EXPECT_EQ(block[63], 0xAB);
  mem_zero(block, 2);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[2], 0xAB);
  block = static_cast<unsigned char*>(mem_realloc(block, 0));
  ASSERT_NE(block, nullptr);  // still a block the caller owns
  mem_free(block);

  void* fresh = mem_realloc(nullptr, 10);
  EXPECT_NE(fresh, nullptr);
  mem_free(fresh);
}

// mem_copy behaves like a move. Copying "abcde" forward by two gives "ababcdeh", and copying it
// back gives "abcdedeh".
TEST(NexaMemory, CopyHandlesOverlap) {
  char text[] = "abcdefgh";
  mem_copy(text + 2, text, 5);
  EXPECT_STREQ(text, "ababcdeh");
  mem_copy(text, text + 2, 5);
  EXPECT_STREQ(text, "abcdedeh");
}

struct NumberCase {
  std::string text;
  int32_t length;
  int32_t integer;
  double real;
};

// A number is read from at most the given length, and never more than 100 bytes. In padded_int,
// the 98 spaces and "42" fill exactly 100 bytes, so the trailing "7" is ignored and the result is
// 42. Values out of range clamp to INT32_MAX or INT32_MIN. A negative length reads nothing and
// gives 0. The integer reader stops at '.', while the real reader also takes an exponent.
TEST(NexaRstring, NumbersReadAtMostTheirFirst100Bytes) {
  const std::string padded_int = std::string(98, ' ') + "42" + "7";
  const std::string padded_real = std::string(97, ' ') + "1.5" + "9";
  const std::vector<NumberCase> cases = {
      {"12345", 3, 123, 123.0},
      {"  -17x", 6, -17, -17.0},
      {"+8", 2, 8, 8.0},
      {"abc", 3, 0, 0.0},
      {"2.5e2", 5, 2, 250.0},
      {"12", 50, 12, 12.0},  // stops at the terminator
      {"99999999999", 11, INT32_MAX, 99999999999.0},
      {"-99999999999", 12, INT32_MIN, -99999999999.0},
      {padded_int, static_cast<int32_t>(padded_int.size()), 42, 42.0},
      {padded_real, static_cast<int32_t>(padded_real.size()), 1, 1.5},
      {"5", -3, 0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rstring_to_int(c.text.c_str(), c.length), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(rstring_to_real(c.text.c_str(), c.length), c.real) << c.text;
  }
}

// A shorter length always sorts first, whatever the text: "b" comes before "aa". Equal lengths are
// compared without regard to case. The comparison stops at a terminator, so bytes after an
// embedded NUL do not count.
TEST(NexaRstring, CompareIsLengthFirstThenWithoutCase) {
  struct Case {
    const char* a;
    int32_t la;
    const char* b;
    int32_t lb;
    int sign;
  };
  const Case cases[] = {
      {"abc", 3, "ABC", 3, 0},   {"b", 1, "aa", 2, -1},      {"zz", 2, "a", 1, 1},
      {"abd", 3, "abc", 3, 1},   {"ABC", 3, "abd", 3, -1},   {"ab\0x", 4, "ab\0y", 4, 0},
      {"", 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    const int32_t result = rstring_compare(c.a, c.la, c.b, c.lb);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  // For lengths that differ, the result is exactly -1 or 1, not just a value with that sign.
  EXPECT_EQ(rstring_compare("b", 1, "aa", 2), -1);
  EXPECT_EQ(rstring_compare("aa", 2, "b", 1), 1);
}

// rstring_alloc(n) returns an empty text with room for n bytes, and returns null for 0.
// rstring_cat appends at most the given count of bytes: 3 of "defgh" gives "def", and 0 appends
// nothing.
TEST(NexaRstring, AllocCloneCatAndSearch) {
  char* empty = rstring_alloc(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(rstring_len(empty), 0);
  rstring_free(empty);
  EXPECT_EQ(rstring_alloc(0), nullptr);

  char* text = rstring_alloc(16);
  ASSERT_NE(text, nullptr);
  rstring_cat(text, "abc", 3);
  rstring_cat(text, "xyz", 0);
  EXPECT_STREQ(text, "abc");
  rstring_cat(text, "defgh", 3);
  EXPECT_STREQ(text, "abcdef");
  EXPECT_EQ(rstring_len(text), 6);

  // An empty needle matches at the very start of the text.
  EXPECT_EQ(rstring_strstr(text, ""), text);
  EXPECT_EQ(rstring_strstr(text, "cd"), text + 2);
  EXPECT_EQ(rstring_strstr(text, "dc"), nullptr);
  rstring_free(text);

  char* clone = rstring_clone("hello", 3);
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone, "hel");
  mem_free(clone);  // both families share one heap
}

// _atomic_add and _atomic_sub return the old value, while _atomic_inc and _atomic_dec return the
// new one. _compare_and_swap returns 1 only when it stores the new value.
TEST(NexaAtomic, ReturnConventions) {
  volatile int32_t cell = 5;
  EXPECT_EQ(_atomic_add(&cell, 3), 5);
  EXPECT_EQ(cell, 8);
  EXPECT_EQ(_atomic_sub(&cell, 3), 8);
  EXPECT_EQ(cell, 5);
  EXPECT_EQ(_atomic_inc(&cell), 6);
  EXPECT_EQ(_atomic_dec(&cell), 5);

  volatile int32_t seven = 7;
  EXPECT_EQ(_compare_and_swap(&seven, 6, 1), 0);
  EXPECT_EQ(seven, 7);
  EXPECT_EQ(_compare_and_swap(&seven, 7, 1), 1);
  EXPECT_EQ(seven, 1);
}

// Each iteration adds a net of 2, so four threads of 20000 iterations each must end at exactly
// 160000 if no update is lost.
TEST(NexaAtomic, CountsFromManyThreadsAddUp) {
  volatile int32_t cell = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cell] {
      for (int i = 0; i < 20000; ++i) {
        _atomic_inc(&cell);
        _atomic_add(&cell, 2);
        _atomic_sub(&cell, 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(cell, 4 * 20000 * 2);
}

// rk_sleep(0) must return. The timed check allows 25 ms for a 30 ms request.
TEST(NexaAtomic, SleepWaitsAtLeastItsTime) {
  rk_sleep(0);
  const auto start = std::chrono::steady_clock::now();
  rk_sleep(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

}  // namespace
