// A scripted stand-in for the provider layer, linked into tests in place of
// a real backend. It logs every call, can make any call fail, and runs a
// toy reversible transform (not a cipher) with the buffer rules of the real
// backends, so the layers above can be driven down every failure path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake {

enum class Call {
  acquireContext,
  releaseContext,
  createSha256Hash,
  hashData,
  getHashValue,
  destroyHash,
  importKey,
  setKeyParam,
  encrypt,
  decrypt,
  destroyKey,
};

// Clears the log, the script and the handle table; call it in SetUp().
void reset();

// The `occurrence`-th call (0-based, counted per kind since reset) fails.
void failCall(Call call, int occurrence = 0);
// Every call of this kind fails.
void failAlways(Call call);

// The digest length that a getHashValue length query reports (32 unless
// changed). The digest itself is the bytes 00 01 .. 1f, but for the known
// answer below.
void setDigestLength(std::uint32_t length);

// Like a real provider, the fake gives the published answers to two known
// inputs: the SHA-256 digest of "abc" (FIPS 180-4), and the first CBC block
// under the key 00 01 .. 0f when that block xor the IV is the FIPS 197 C.1
// plaintext 00 11 22 .. ff, in both directions. Every other input gets the
// toy digest or transform.
enum class KnownAnswer { sha256, aes128 };
// Until reset, that input too gets the toy digest or transform: a provider
// that is wrong yet consistent with itself.
void withholdKnownAnswer(KnownAnswer answer);

// Runs after a successful decrypt and may change its output and length.
void setDecryptTamper(std::function<void(std::uint8_t* data, std::uint32_t& length)> tamper);

// Calls in order, e.g. "acquireContext(0)", "acquireContext(8)",
// "createSha256Hash", "hashData(5)", "getHashValue(length)",
// "getHashValue(32)", "importKey(28)", "setKeyParam(mode=1)",
// "setKeyParam(iv)", "setKeyParam(padding=1)", "encrypt(4/16)",
// "decrypt(16)", "destroyKey", "destroyHash", "releaseContext". Failed
// calls carry " -> fail".
const std::vector<std::string>& log();

// Handles handed out and not yet freed (a failed free leaves them held).
int heldHandles();

// What the last importKey received and the last IV that was set.
const std::vector<std::uint8_t>& lastKeyBlob();
const std::vector<std::uint8_t>& lastIv();
// Bytes passed to hashData since reset, concatenated.
const std::string& hashedBytes();

}  // namespace fake
