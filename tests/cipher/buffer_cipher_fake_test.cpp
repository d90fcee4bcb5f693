// encryptData and decryptData over the scripted provider: argument tests,
// every failing provider step, the closing release and what is imported.
#include "cipher/aes_cipher.h"
#include "tests/support/error_lines.h"
#include "tests/support/fake_provider.h"
#include "tests/support/guarded_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake = test_support::fake;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test_support::GuardedBuffer;

// Takes `head` by value, so shared lists such as kImport stay unchanged when a test appends to
// them. An expected log can then be written as kImport + Lines{...}.
Lines operator+(Lines head, const Lines& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// No byte here equals the byte in the same place of the fixed IV 00 .. 0f, so a mix-up of key and
// IV would show in the blob test.
constexpr AesKey kKey = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                         0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
// Shorter than one block, so the ciphertext is a single block of 16 bytes. cipherCall and the
// length checks below spell out these sizes and must change with it.
const Bytes kPlain = {0x00, 0x01, 0x02, 0x03};

// Presets that no call leaves behind, so a missing or stray write shows.
constexpr StatusCode kStatusPreset = 0x5a5a;
constexpr std::uint32_t kLengthPreset = 0xdeadbeef;
// Differs from 0x00, so the tests can tell an output that was never written from one that was
// cleared.
constexpr std::uint8_t kFill = 0xcc;

enum class Op { encrypt, decrypt };

const char* nameOf(Op op) { return op == Op::encrypt ? "encryptData" : "decryptData"; }

// Starts out with the presets, so after a call a field that still holds its preset was not
// written.
struct Outcome {
  bool ok = false;
  StatusCode status = kStatusPreset;
  std::uint32_t length = kLengthPreset;
  Lines lines;
};

// encryptData(in, out) or decryptData(in, out); `out` holds `capacity`.
Outcome call(Op op, const std::uint8_t* in, std::uint32_t inLen, std::uint8_t* out,
             std::uint32_t capacity) {
  Outcome outcome;
  // The capture spans just the one call and has to be ended by GetCapturedStderr before the next
  // starts, since GoogleTest allows one stderr capture at a time.
  testing::internal::CaptureStderr();
  outcome.ok = op == Op::encrypt
                   ? encryptData(in, inLen, kKey, out, capacity, outcome.length, outcome.status)
                   : decryptData(in, inLen, kKey, out, capacity, outcome.length, outcome.status);
  outcome.lines = test_support::errorLines(testing::internal::GetCapturedStderr());
  return outcome;
}

// What the fake's encryption makes of `plain`, for decryption inputs.
Bytes fakeCiphertext(const Bytes& plain) {
  // Drops any scripted failure, so that this preparatory encryption succeeds. The reset at the end
  // removes its calls from the log. A test must therefore make its ciphertext before it scripts
  // failures, or the script is lost.
  fake::reset();
  // PKCS#5 adds 1 to 16 bytes, so 16 extra are enough for any input: 4 bytes get a buffer of 20
  // and use 16, while 16 bytes get 32 and use them all.
  Bytes out(plain.size() + 16);
  std::uint32_t length = 0;
  StatusCode status = STATUS_OK;
  EXPECT_TRUE(encryptData(plain.data(), static_cast<std::uint32_t>(plain.size()), kKey, out.data(),
                          static_cast<std::uint32_t>(out.size()), length, status));
  out.resize(length);
  fake::reset();
  return out;
}

// The input each operation gets in the tests below: 4 bytes to encrypt
// into 16, or their 16-byte ciphertext to decrypt into 16.
Bytes inputFor(Op op) { return op == Op::encrypt ? kPlain : fakeCiphertext(kPlain); }
// Enough both ways: 4 bytes pad to 16, and decryption wants room for the whole 16-byte ciphertext
// although only 4 bytes come out.
constexpr std::uint32_t kCapacity = 16;

// The provider calls of a good key import, in order.
const Lines kImport = {"acquireContext(0)", "importKey(28)", "setKeyParam(mode=1)",
                       "setKeyParam(iv)", "setKeyParam(padding=1)"};

// The log entry of the cipher call for inputFor's input with kCapacity. The sizes are part of the
// text, so it fits no other input.
std::string cipherCall(Op op) { return op == Op::encrypt ? "encrypt(4/16)" : "decrypt(16)"; }

// A handle whose release fails still counts as held in the fake, so this is the number of handles
// a test expects to be left. A log with both failing entries gives 2; a handle that was never
// released at all would push the fake's count above this number.
int failedFrees(const Lines& calls) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c == "destroyKey -> fail" || c == "releaseContext -> fail";
  }));
}

