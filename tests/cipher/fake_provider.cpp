#include "tests/cipher/fake_provider.h"

#include "cipher/crypto_provider.h"

#include <cstring>
#include <map>
#include <set>

namespace fake {
namespace {

// Block size for the padding and also the number of IV bytes that setKeyParam copies.
constexpr std::uint32_t kBlock = 16;
// XOR with a constant undoes itself, so encrypt and decrypt can apply the same mask.
constexpr std::uint8_t kMask = 0xa5;

struct State {
  std::vector<std::string> log;
  std::map<Call, int> counts;
  // Zero-based occurrence numbers that must fail, kept per call.
  std::map<Call, std::set<int>> failures;
  std::set<Call> alwaysFail;
  std::uint32_t digestLength = 32;
  std::function<void(std::uint8_t*, std::uint32_t&)> tamper;
  // Handles given out and not yet freed; whatever remains after a run is a leak or a free that was
  // scripted to fail.
  std::set<std::uintptr_t> held;
  std::uintptr_t nextHandle = 0x1000;
  std::vector<std::uint8_t> keyBlob;
  std::vector<std::uint8_t> iv;
  std::string hashed;
};

State& state() {
  static State instance;
  return instance;
}

// Logs the call and decides whether it fails.
bool proceed(Call call, const std::string& entry) {
  State& s = state();
  // Failed calls count too, so occurrence 1 is the second attempt whether or not the first
  // succeeded.
  const int n = s.counts[call]++;
  const bool fails = s.alwaysFail.count(call) != 0 || s.failures[call].count(n) != 0;
  s.log.push_back(fails ? entry + " -> fail" : entry);
  return !fails;
}

// Handles start at 0x1000 and are not reused before reset(), so a stale handle never matches a
// newer one.
std::uintptr_t hand() {
  const std::uintptr_t handle = state().nextHandle++;
  state().held.insert(handle);
  return handle;
}

// False for a handle that is not held, which makes a double free show up as a failed call.
bool release(std::uintptr_t handle) { return state().held.erase(handle) == 1; }

}  // namespace

void reset() { state() = State{}; }
void failCall(Call call, int occurrence) { state().failures[call].insert(occurrence); }
void failAlways(Call call) { state().alwaysFail.insert(call); }
void setDigestLength(std::uint32_t length) { state().digestLength = length; }
void setDecryptTamper(std::function<void(std::uint8_t*, std::uint32_t&)> tamper) {
  state().tamper = std::move(tamper);
}
const std::vector<std::string>& log() { return state().log; }
int heldHandles() { return static_cast<int>(state().held.size()); }
const std::vector<std::uint8_t>& lastKeyBlob() { return state().keyBlob; }
const std::vector<std::uint8_t>& lastIv() { return state().iv; }
const std::string& hashedBytes() { return state().hashed; }

}  // namespace fake

