// secureWipe clears exactly what it is given, and a string in place.
#include "wipe/secure_wipe.h"
#include "tests/support/guarded_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(SecureWipe, ClearsEveryByteOfTheRangeAndNothingAround) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{28}, std::size_t{33}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    test_support::GuardedBuffer buffer(size, 0xcc);

    secureWipe(buffer.data(), size);

    EXPECT_EQ(buffer.contents(), std::vector<std::uint8_t>(size, 0x00));
    EXPECT_TRUE(buffer.canariesIntact());
  }
}

TEST(SecureWipe, EmptiesAStringAndClearsItsWholeBufferWithoutGivingItUp) {
  struct Case {
    const char* name;
    std::size_t written;  // the length the string once had
    std::size_t kept;     // its length when it is wiped
  };
  // The bytes past the length are the spare capacity, still holding what
  // the string once held there.
  const std::vector<Case> cases = {
      {"heap buffer", 100, 10},
      {"in-place buffer", 15, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text(c.written, 's');
    text.resize(c.kept);
    const char* const buffer = text.data();
    const std::size_t capacity = text.capacity();
    ASSERT_GE(capacity, c.written);

    secureWipe(text);

    EXPECT_TRUE(text.empty());
    // A reallocation would hand the old bytes back to the heap unwiped.
    EXPECT_EQ(text.data(), buffer);
    EXPECT_EQ(text.capacity(), capacity);
    // Read through the string's own, still allocated buffer.
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
  }
}

}  // namespace