class BufferCipherFake : public testing::Test {
 protected:
  // The fake's log and script are shared by all tests in the program, so each test has to start
  // from a cleared one.
  void SetUp() override { fake::reset(); }
};

// The checks do not stop at the first failure: the capacity line comes first, then cryptData, then
// rawData, in the same order for both operations. With 16 bytes, capacity 15 and both pointers
// null, encryptData prints all three.
TEST_F(BufferCipherFake, ArgumentFailuresPrintEveryLineInOrderAndCallNoProvider) {
  const std::string cryptMissing = "[ERROR] cryptData must be memory allocated.";
  const std::string rawMissing = "[ERROR] rawData must be memory allocated.";
  const std::string cryptShort = "[ERROR] cryptData output memory is not enough.";
  const std::string rawShort = "[ERROR] rawData output memory is not enough.";
  struct Case {
    const char* name;
    Op op;
    bool inPresent;
    bool outPresent;
    std::uint32_t inLen;
    std::uint32_t capacity;
    Lines lines;
  };
  // For encryptData the input is rawData, for decryptData it is cryptData.
  // clang-format off
  const std::vector<Case> cases = {
      //                                                 in     out    inLen cap
      {"cryptData missing",                 Op::encrypt, true,  false, 4,  16, {cryptMissing}},
      {"rawData missing",                   Op::encrypt, false, true,  4,  16, {rawMissing}},
      {"both missing",                      Op::encrypt, false, false, 4,  16, {cryptMissing, rawMissing}},
      {"capacity one below rawLen",         Op::encrypt, true,  true,  16, 15, {cryptShort}},
      {"capacity 0 for 1 byte",             Op::encrypt, true,  true,  1,  0,  {cryptShort}},
      {"capacity short, rawData missing",   Op::encrypt, false, true,  16, 15, {cryptShort, rawMissing}},
      {"capacity short, both missing",      Op::encrypt, false, false, 16, 15, {cryptShort, cryptMissing, rawMissing}},
      {"cryptData missing",                 Op::decrypt, false, true,  16, 16, {cryptMissing}},
      {"rawData missing",                   Op::decrypt, true,  false, 16, 16, {rawMissing}},
      {"both missing",                      Op::decrypt, false, false, 16, 16, {cryptMissing, rawMissing}},
      {"capacity one below cryptLen",       Op::decrypt, true,  true,  16, 15, {rawShort}},
      {"capacity short, cryptData missing", Op::decrypt, false, true,  32, 31, {rawShort, cryptMissing}},
      {"capacity short, both missing",      Op::decrypt, false, false, 16, 15, {rawShort, cryptMissing, rawMissing}},
  };
  // clang-format on

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.op)) + ": " + c.name);
    fake::reset();
    const Bytes in(c.inLen, 0x11);
    // In the case with capacity 0 the pointer must still be non-null, or the call would print the
    // missing line as well as the short one.
    GuardedBuffer out(c.capacity, kFill);

    // A null pointer goes in with its length unchanged, so the capacity test still sees the real
    // sizes and can fail alongside the pointer tests.
    const Outcome outcome = call(c.op, c.inPresent ? in.data() : nullptr, c.inLen,
                                 c.outPresent ? out.data() : nullptr, c.capacity);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, STATUS_BAD_ARGUMENT);
    EXPECT_EQ(outcome.lines, c.lines);
    // An empty log shows that the arguments are tested before a context is acquired, so there is
    // nothing to release on this path.
    EXPECT_EQ(fake::log(), Lines{});
    // A refused argument leaves the length alone, whereas a failed cipher call sets it to 0.
    EXPECT_EQ(outcome.length, kLengthPreset);
    EXPECT_EQ(out.contents(), Bytes(c.capacity, kFill));
    EXPECT_TRUE(out.canariesIntact());
  }
}

