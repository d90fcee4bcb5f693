// encryptData and decryptData on the platform's backend: lengths, refusals
// and capacity limits. Every output buffer sits between canary bytes.
#include "cipher/aes_cipher.h"
#include "tests/support/error_lines.h"
#include "tests/support/guarded_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test_support::GuardedBuffer;

constexpr AesKey kKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                         0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
const Bytes kTestVector = {0x00, 0x01, 0x02, 0x03};

constexpr StatusCode kStatusPreset = 0x5a5a;
constexpr std::uint32_t kLengthPreset = 0xdeadbeef;
constexpr std::uint8_t kFill = 0xcc;

struct Outcome {
  bool ok = false;
  StatusCode status = kStatusPreset;
  std::uint32_t length = kLengthPreset;
  Lines lines;
};

// Inputs are guarded too, so that an empty one still has a valid pointer.
GuardedBuffer holding(const Bytes& bytes) {
  GuardedBuffer buffer(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.data());
  return buffer;
}

// Both operations take the same arguments: input, key, guarded output.
using Operation = decltype(&encryptData);

Outcome runGuarded(Operation operation, const char* name, const Bytes& input, GuardedBuffer& out) {
  GuardedBuffer in = holding(input);
  Outcome outcome;
  testing::internal::CaptureStderr();
  outcome.ok =
      operation(in.data(), in.size(), kKey, out.data(), out.size(), outcome.length, outcome.status);
  outcome.lines = test_support::errorLines(testing::internal::GetCapturedStderr());
  EXPECT_TRUE(out.canariesIntact()) << name << " wrote outside its buffer";
  return outcome;
}

Outcome encrypt(const Bytes& raw, GuardedBuffer& out) {
  return runGuarded(encryptData, "encryptData", raw, out);
}

Outcome decrypt(const Bytes& cipher, GuardedBuffer& out) {
  return runGuarded(decryptData, "decryptData", cipher, out);
}

// For tables that mix both operations.
enum class Op { encrypt, decrypt };

Outcome run(Op op, const Bytes& input, GuardedBuffer& out) {
  return op == Op::encrypt ? encrypt(input, out) : decrypt(input, out);
}

Bytes patterned(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  }
  return bytes;
}

// The padded ciphertext of `raw`, for inputs to the decryption tests.
Bytes ciphertextOf(const Bytes& raw) {
  GuardedBuffer out(raw.size() + 16);
  const Outcome outcome = encrypt(raw, out);
  EXPECT_TRUE(outcome.ok);
  return out.prefix(outcome.ok ? outcome.length : 0);
}

TEST(BufferCipherOnTheBackend, TestVectorEncryptsToOneBlockAndDecryptsBack) {
  GuardedBuffer cipher(16, kFill);
  const Outcome encrypted = encrypt(kTestVector, cipher);
  EXPECT_TRUE(encrypted.ok);
  EXPECT_EQ(encrypted.status, STATUS_OK);
  EXPECT_EQ(encrypted.lines, Lines{});
  ASSERT_EQ(encrypted.length, 16u);
  // AES-128-CBC, PKCS#5, key and IV both 00 01 .. 0f.
  EXPECT_EQ(cipher.contents(), (Bytes{0xde, 0xad, 0x8a, 0x1c, 0x35, 0x5c, 0xe7, 0xcb, 0x37, 0xfd,
                                      0x88, 0xf6, 0x3e, 0x10, 0xd6, 0x5a}));

  GuardedBuffer raw(16, kFill);
  const Outcome decrypted = decrypt(cipher.contents(), raw);
  EXPECT_TRUE(decrypted.ok);
  EXPECT_EQ(decrypted.status, STATUS_OK);
  EXPECT_EQ(decrypted.lines, Lines{});
  ASSERT_EQ(decrypted.length, 4u);
  EXPECT_EQ(raw.prefix(4), kTestVector);
}

TEST(BufferCipherOnTheBackend, CiphertextIsTheInputPaddedToTheNextWholeBlock) {
  struct Case {
    std::uint32_t rawLen;
    std::uint32_t cryptLen;
  };
  const std::vector<Case> cases = {{0, 16},  {1, 16},  {15, 16}, {16, 32},
                                   {17, 32}, {31, 32}, {32, 48}};

  for (const Case& c : cases) {
    SCOPED_TRACE("rawLen " + std::to_string(c.rawLen));
    const Bytes plain = patterned(c.rawLen);
    GuardedBuffer cipher(c.cryptLen, kFill);  // exactly what the result needs

    const Outcome encrypted = encrypt(plain, cipher);
    EXPECT_TRUE(encrypted.ok);
    EXPECT_EQ(encrypted.status, STATUS_OK);
    EXPECT_EQ(encrypted.lines, Lines{});
    ASSERT_EQ(encrypted.length, c.cryptLen);

    GuardedBuffer raw(c.cryptLen, kFill);
    const Outcome decrypted = decrypt(cipher.contents(), raw);
    EXPECT_TRUE(decrypted.ok);
    EXPECT_EQ(decrypted.status, STATUS_OK);
    EXPECT_EQ(decrypted.lines, Lines{});
    ASSERT_EQ(decrypted.length, c.rawLen);
    EXPECT_EQ(raw.prefix(c.rawLen), plain);
  }
}

