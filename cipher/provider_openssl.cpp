// Provider backend over OpenSSL libcrypto 3 (EVP, default library context),
// so the self-test exercises whatever providers the system's OpenSSL
// configuration loads.
#include "cipher/crypto_provider.h"

#include "cipher/aes_cipher.h"
#include "cipher/key_blob.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace provider {
namespace {

constexpr std::uint32_t kBlockSize = 16;
constexpr std::uint32_t kDigestSize = 32;

// What a context stands for: its own references to the two algorithms.
struct Context {
  EVP_MD* sha256 = nullptr;
  EVP_CIPHER* aes128Cbc = nullptr;
};

// Fetching walks OpenSSL's method store under a lock and cost more than a
// whole 4-byte operation, so the algorithms are fetched once per process,
// on the first acquisition that can fetch them, and kept until exit. The
// lock makes the first fetch safe when threads acquire at once.
Context fetched;
std::mutex fetchLock;

void freeFetched() {
  EVP_CIPHER_free(fetched.aes128Cbc);
  EVP_MD_free(fetched.sha256);
  fetched = Context{};
}

bool fetchAlgorithms() {
  const std::lock_guard<std::mutex> hold(fetchLock);
  if (fetched.sha256 != nullptr) {
    return true;
  }
  Context fresh;
  fresh.sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  fresh.aes128Cbc = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  // The fetch has initialised OpenSSL, which registered its own clean-up
  // at exit; registered after it, ours runs before it.
  if (fresh.sha256 == nullptr || fresh.aes128Cbc == nullptr || std::atexit(freeFetched) != 0) {
    EVP_CIPHER_free(fresh.aes128Cbc);
    EVP_MD_free(fresh.sha256);
    return false;
  }
  fetched = fresh;
  return true;
}

struct Hash {
  EVP_MD_CTX* ctx = nullptr;
  unsigned char digest[kDigestSize] = {};
  bool finished = false;
};

// The key material and parameters; a cipher context (the key schedule) is
// made for each encrypt or decrypt call and freed within it.
struct Key {
  EVP_CIPHER* cipher = nullptr;
  unsigned char bytes[kAesKeySize] = {};
  unsigned char iv[kBlockSize] = {};
  std::uint32_t mode = kModeCbc;
  std::uint32_t padding = kPaddingPkcs5;
};

template <typename T>
T* from(std::uintptr_t handle) {
  return reinterpret_cast<T*>(handle);
}

template <typename T>
std::uintptr_t to(T* object) {
  return reinterpret_cast<std::uintptr_t>(object);
}

void freeContext(Context* context) {
  EVP_CIPHER_free(context->aes128Cbc);
  EVP_MD_free(context->sha256);
  delete context;
}

bool readWord(const std::uint8_t* data, std::uint32_t& value) {
  if (data == nullptr) {
    return false;
  }
  std::memcpy(&value, data, sizeof value);
  return true;
}

// EVP counts in int, so longer data goes through in pieces: whole blocks,
// far enough below INT_MAX that EVP's own output bound cannot overflow.
constexpr std::uint32_t kPiece = 1U << 30;

// Transforms `length` bytes in place, piece by piece. Every piece goes out
// where it came in: EVP accepts an output that is exactly its input and
// refuses one that partly overlaps it. That holds only while nothing is
// held back, so for decryption the caller keeps the padding check (which
// holds back the last block) out of these pieces. A trailing partial
// block (encryption only) stays in the context for the final step.
bool updateInPlace(EVP_CIPHER_CTX* ctx, std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& written) {
  written = 0;
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t piece = std::min(kPiece, length - done);
    std::uint8_t* at = data + done;
    int out = -1;
    // All but the last piece are whole blocks and come out whole, so the
    // next piece again starts where the output stands.
    if (EVP_CipherUpdate(ctx, at, &out, at, static_cast<int>(piece)) != 1 ||
        out != static_cast<int>(piece - piece % kBlockSize)) {
      return false;
    }
    done += piece;
    written += static_cast<std::uint32_t>(out);
  }
  return true;
}

// The whole message in place. Encryption pads on the way. Decryption runs
// all but the last block without padding, then the last block with it:
// EVP holds that block back until the final step, which tests and strips
// the padding, and the pieces before it stay in place.
bool runCipher(const Key& key, bool forEncryption, std::uint8_t* data, std::uint32_t& dataLength) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) {
    return false;
  }
  const std::uint32_t body = forEncryption ? dataLength : dataLength - kBlockSize;
  std::uint32_t updated = 0;
  int held = -1;
  int finalised = -1;
  // Padding is on after the set-up; a one-block decryption has no body.
  const bool bodyUnpadded = !forEncryption && body != 0;
  bool ok =
      EVP_CipherInit_ex2(ctx, key.cipher, key.bytes, key.iv, forEncryption ? 1 : 0, nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, bodyUnpadded ? 0 : 1) == 1 &&
      updateInPlace(ctx, data, body, updated);
  if (ok && !forEncryption) {
    std::uint8_t* last = data + body;
    ok = (!bodyUnpadded || EVP_CIPHER_CTX_set_padding(ctx, 1) == 1) &&
         EVP_CipherUpdate(ctx, last, &held, last, static_cast<int>(kBlockSize)) == 1 && held == 0;
  }
  ok = ok && EVP_CipherFinal_ex(ctx, data + updated, &finalised) == 1 && finalised >= 0;
  EVP_CIPHER_CTX_free(ctx);  // also clears the key schedule
  if (ok) {
    dataLength = updated + static_cast<std::uint32_t>(finalised);
  }
  return ok;
}

}  // namespace

