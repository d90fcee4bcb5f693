// secureWipe clears exactly what it is given, and a string in place.
#include "cipher/secure_wipe.h"
#include "tests/cipher/guarded_buffer.h"

#include <gtest/gtest.h>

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

TEST(SecureWipe, EmptiesAStringWithoutGivingUpItsBuffer) {
  // A reallocation would hand the old bytes back to the heap unwiped.
  std::string text(100, 's');
  text.resize(10);
  const char* const buffer = text.data();
  const std::size_t capacity = text.capacity();

  secureWipe(text);

  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), buffer);
  EXPECT_EQ(text.capacity(), capacity);
}

}  // namespace