// Each case scripts its failures, then checks the full call log. What was obtained is released
// once, key before context, and a step that failed leaves nothing to release: after a failed
// import there is a releaseContext but no destroyKey.
TEST_F(BufferCipherFake, EachProviderFailureSetsCryptoErrorAndStillReleasesKeyThenContext) {
  using fake::Call;
  // How far the call got decides the output. It is untouched if the failure came before the cipher
  // call, emptied if the cipher call itself failed, and kept if only the closing release failed,
  // when the full result is there although the call returns false.
  enum class Output { untouched, emptied, kept };
  struct Case {
    const char* name;
    std::function<void(Op)> script;
    Lines lines;
    Output output;
    Lines calls;
  };
  // Picks the provider call that belongs to the operation. The other direction's call is not made
  // in that run, so failing it would have no effect.
  const auto failCipher = [](Op op) {
    fake::failCall(op == Op::encrypt ? Call::encrypt : Call::decrypt);
  };

  for (const Op op : {Op::encrypt, Op::decrypt}) {
    const std::string cipher = cipherCall(op);
    // Built anew for each operation because the expected logs contain its own cipher entry.
    const std::vector<Case> cases = {
        {"every acquisition fails",
         [](Op) { fake::failAlways(Call::acquireContext); },
         {"CryptAcquireContext error"},
         Output::untouched,
         {"acquireContext(0) -> fail", "acquireContext(8) -> fail", "acquireContext(0) -> fail"}},
        {"key import fails",
         [](Op) { fake::failCall(Call::importKey); },
         {},
         Output::untouched,
         {"acquireContext(0)", "importKey(28) -> fail", "releaseContext"}},
        {"retried acquisition, then key import fails",
         [](Op) {
           // Call numbers count from 0, so only the first acquisition fails and the second, with
           // flag 8, succeeds. The context won by the retry must be released like any other once
           // the import fails.
           fake::failCall(Call::acquireContext, 0);
           fake::failCall(Call::importKey);
         },
         {},
         Output::untouched,
         {"acquireContext(0) -> fail", "acquireContext(8)", "importKey(28) -> fail",
          "releaseContext"}},
        {"setting the mode fails",
         [](Op) { fake::failCall(Call::setKeyParam, 0); },
         {},
         Output::untouched,
         {"acquireContext(0)", "importKey(28)", "setKeyParam(mode=1) -> fail", "destroyKey",
          "releaseContext"}},
        {"setting the IV fails",
         [](Op) { fake::failCall(Call::setKeyParam, 1); },
         {},
         Output::untouched,
         {"acquireContext(0)", "importKey(28)", "setKeyParam(mode=1)", "setKeyParam(iv) -> fail",
          "destroyKey", "releaseContext"}},
        {"setting the padding fails",
         [](Op) { fake::failCall(Call::setKeyParam, 2); },
         {},
         Output::untouched,
         {"acquireContext(0)", "importKey(28)", "setKeyParam(mode=1)", "setKeyParam(iv)",
          "setKeyParam(padding=1) -> fail", "destroyKey", "releaseContext"}},
        {"cipher call fails",
         failCipher,
         {},
         Output::emptied,
         kImport + Lines{cipher + " -> fail", "destroyKey", "releaseContext"}},
        {"key cannot be destroyed after a good cipher call",
         [](Op) { fake::failCall(Call::destroyKey); },
         {"CryptDestroyKey error"},
         Output::kept,
         kImport + Lines{cipher, "destroyKey -> fail", "releaseContext"}},
        {"context cannot be released after a good cipher call",
         [](Op) { fake::failCall(Call::releaseContext); },
         {"CryptReleaseContext error"},
         Output::kept,
         kImport + Lines{cipher, "destroyKey", "releaseContext -> fail"}},
        {"neither key nor context can be freed",
         [](Op) {
           // A failed destroyKey must not keep the context from being released. Both calls appear
           // in the log, both lines are printed, and two handles stay held.
           fake::failCall(Call::destroyKey);
           fake::failCall(Call::releaseContext);
         },
         {"CryptDestroyKey error", "CryptReleaseContext error"},
         Output::kept,
         kImport + Lines{cipher, "destroyKey -> fail", "releaseContext -> fail"}},
        {"cipher call fails and the key cannot be destroyed",
         [failCipher](Op o) {
           // The failing release adds its line but does not change how the failed cipher call is
           // handled: the output is still cleared and the length is 0.
           failCipher(o);
           fake::failCall(Call::destroyKey);
         },
         {"CryptDestroyKey error"},
         Output::emptied,
         kImport + Lines{cipher + " -> fail", "destroyKey -> fail", "releaseContext"}},
        {"key import fails and the context cannot be released",
         [](Op) {
           // With no key imported, the context is the one handle left, so the expected count of
           // held handles is 1.
           fake::failCall(Call::importKey);
           fake::failCall(Call::releaseContext);
         },
         {"CryptReleaseContext error"},
         Output::untouched,
         {"acquireContext(0)", "importKey(28) -> fail", "releaseContext -> fail"}},
    };

    // Made before any case is scripted, because building the ciphertext resets the fake.
    const Bytes in = inputFor(op);
    GuardedBuffer clean(kCapacity, kFill);
    // A run without failures supplies the bytes and the length that the `kept` cases must match.
    // The whole buffer is compared, so for decryption the bytes after the 4 plaintext bytes have
    // to agree too.
    const Outcome reference =
        call(op, in.data(), static_cast<std::uint32_t>(in.size()), clean.data(), kCapacity);
    ASSERT_TRUE(reference.ok) << nameOf(op);

    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(op)) + ": " + c.name);
      // The reset has to come before the script: it clears the previous case's failures and log,
      // and would wipe the new script if it came after.
      fake::reset();
      c.script(op);
      GuardedBuffer out(kCapacity, kFill);

      const Outcome outcome =
          call(op, in.data(), static_cast<std::uint32_t>(in.size()), out.data(), kCapacity);

      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.status, STATUS_CRYPTO_ERROR);
      EXPECT_EQ(outcome.lines, c.lines);
      EXPECT_EQ(fake::log(), c.calls);
      // Zero unless a release was scripted to fail, which catches a leak even where the log looks
      // plausible.
      EXPECT_EQ(fake::heldHandles(), failedFrees(c.calls));
      switch (c.output) {
        case Output::untouched:
          EXPECT_EQ(outcome.length, kLengthPreset);
          EXPECT_EQ(out.contents(), Bytes(kCapacity, kFill));
          break;
        case Output::emptied:
          // The copied input is cleared, not left behind.
          EXPECT_EQ(outcome.length, 0u);
          EXPECT_EQ(out.contents(), Bytes(kCapacity, 0x00));
          break;
        case Output::kept:
          // The failed release is reported through the return value, status and stderr, but it
          // does not take back a result that is already complete.
          EXPECT_EQ(outcome.length, reference.length);
          EXPECT_EQ(out.contents(), clean.contents());
          break;
      }
      EXPECT_TRUE(out.canariesIntact());
    }
  }
}