namespace provider {

using fake::Call;

bool acquireContext(ContextHandle& context, std::uint32_t flags) {
  if (!fake::proceed(Call::acquireContext, "acquireContext(" + std::to_string(flags) + ")")) {
    return false;
  }
  context = fake::hand();
  return true;
}

bool releaseContext(ContextHandle context) {
  // A scripted failure short-circuits before release(), so the handle stays in held.
  return fake::proceed(Call::releaseContext, "releaseContext") && fake::release(context);
}

bool createSha256Hash(ContextHandle, HashHandle& hash) {
  if (!fake::proceed(Call::createSha256Hash, "createSha256Hash")) {
    return false;
  }
  hash = fake::hand();
  return true;
}

bool hashData(HashHandle, const std::uint8_t* data, std::uint32_t length) {
  if (!fake::proceed(Call::hashData, "hashData(" + std::to_string(length) + ")")) {
    return false;
  }
  // Successive calls accumulate: "ab" then "c" leaves "abc". The handle is ignored, so bytes given
  // to different hash objects run together as well.
  fake::state().hashed.append(reinterpret_cast<const char*>(data), length);
  return true;
}

// The length query and the read share one counter: in a query-then-read sequence the query is
// occurrence 0 and the read is occurrence 1.
bool getHashValue(HashHandle, std::uint8_t* buffer, std::uint32_t& length) {
  const std::string entry =
      buffer == nullptr ? "getHashValue(length)" : "getHashValue(" + std::to_string(length) + ")";
  if (!fake::proceed(Call::getHashValue, entry)) {
    return false;
  }
  if (buffer == nullptr) {
    length = fake::state().digestLength;
    return true;
  }
  // Writes 00 01 02 and so on, stopping at 32 bytes even if a longer digest length was scripted;
  // length itself is left as passed.
  for (std::uint32_t i = 0; i < length && i < 32; ++i) {
    buffer[i] = static_cast<std::uint8_t>(i);
  }
  return true;
}

bool destroyHash(HashHandle hash) {
  return fake::proceed(Call::destroyHash, "destroyHash") && fake::release(hash);
}

bool importKey(ContextHandle, const std::uint8_t* blob, std::uint32_t blobLength, KeyHandle& key) {
  // Recorded before the script is consulted, so lastKeyBlob() also shows the blob of a failed
  // import.
  fake::state().keyBlob.assign(blob, blob + blobLength);
  if (!fake::proceed(Call::importKey, "importKey(" + std::to_string(blobLength) + ")")) {
    return false;
  }
  key = fake::hand();
  return true;
}

bool setKeyParam(KeyHandle, KeyParam param, const std::uint8_t* data) {
  std::string entry;
  std::uint32_t word = 0;
  switch (param) {
    case KeyParam::iv:
      entry = "setKeyParam(iv)";
      fake::state().iv.assign(data, data + fake::kBlock);
      break;
    case KeyParam::mode:
      // Copied rather than read through a cast pointer, because data need not be aligned for a
      // 32-bit read.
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

bool encrypt(KeyHandle, bool, std::uint8_t* data, std::uint32_t& dataLength,
             std::uint32_t bufferLength) {
  if (!fake::proceed(Call::encrypt, "encrypt(" + std::to_string(dataLength) + "/" +
                                        std::to_string(bufferLength) + ")")) {
    return false;
  }
  // Padding is added even to full blocks: 5 bytes become 16 with pad 11, and 16 become 32 with pad
  // 16. The 64-bit sum cannot wrap for lengths near the 32-bit limit.
  const std::uint64_t padded = (std::uint64_t{dataLength} / fake::kBlock + 1) * fake::kBlock;
  // Refused before any byte is changed; the log shows this call without "-> fail", since the
  // script did not cause it.
  if (padded > bufferLength) {
    return false;
  }
  const auto pad = static_cast<std::uint8_t>(padded - dataLength);
  for (std::uint64_t i = dataLength; i < padded; ++i) {
    data[i] = pad;
  }
  for (std::uint64_t i = 0; i < padded; ++i) {
    data[i] ^= fake::kMask;
  }
  dataLength = static_cast<std::uint32_t>(padded);
  return true;
}

bool decrypt(KeyHandle, bool, std::uint8_t* data, std::uint32_t& dataLength) {
  if (!fake::proceed(Call::decrypt, "decrypt(" + std::to_string(dataLength) + ")")) {
    return false;
  }
  if (dataLength == 0 || dataLength % fake::kBlock != 0) {
    return false;
  }
  // Unmasks in place, so the buffer has changed even when the padding check below refuses it.
  for (std::uint32_t i = 0; i < dataLength; ++i) {
    data[i] ^= fake::kMask;
  }
  const std::uint8_t pad = data[dataLength - 1];
  if (pad == 0 || pad > fake::kBlock) {
    return false;
  }
  // The length is a nonzero multiple of 16 and pad is at most 16, so the subtraction cannot go
  // below zero.
  for (std::uint32_t i = dataLength - pad; i < dataLength; ++i) {
    if (data[i] != pad) {
      return false;
    }
  }
  dataLength -= pad;
  // Runs after the padding is stripped, so a test can alter the plain text or its length as the
  // caller will see them. An empty std::function would throw if called.
  if (fake::state().tamper) {
    fake::state().tamper(data, dataLength);
  }
  return true;
}

bool destroyKey(KeyHandle key) {
  return fake::proceed(Call::destroyKey, "destroyKey") && fake::release(key);
}

}  // namespace provider
