// A scripted stand-in for the provider layer, linked into tests in place of
// a real backend. It logs every call, can make any call fail, and runs a
// toy reversible transform (not a cipher) with the buffer rules of the real
// backends, so the layers above can be driven down every failure path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support::fake {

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

// The provider sessions of a self-test run, in the order it opens them. A
// session runs from the acquisition of its context, retries included, to
// the release of that context.
enum class Session {
  keyDerivation,          // createAesKey of the pass phrase
  encryption,             // encryptData of the round trip
  decryption,             // decryptData of the round trip
  hashCheck,              // createAesKey of the known-answer message
  cipherCheckEncryption,  // encryptData of the known block
  cipherCheckDecryption,  // decryptData of the known block
};

// Every session of a self-test run that gets to the end.
inline const std::vector<Session> kRunSessions = {Session::keyDerivation,
                                                  Session::encryption,
                                                  Session::decryption,
                                                  Session::hashCheck,
                                                  Session::cipherCheckEncryption,
                                                  Session::cipherCheckDecryption};

// Clears the log, the script, the plan and the handle table; call it in
// SetUp().
void reset();

// The sessions the code under test opens, in order (a run that fails early
// opens only the first of them). Needed by failStep and by per-session
// tampering.
void planSessions(std::vector<Session> plan);
// Empty while every session opened was planned and did what its kind does
// (hashing, encryption or decryption); else what went otherwise.
const std::string& planDeviation();

constexpr int kEveryCall = -1;
// Within `session`, the `occurrence`-th call of this kind (0-based) fails,
// or every one for kEveryCall.
void failStep(Session session, Call call, int occurrence = 0);
// Within each session, the `occurrence`-th call of this kind fails: for
// tests that open a single session.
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

// Runs after a successful decrypt and may change its output and length;
// after every one, or only after that of `session`.
using Tamper = std::function<void(std::uint8_t* data, std::uint32_t& length)>;
void setDecryptTamper(Tamper tamper);
void setDecryptTamper(Session session, Tamper tamper);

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

}  // namespace test_support::fake