// A ciphertext cut after the block that encrypts `lastBlock`: decryption
// then ends in `lastBlock` as if it were the padding.
Bytes cutAfter(const Bytes& lastBlock) {
  Bytes plain = patterned(16);
  plain.insert(plain.end(), lastBlock.begin(), lastBlock.end());
  Bytes cipher = ciphertextOf(plain);  // 48 bytes: two blocks and the padding block
  cipher.resize(32);
  return cipher;
}

Bytes blockEndingIn(const Bytes& tail) {
  Bytes block = patterned(16 - tail.size());
  block.insert(block.end(), tail.begin(), tail.end());
  return block;
}

TEST(BufferCipherOnTheBackend, CutCiphertextWithValidPaddingDecrypts) {
  // The control for the bad-padding cases below: the same cut, with a
  // block that is valid padding, gives the first block back.
  GuardedBuffer raw(32, kFill);
  const Outcome decrypted = decrypt(cutAfter(Bytes(16, 0x10)), raw);
  EXPECT_TRUE(decrypted.ok);
  ASSERT_EQ(decrypted.length, 16u);
  EXPECT_EQ(raw.prefix(16), patterned(16));
}

TEST(BufferCipherOnTheBackend, FailedCipherCallPrintsNothingAndLeavesLengthZero) {
  struct Case {
    const char* name;
    Op op;
    Bytes in;
    std::uint32_t capacity;
  };
  Bytes sixteenWithA0f(16, 0x10);
  sixteenWithA0f[0] = 0x0f;
  const std::vector<Case> cases = {
      {"16 bytes into 16: no room for the padding block", Op::encrypt, patterned(16), 16},
      {"31 bytes into 31", Op::encrypt, patterned(31), 31},
      // Exactly the input's room: a backend that decrypts a trailing partial
      // block as a whole one writes past it.
      {"15 bytes into 15: not whole blocks", Op::decrypt, patterned(15), 15},
      {"17 bytes into 17: not whole blocks", Op::decrypt, patterned(17), 17},
      // No padding block to look into; a backend that looks anyway reads
      // before the buffer.
      {"0 bytes", Op::decrypt, {}, 0},
      {"padding byte 00", Op::decrypt, cutAfter(blockEndingIn({0x00})), 32},
      {"padding byte 11, more than a block", Op::decrypt, cutAfter(blockEndingIn({0x11})), 32},
      {"padding 04 with a 05 among its bytes", Op::decrypt,
       cutAfter(blockEndingIn({0x05, 0x04, 0x04, 0x04})), 32},
      {"padding 10 with a 0f among its bytes", Op::decrypt, cutAfter(sixteenWithA0f), 32},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedBuffer out(c.capacity, kFill);

    const Outcome outcome = run(c.op, c.in, out);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, STATUS_CRYPTO_ERROR);
    EXPECT_EQ(outcome.lines, Lines{});
    EXPECT_EQ(outcome.length, 0u);
    // No input left behind: a result that cannot fit copies nothing in; a
    // failed decryption clears what it copied and what it decrypted.
    EXPECT_EQ(out.contents(), Bytes(c.capacity, c.op == Op::encrypt ? kFill : 0x00));
  }
}

TEST(BufferCipherOnTheBackend, OutputCapacityBelowTheInputIsRefusedBeforeAnyCopy) {
  const Bytes cipher16 = ciphertextOf(kTestVector);
  const Bytes cipher32 = ciphertextOf(patterned(20));
  const std::string rawShort = "[ERROR] rawData output memory is not enough.";
  const std::string cryptShort = "[ERROR] cryptData output memory is not enough.";
  struct Case {
    const char* name;
    Op op;
    Bytes in;
    std::uint32_t capacity;
    Lines lines;           // empty: accepted
    std::uint32_t length;  // when accepted
  };
  const std::vector<Case> cases = {
      {"decrypt 16 into 16", Op::decrypt, cipher16, 16, {}, 4},
      {"decrypt 16 into 15", Op::decrypt, cipher16, 15, {rawShort}, 0},
      {"decrypt 32 into 32", Op::decrypt, cipher32, 32, {}, 20},
      {"decrypt 32 into 31", Op::decrypt, cipher32, 31, {rawShort}, 0},
      {"encrypt 16 into 15", Op::encrypt, patterned(16), 15, {cryptShort}, 0},
      {"encrypt 4 into 3", Op::encrypt, kTestVector, 3, {cryptShort}, 0},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedBuffer out(c.capacity, kFill);

    const Outcome outcome = run(c.op, c.in, out);

    EXPECT_EQ(outcome.lines, c.lines);
    if (c.lines.empty()) {
      EXPECT_TRUE(outcome.ok);
      EXPECT_EQ(outcome.status, STATUS_OK);
      EXPECT_EQ(outcome.length, c.length);
    } else {
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.status, STATUS_BAD_ARGUMENT);
      EXPECT_EQ(outcome.length, kLengthPreset);
      EXPECT_EQ(out.contents(), Bytes(c.capacity, kFill));
    }
  }
}

}  // namespace
