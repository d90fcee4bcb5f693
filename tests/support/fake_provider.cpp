/*
 * Implements the provider functions in memory, so that tests can script failures and inspect what
 * the cipher layer asked for. A byte mask takes the place of AES and counting bytes that of a
 * digest; the published test inputs get their published answers unless a test withholds them. Each
 * provider call passes through proceed(), which counts it, logs it and decides whether it fails.
 * acquireContext() opens the session to which counts, plan and session-bound failures refer.
 * Everything is shared through one State object, so a test calls reset() first, then sets its plan
 * and failures, then runs the code.
 */
#include "tests/support/fake_provider.h"

#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"
#include "cipher/key_blob.h"
#include "driver/published_answers.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_support::fake {
namespace {

constexpr std::uint32_t kBlock = 16;
// XOR with a constant undoes itself, so encrypt() and decrypt() both apply it: 0x0c becomes 0xa9,
// and 0xa9 becomes 0x0c again.
constexpr std::uint8_t kMask = 0xa5;

using published::kCipherCiphertext;
using published::kCipherPlaintext;

// What an imported key object holds.
struct KeyObject {
  AesKey key{};
  std::vector<std::uint8_t> iv;
};

// A call that is to fail: the `occurrence`-th of its kind (or every one,
// kEveryCall) within one session, or within each when `session` is empty.
struct Failure {
  // While this is true, `session` is ignored and its default means nothing.
  bool anySession = true;
  Session session = Session::keyDerivation;
  Call call = Call::acquireContext;
  int occurrence = 0;
};

struct State {
  std::vector<std::string> log;
  std::vector<Session> plan;
  int session = -1;            // index of the current session, -1 before the first
  bool retrying = false;       // the last call was a failed acquisition that is retried
  std::map<Call, int> counts;  // per kind, within the current session
  std::vector<Failure> failures;
  std::set<Call> alwaysFail;
  std::string deviation;
  // The length reported to a length query; it does not change which bytes getHashValue() writes.
  std::uint32_t digestLength = 32;
  bool tamperAnySession = true;
  Session tamperSession = Session::keyDerivation;
  Tamper tamper;
  // Handles given out and not yet released, for contexts, hashes and keys alike.
  std::set<std::uintptr_t> held;
  std::uintptr_t nextHandle = 0x1000;
  std::vector<std::uint8_t> keyBlob;
  std::vector<std::uint8_t> iv;
  std::string hashed;
  std::set<KnownAnswer> withheld;
  std::map<std::uintptr_t, std::string> hashInputs;  // per hash object
  std::map<std::uintptr_t, KeyObject> keys;          // per key object
};

State& state() {
  static State instance;
  return instance;
}

// The planned session the current one is, if it is planned.
const Session* currentSession() {
  const State& s = state();
  if (s.session < 0 || static_cast<std::size_t>(s.session) >= s.plan.size()) {
    return nullptr;
  }
  return &s.plan[static_cast<std::size_t>(s.session)];
}

// An acquisition starts a new session unless it retries a failed one: the
// cipher layer retries with a new key set, then once more plainly.
void acquisitionAttempt(std::uint32_t flags) {
  State& s = state();
  if (flags != provider::kAcquireNewKeySet && !s.retrying) {
    ++s.session;
    // Counting restarts at 0 before the acquisition itself is counted, so within a session the
    // first attempt is number 0, the retry with a new key set 1 and the last plain one 2.
    s.counts.clear();
    // An empty plan switches this check off. Planned sessions that never start are not noted
    // either, since a failed step may rightly end a run early.
    if (!s.plan.empty() && currentSession() == nullptr) {
      s.deviation += "session " + std::to_string(s.session) + " is not planned; ";
    }
  }
}

// Notes a session that does what another kind of session does.
void expectKind(std::initializer_list<Session> kinds, const char* what) {
  const Session* current = currentSession();
  // With no planned session there is no kind to compare; an acquisition beyond the plan has
  // already been noted.
  if (current == nullptr) {
    return;
  }
  for (const Session kind : kinds) {
    if (*current == kind) {
      return;
    }
  }
  // Indexed by the numeric value of Session, so the names must stay in the order of its
  // enumerators.
  static const char* const kNames[] = {
      "keyDerivation",         "encryption",           "decryption", "hashCheck",
      "cipherCheckEncryption", "cipherCheckDecryption"};
  state().deviation += "session " + std::to_string(state().session) + ", planned as " +
                       kNames[static_cast<int>(*current)] + ", " + what + "; ";
}

// `n` counts from 0. A failure bound to a session cannot match while the current session is
// unplanned, so failStep() has no effect without planSessions().
bool failureMatches(const Failure& f, Call call, int n) {
  if (f.call != call || (f.occurrence != kEveryCall && f.occurrence != n)) {
    return false;
  }
  if (f.anySession) {
    return true;
  }
  const Session* current = currentSession();
  return current != nullptr && *current == f.session;
}

// Logs the call and decides whether it fails.
bool proceed(Call call, const std::string& entry) {
  State& s = state();
  // Failed calls are counted too, so a repeated call gets the next number: if only occurrence 0 is
  // to fail, the second try succeeds.
  const int n = s.counts[call]++;
  bool fails = s.alwaysFail.count(call) != 0;
  for (const Failure& f : s.failures) {
    fails = fails || failureMatches(f, call, n);
  }
  s.log.push_back(fails ? entry + " -> fail" : entry);
  return !fails;
}

// One counter serves all kinds of handle and no value is reused before reset(), so a stale handle
// cannot pass for a newer one.
std::uintptr_t hand() {
  const std::uintptr_t handle = state().nextHandle++;
  state().held.insert(handle);
  return handle;
}

// False for a handle that was never given out or is already released, which makes a double release
// show up as a failed call.
bool release(std::uintptr_t handle) { return state().held.erase(handle) == 1; }

bool answers(KnownAnswer answer) { return state().withheld.count(answer) == 0; }

// The IV of `handle` when it holds the C.1 key and that answer is given,
// else nullptr.
const std::uint8_t* c1Iv(std::uintptr_t handle) {
  const auto found = state().keys.find(handle);
  // A key that was given no IV has an empty vector here and gets no known answer.
  if (!answers(KnownAnswer::aes128) || found == state().keys.end() ||
      found->second.iv.size() != kBlock) {
    return nullptr;
  }
  if (found->second.key != published::kCipherKey) {
    return nullptr;
  }
  // Points into the key object's own vector, so it is valid only until that key is destroyed or
  // given another IV.
  return found->second.iv.data();
}

// Whether the first CBC block of `data` is the C.1 plaintext under `iv`.
bool isC1Plaintext(const std::uint8_t* data, const std::uint8_t* iv) {
  // CBC feeds the cipher with data XOR IV, and the published answer is for that cipher input. The
  // data matches when it equals the plaintext XOR the IV, or the plaintext itself under a zero IV.
  for (std::uint32_t i = 0; i < kBlock; ++i) {
    if ((data[i] ^ iv[i]) != kCipherPlaintext[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Drops the plan, failures, tampering and log together, so it must precede all other setup.
void reset() { state() = State{}; }
void planSessions(std::vector<Session> plan) { state().plan = std::move(plan); }
const std::string& planDeviation() { return state().deviation; }
void failStep(Session session, Call call, int occurrence) {
  state().failures.push_back(Failure{false, session, call, occurrence});
}
void failCall(Call call, int occurrence) {
  state().failures.push_back(Failure{true, Session::keyDerivation, call, occurrence});
}
void failAlways(Call call) { state().alwaysFail.insert(call); }
void withholdKnownAnswer(KnownAnswer answer) { state().withheld.insert(answer); }
void setDigestLength(std::uint32_t length) { state().digestLength = length; }
// Only one tamper is kept; a later call of either overload replaces it.
void setDecryptTamper(Tamper tamper) {
  state().tamperAnySession = true;
  state().tamper = std::move(tamper);
}
void setDecryptTamper(Session session, Tamper tamper) {
  state().tamperAnySession = false;
  state().tamperSession = session;
  state().tamper = std::move(tamper);
}
const std::vector<std::string>& log() { return state().log; }
int heldHandles() { return static_cast<int>(state().held.size()); }
const std::vector<std::uint8_t>& lastKeyBlob() { return state().keyBlob; }
const std::vector<std::uint8_t>& lastIv() { return state().iv; }
const std::string& hashedBytes() { return state().hashed; }

}  // namespace test_support::fake

namespace fake = test_support::fake;

namespace provider {

using fake::Call;

bool acquireContext(ContextHandle& context, std::uint32_t flags) {
  // Must run before proceed(), so that the attempt is counted and matched against failures in the
  // session it opens, not in the previous one.
  fake::acquisitionAttempt(flags);
  const bool acquired =
      fake::proceed(Call::acquireContext, "acquireContext(" + std::to_string(flags) + ")");
  // A failed first attempt is retried with a new key set, and a failed
  // retry once more plainly; after that the session gives up.
  bool& retrying = fake::state().retrying;
  // The right side still reads the old value. If all three attempts fail, the flag goes true,
  // true, false, so the next plain acquisition opens a new session.
  retrying = !acquired && (flags == kAcquireNewKeySet || !retrying);
  if (!acquired) {
    return false;
  }
  context = fake::hand();
  return true;
}

bool releaseContext(ContextHandle context) {
  // A scripted failure returns before the release, so the handle stays in heldHandles().
  return fake::proceed(Call::releaseContext, "releaseContext") && fake::release(context);
}

bool createSha256Hash(ContextHandle, HashHandle& hash) {
  fake::expectKind({fake::Session::keyDerivation, fake::Session::hashCheck}, "hashes");
  if (!fake::proceed(Call::createSha256Hash, "createSha256Hash")) {
    return false;
  }
  hash = fake::hand();
  return true;
}

bool hashData(HashHandle hash, const std::uint8_t* data, std::uint32_t length) {
  if (!fake::proceed(Call::hashData, "hashData(" + std::to_string(length) + ")")) {
    return false;
  }
  // `hashed` runs on across all hash objects for the tests to read, while `hashInputs` keeps each
  // object's input apart for the known answer.
  fake::state().hashed.append(reinterpret_cast<const char*>(data), length);
  fake::state().hashInputs[hash].append(reinterpret_cast<const char*>(data), length);
  return true;
}

bool getHashValue(HashHandle hash, std::uint8_t* buffer, std::uint32_t& length) {
  const std::string entry =
      buffer == nullptr ? "getHashValue(length)" : "getHashValue(" + std::to_string(length) + ")";
  if (!fake::proceed(Call::getHashValue, entry)) {
    return false;
  }
  if (buffer == nullptr) {
    length = fake::state().digestLength;
    return true;
  }
  // Compares everything hashed into this object, so a message handed over in several pieces is
  // recognized as well.
  const bool known = fake::answers(fake::KnownAnswer::sha256) &&
                     fake::state().hashInputs[hash] == published::kHashMessage;
  for (std::uint32_t i = 0; i < length && i < 32; ++i) {
    buffer[i] = known ? published::kHashDigest[i] : static_cast<std::uint8_t>(i);
  }
  return true;
}

bool destroyHash(HashHandle hash) {
  fake::state().hashInputs.erase(hash);
  return fake::proceed(Call::destroyHash, "destroyHash") && fake::release(hash);
}

bool importKey(ContextHandle, const std::uint8_t* blob, std::uint32_t blobLength, KeyHandle& key) {
  // Noted before the outcome is decided, so lastKeyBlob() also shows a blob whose import fails.
  fake::state().keyBlob.assign(blob, blob + blobLength);
  if (!fake::proceed(Call::importKey, "importKey(" + std::to_string(blobLength) + ")")) {
    return false;
  }
  key = fake::hand();
  fake::KeyObject object;
  if (!parseKeyBlob(blob, blobLength, object.key)) {
    object.key.fill(0xff);  // never the C.1 key
  }
  fake::state().keys[key] = object;
  return true;
}

// Only the IV influences later results; mode and padding are merely logged with their values. The
// IV is read as 16 bytes and kept even when the call is scripted to fail.
bool setKeyParam(KeyHandle key, KeyParam param, const std::uint8_t* data) {
  std::string entry;
  std::uint32_t word = 0;
  switch (param) {
    case KeyParam::iv:
      entry = "setKeyParam(iv)";
      fake::state().iv.assign(data, data + fake::kBlock);
      fake::state().keys[key].iv = fake::state().iv;
      break;
    case KeyParam::mode:
      std::memcpy(&word, data, sizeof word);
      entry = "setKeyParam(mode=" + std::to_string(word) + ")";
      break;
    case KeyParam::padding:
      std::memcpy(&word, data, sizeof word);
      entry = "setKeyParam(padding=" + std::to_string(word) + ")";
      break;
  }
  return fake::proceed(Call::setKeyParam, entry);
}

bool encrypt(KeyHandle key, bool, std::uint8_t* data, std::uint32_t& dataLength,
             std::uint32_t bufferLength) {
  fake::expectKind({fake::Session::encryption, fake::Session::cipherCheckEncryption}, "encrypts");
  if (!fake::proceed(Call::encrypt, "encrypt(" + std::to_string(dataLength) + "/" +
                                        std::to_string(bufferLength) + ")")) {
    return false;
  }
  if (!paddedFits(dataLength, bufferLength)) {
    return false;
  }
  const std::uint64_t padded = paddedLength(dataLength);
  // Each added byte holds the number of bytes added: 4 bytes padded to 16 get twelve bytes of
  // 0x0c.
  const auto pad = static_cast<std::uint8_t>(padded - dataLength);
  for (std::uint64_t i = dataLength; i < padded; ++i) {
    data[i] = pad;
  }
  const std::uint8_t* iv = fake::c1Iv(key);
  // Decided before the mask overwrites the plaintext.
  const bool known = iv != nullptr && fake::isC1Plaintext(data, iv);
  for (std::uint64_t i = 0; i < padded; ++i) {
    data[i] ^= fake::kMask;
  }
  // Only the first block is replaced. Later blocks stay masked, so decrypt() can still find the
  // padding there.
  if (known) {
    std::memcpy(data, fake::kCipherCiphertext.data(), fake::kBlock);
  }
  dataLength = static_cast<std::uint32_t>(padded);
  return true;
}

bool decrypt(KeyHandle key, bool, std::uint8_t* data, std::uint32_t& dataLength) {
  fake::expectKind({fake::Session::decryption, fake::Session::cipherCheckDecryption}, "decrypts");
  if (!fake::proceed(Call::decrypt, "decrypt(" + std::to_string(dataLength) + ")")) {
    return false;
  }
  // Rejecting length 0 here also keeps the read of the last byte below within the data.
  if (dataLength == 0 || dataLength % fake::kBlock != 0) {
    return false;
  }
  const std::uint8_t* iv = fake::c1Iv(key);
  const bool known =
      iv != nullptr && std::memcmp(data, fake::kCipherCiphertext.data(), fake::kBlock) == 0;
  for (std::uint32_t i = 0; i < dataLength; ++i) {
    data[i] ^= fake::kMask;
  }
  if (known) {
    for (std::uint32_t i = 0; i < fake::kBlock; ++i) {
      data[i] = static_cast<std::uint8_t>(fake::kCipherPlaintext[i] ^ iv[i]);
    }
  }
  // A final byte of 0xa9 unmasks to 0x0c, so the last 12 of 16 bytes must all be 0x0c and 4
  // remain. Since the length is at least 16 and the pad at most 16, the subtraction cannot wrap.
  const std::uint8_t pad = data[dataLength - 1];
  if (pad == 0 || pad > fake::kBlock) {
    return false;
  }
  for (std::uint32_t i = dataLength - pad; i < dataLength; ++i) {
    if (data[i] != pad) {
      return false;
    }
  }
  dataLength -= pad;
  const fake::State& s = fake::state();
  const fake::Session* session = fake::currentSession();
  // Runs after the padding is cut off, so the tamper sees the plaintext length; raising it from 4
  // to 5 exposes the first padding byte.
  if (s.tamper && (s.tamperAnySession || (session != nullptr && *session == s.tamperSession))) {
    s.tamper(data, dataLength);
  }
  return true;
}

bool destroyKey(KeyHandle key) {
  // The key's contents go even when the call is scripted to fail; only the handle then stays held.
  fake::state().keys.erase(key);
  return fake::proceed(Call::destroyKey, "destroyKey") && fake::release(key);
}

}  // namespace provider