TEST_F(BufferCipherFake, SucceedsSilentlyOnTheFirstAcquisitionAndOnEachRetry) {
  struct Case {
    const char* name;
    // The first this many acquisitions fail. With 2, calls 0 and 1 fail and the third attempt,
    // again with flag 0, succeeds.
    int failedAcquisitions;
    Lines acquisition;
  };
  const std::vector<Case> cases = {
      {"first acquisition", 0, {"acquireContext(0)"}},
      {"retry with a new key set", 1, {"acquireContext(0) -> fail", "acquireContext(8)"}},
      {"key set created meanwhile, opened by a third attempt",
       2,
       {"acquireContext(0) -> fail", "acquireContext(8) -> fail", "acquireContext(0)"}},
  };

  for (const Op op : {Op::encrypt, Op::decrypt}) {
    const Bytes in = inputFor(op);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(op)) + ": " + c.name);
      fake::reset();
      for (int n = 0; n < c.failedAcquisitions; ++n) {
        // Scripted failures add up rather than replace each other, which the case with two failed
        // attempts relies on.
        fake::failCall(fake::Call::acquireContext, n);
      }
      GuardedBuffer out(kCapacity, kFill);

      const Outcome outcome =
          call(op, in.data(), static_cast<std::uint32_t>(in.size()), out.data(), kCapacity);

      EXPECT_TRUE(outcome.ok);
      EXPECT_EQ(outcome.status, STATUS_OK);
      // A failed attempt that a later one makes good prints nothing; the acquisition error line
      // appears when all three have failed.
      EXPECT_EQ(outcome.lines, Lines{});
      // Drops kImport's own acquireContext(0), since the case lists its acquisitions itself. With
      // one retry the log has 2 + 4 + 3 = 9 entries.
      const Lines rest(kImport.begin() + 1, kImport.end());
      EXPECT_EQ(fake::log(),
                (c.acquisition + rest + Lines{cipherCall(op), "destroyKey", "releaseContext"}));
      EXPECT_EQ(fake::heldHandles(), 0);
      if (op == Op::encrypt) {
        EXPECT_EQ(outcome.length, 16u);
      } else {
        EXPECT_EQ(outcome.length, 4u);
        // Only the first 4 bytes are the result, and what lies behind the reported length is left
        // unchecked here.
        EXPECT_EQ(out.prefix(4), kPlain);
      }
      EXPECT_TRUE(out.canariesIntact());
    }
  }
}