bool acquireContext(ContextHandle& context, std::uint32_t flags) {
  if (flags != kAcquireDefault && flags != kAcquireNewKeySet) {
    return false;
  }
  if (!fetchAlgorithms()) {
    return false;
  }
  auto* created = new (std::nothrow) Context;
  if (created == nullptr) {
    return false;
  }
  if (EVP_MD_up_ref(fetched.sha256) == 1) {
    created->sha256 = fetched.sha256;
  }
  if (EVP_CIPHER_up_ref(fetched.aes128Cbc) == 1) {
    created->aes128Cbc = fetched.aes128Cbc;
  }
  if (created->sha256 == nullptr || created->aes128Cbc == nullptr) {
    freeContext(created);
    return false;
  }
  context = to(created);
  return true;
}

bool releaseContext(ContextHandle context) {
  if (context == 0) {
    return false;
  }
  freeContext(from<Context>(context));
  return true;
}

bool createSha256Hash(ContextHandle context, HashHandle& hash) {
  if (context == 0) {
    return false;
  }
  auto* created = new (std::nothrow) Hash;
  if (created == nullptr) {
    return false;
  }
  created->ctx = EVP_MD_CTX_new();
  if (created->ctx == nullptr ||
      EVP_DigestInit_ex2(created->ctx, from<Context>(context)->sha256, nullptr) != 1) {
    EVP_MD_CTX_free(created->ctx);
    delete created;
    return false;
  }
  hash = to(created);
  return true;
}

bool hashData(HashHandle hash, const std::uint8_t* data, std::uint32_t length) {
  Hash* state = from<Hash>(hash);
  if (state == nullptr || state->finished || (data == nullptr && length != 0)) {
    return false;
  }
  return EVP_DigestUpdate(state->ctx, data, length) == 1;
}

bool getHashValue(HashHandle hash, std::uint8_t* buffer, std::uint32_t& length) {
  Hash* state = from<Hash>(hash);
  if (state == nullptr) {
    return false;
  }
  if (buffer == nullptr) {
    length = kDigestSize;
    return true;
  }
  if (length < kDigestSize) {
    return false;
  }
  // The first read closes the hash; later reads give the same value.
  if (!state->finished) {
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(state->ctx, state->digest, &written) != 1 || written != kDigestSize) {
      return false;
    }
    state->finished = true;
  }
  std::memcpy(buffer, state->digest, kDigestSize);
  length = kDigestSize;
  return true;
}

bool destroyHash(HashHandle hash) {
  Hash* state = from<Hash>(hash);
  if (state == nullptr) {
    return false;
  }
  EVP_MD_CTX_free(state->ctx);
  OPENSSL_cleanse(state->digest, sizeof state->digest);
  delete state;
  return true;
}

bool importKey(ContextHandle context, const std::uint8_t* blob, std::uint32_t blobLength,
               KeyHandle& key) {
  AesKey material{};
  if (context == 0 || !parseKeyBlob(blob, blobLength, material)) {
    return false;
  }
  auto* created = new (std::nothrow) Key;
  EVP_CIPHER* cipher = from<Context>(context)->aes128Cbc;
  if (created == nullptr || EVP_CIPHER_up_ref(cipher) != 1) {
    delete created;
    OPENSSL_cleanse(material.data(), material.size());
    return false;
  }
  created->cipher = cipher;
  std::memcpy(created->bytes, material.data(), material.size());
  OPENSSL_cleanse(material.data(), material.size());
  key = to(created);
  return true;
}

bool setKeyParam(KeyHandle key, KeyParam param, const std::uint8_t* data) {
  Key* state = from<Key>(key);
  if (state == nullptr || data == nullptr) {
    return false;
  }
  std::uint32_t word = 0;
  switch (param) {
    case KeyParam::iv:
      std::memcpy(state->iv, data, kBlockSize);
      return true;
    case KeyParam::mode:
      // Only the chaining mode this program uses is offered.
      if (!readWord(data, word) || word != kModeCbc) {
        return false;
      }
      state->mode = word;
      return true;
    case KeyParam::padding:
      if (!readWord(data, word) || word != kPaddingPkcs5) {
        return false;
      }
      state->padding = word;
      return true;
  }
  return false;
}

bool encrypt(KeyHandle key, bool final, std::uint8_t* data, std::uint32_t& dataLength,
             std::uint32_t bufferLength) {
  const Key* state = from<Key>(key);
  // Only whole messages: every call is one complete chain.
  if (state == nullptr || !final || data == nullptr || dataLength > bufferLength) {
    return false;
  }
  if (!paddedFits(dataLength, bufferLength)) {
    return false;
  }
  return runCipher(*state, true, data, dataLength);
}

bool decrypt(KeyHandle key, bool final, std::uint8_t* data, std::uint32_t& dataLength) {
  const Key* state = from<Key>(key);
  if (state == nullptr || !final || data == nullptr || dataLength == 0 ||
      dataLength % kBlockSize != 0) {
    return false;
  }
  return runCipher(*state, false, data, dataLength);
}

bool destroyKey(KeyHandle key) {
  Key* state = from<Key>(key);
  if (state == nullptr) {
    return false;
  }
  EVP_CIPHER_free(state->cipher);
  OPENSSL_cleanse(state, sizeof *state);
  delete state;
  return true;
}

}  // namespace provider
