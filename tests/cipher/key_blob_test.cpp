// The 28-byte plain-text key blob: the layout buildKeyBlob writes and the
// blobs parseKeyBlob refuses.
#include "cipher/key_blob.h"

#include "cipher/aes_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr AesKey kKey = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                         0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
// Preset for output keys: comparing against it afterwards reveals even a partial write.
constexpr AesKey kUntouched = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee,
                               0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};

// Copies the built blob into a vector so that tests can overwrite bytes and change its length.
Bytes validBlob() {
  const KeyBlob blob = buildKeyBlob(kKey);
  return Bytes(blob.begin(), blob.end());
}

// Compares literal bytes, so a change of field order, width or byte order fails here. The parts
// add up to 8 + 4 + 16 = 28 bytes.
TEST(KeyBlob, BuildWritesHeaderLengthThenKey) {
  const Bytes expected = {0x08, 0x02, 0x00, 0x00,  // PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, reserved
                          0x0e, 0x66, 0x00, 0x00,  // CALG_AES_128, little-endian
                          0x10, 0x00, 0x00, 0x00,  // key length 16
                          0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  EXPECT_EQ(validBlob(), expected);
}

TEST(KeyBlob, ParseGivesBackTheKeyOfEveryBuiltBlob) {
  const std::vector<AesKey> keys = {
      AesKey{},
      kKey,
      {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
       0xff},
  };
  for (const AesKey& key : keys) {
    const KeyBlob blob = buildKeyBlob(key);
    // Starting from the preset means a parse that returns true without writing the key still
    // fails.
    AesKey parsed = kUntouched;
    EXPECT_TRUE(parseKeyBlob(blob.data(), static_cast<std::uint32_t>(blob.size()), parsed));
    EXPECT_EQ(parsed, key);
  }
}

// Each case spoils one field of an otherwise valid blob, so the refusal can only come from that
// field. The cases with a high byte set keep the low bytes right: 0e 66 00 01 reads as 0x0100660e,
// which a comparison of the low half alone would accept.
TEST(KeyBlob, ParseRefusesEachWrongHeaderField) {
  struct Case {
    const char* name;
    std::size_t offset;
    Bytes bytes;  // written at offset over a valid blob
  };
  const std::vector<Case> cases = {
      {"bType PUBLICKEYBLOB", 0, {0x06}},
      {"bType PRIVATEKEYBLOB", 0, {0x07}},
      {"bType 0", 0, {0x00}},
      {"bVersion 1", 1, {0x01}},
      {"bVersion 3", 1, {0x03}},
      {"reserved low byte", 2, {0x01}},
      {"reserved high byte", 3, {0x80}},
      {"aiKeyAlg CALG_AES_192", 4, {0x0f, 0x66, 0x00, 0x00}},
      {"aiKeyAlg CALG_AES_256", 4, {0x10, 0x66, 0x00, 0x00}},
      {"aiKeyAlg CALG_RC4", 4, {0x01, 0x68, 0x00, 0x00}},
      {"aiKeyAlg with a high byte set", 4, {0x0e, 0x66, 0x00, 0x01}},
      {"key length 0", 8, {0x00, 0x00, 0x00, 0x00}},
      {"key length 24", 8, {0x18, 0x00, 0x00, 0x00}},
      {"key length 32", 8, {0x20, 0x00, 0x00, 0x00}},
      {"key length with a high byte set", 8, {0x10, 0x00, 0x00, 0x01}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes blob = validBlob();
    // Overwrites in place, so the blob stays 28 bytes long and the length check cannot be what
    // refuses it.
    std::copy(c.bytes.begin(), c.bytes.end(), blob.begin() + static_cast<std::ptrdiff_t>(c.offset));
    AesKey key = kUntouched;

    EXPECT_FALSE(parseKeyBlob(blob.data(), static_cast<std::uint32_t>(blob.size()), key));
    // A refused blob must leave the caller's key as it was.
    EXPECT_EQ(key, kUntouched);
  }
}

TEST(KeyBlob, ParseRefusesAnyChangedHeaderByteButNoChangedKeyByte) {
  for (std::size_t offset = 0; offset < kKeyBlobSize; ++offset) {
    SCOPED_TRACE("byte " + std::to_string(offset));
    Bytes blob = validBlob();
    // Flipping one bit guarantees a different value, for example 0x10 becomes 0x11 at offset 8.
    blob[offset] ^= 0x01;
    AesKey key = kUntouched;

    const bool accepted = parseKeyBlob(blob.data(), static_cast<std::uint32_t>(blob.size()), key);

    // Bytes 0 to 11 are the header and 12 to 27 the key, whose content the parser must not judge.
    EXPECT_EQ(accepted, offset >= 12);
  }
}

TEST(KeyBlob, ParseRefusesAWrongLengthOrNoBlob) {
  // Each blob is exactly as long as it claims, so a read past it is a
  // memory error under the sanitizers and valgrind.
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{12}, kKeyBlobSize - 1, kKeyBlobSize + 1, std::size_t{40}}) {
    SCOPED_TRACE("length " + std::to_string(length));
    Bytes blob = validBlob();
    // Cuts the tail or appends zeros. From 12 bytes up the header stays intact, so only the length
    // is wrong; at 12 there is a full header and no key.
    blob.resize(length, 0x00);
    AesKey key = kUntouched;

    EXPECT_FALSE(parseKeyBlob(blob.data(), static_cast<std::uint32_t>(length), key));
    EXPECT_EQ(key, kUntouched);
  }

  // The length is correct here, so only a check of the pointer itself can refuse the call.
  AesKey key = kUntouched;
  EXPECT_FALSE(parseKeyBlob(nullptr, static_cast<std::uint32_t>(kKeyBlobSize), key));
  EXPECT_EQ(key, kUntouched);
}

}  // namespace