TEST_F(BufferCipherFake, ImportsThePlainTextKeyBlobThenSetsCbcTheFixedIvAndPkcs5) {
  // A 12-byte header and 16 key bytes make the 28 of importKey(28) in kImport. The numbers are
  // little-endian, so the algorithm 0x0000660e is stored as 0e 66 00 00.
  const Bytes blob = {0x08, 0x02, 0x00, 0x00,  // PLAINTEXTKEYBLOB, version 2, reserved
                      0x0e, 0x66, 0x00, 0x00,  // CALG_AES_128
                      0x10, 0x00, 0x00, 0x00,  // 16 key bytes follow
                      0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                      0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
  const Bytes iv = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                    0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

  for (const Op op : {Op::encrypt, Op::decrypt}) {
    SCOPED_TRACE(nameOf(op));
    // Encryption has to come first in the loop: its input does not reset the fake, while making
    // the ciphertext for decryption does. That way the log holds only the current operation's
    // calls.
    const Bytes in = inputFor(op);
    GuardedBuffer out(kCapacity, kFill);

    ASSERT_TRUE(
        call(op, in.data(), static_cast<std::uint32_t>(in.size()), out.data(), kCapacity).ok);

    EXPECT_EQ(fake::lastKeyBlob(), blob);
    EXPECT_EQ(fake::lastIv(), iv);
    // Entries 2 to 4 of the log; entries 0 and 1 are the acquisition and the key import.
    const Lines params(fake::log().begin() + 2, fake::log().begin() + 5);
    EXPECT_EQ(params, (Lines{"setKeyParam(mode=1)", "setKeyParam(iv)", "setKeyParam(padding=1)"}));
  }
}

// Tells two refusals apart. A capacity below the input is a bad argument and reaches no provider
// call. A capacity that holds the input but not the padded result is a crypto error, found after
// the key is set up, so key and context are still released.
TEST_F(BufferCipherFake, OutputCapacityEqualToTheInputIsAcceptedOneByteLessIsRefused) {
  // A whole block gets a full block of padding, so its ciphertext is 32 bytes and does not fit
  // into 16.
  const Bytes plain16(16, 0x42);
  const Bytes cipher16 = fakeCiphertext(kPlain);
  const Bytes cipher32 = fakeCiphertext(plain16);
  struct Case {
    const char* name;
    Op op;
    Bytes in;
    std::uint32_t capacity;
    bool ok;
    StatusCode status;
    Lines lines;
    Lines calls;
  };
  const std::string cryptShort = "[ERROR] cryptData output memory is not enough.";
  const std::string rawShort = "[ERROR] rawData output memory is not enough.";
  // With capacity equal to rawLen the argument test passes; the padded
  // ciphertext still does not fit, which fails like the cipher call
  // without making it, and without copying the plaintext in.
  const Lines release = {"destroyKey", "releaseContext"};
  // clang-format off
  const std::vector<Case> cases = {
      {"16 bytes into 16", Op::encrypt, plain16,  16, false, STATUS_CRYPTO_ERROR, {},           kImport + release},
      {"0 bytes into 0",   Op::encrypt, {},       0,  false, STATUS_CRYPTO_ERROR, {},           kImport + release},
      {"16 bytes into 15", Op::encrypt, plain16,  15, false, STATUS_BAD_ARGUMENT, {cryptShort}, {}},
      {"16 bytes into 16", Op::decrypt, cipher16, 16, true,  STATUS_OK,           {},           kImport + Lines{"decrypt(16)"} + release},
      {"32 bytes into 32", Op::decrypt, cipher32, 32, true,  STATUS_OK,           {},           kImport + Lines{"decrypt(32)"} + release},
      {"16 bytes into 15", Op::decrypt, cipher16, 15, false, STATUS_BAD_ARGUMENT, {rawShort},   {}},
      {"32 bytes into 31", Op::decrypt, cipher32, 31, false, STATUS_BAD_ARGUMENT, {rawShort},   {}},
  };
  // clang-format on

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.op)) + ": " + c.name);
    fake::reset();
    GuardedBuffer out(c.capacity, kFill);
    // Gives the empty input a non-null pointer, which an empty vector need not have. With null,
    // the case of 0 bytes into 0 would be refused as a missing argument instead of failing for
    // want of the 16 padded bytes.
    GuardedBuffer in(c.in.size());
    std::copy(c.in.begin(), c.in.end(), in.data());

    const Outcome outcome = call(c.op, in.data(), in.size(), out.data(), c.capacity);

    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.lines, c.lines);
    EXPECT_EQ(fake::log(), c.calls);
    if (c.status == STATUS_BAD_ARGUMENT) {
      EXPECT_EQ(outcome.length, kLengthPreset);
    }
    // The length is set to 0 although encrypt was never called, just as after a failed cipher
    // call.
    if (c.status == STATUS_CRYPTO_ERROR) {
      EXPECT_EQ(outcome.length, 0u);
    }
    if (!c.ok) {
      // Still the fill, not zeros: both refusals come before the input is copied, so there is
      // nothing to clear.
      EXPECT_EQ(out.contents(), Bytes(c.capacity, kFill));
    }
    EXPECT_TRUE(out.canariesIntact());
  }
}

}  // namespace
