/* The self-test reduced to plain CryptoAPI calls, the Windows yardstick for
 * the whole program: SHA-256 of the pass phrase (argument 1), the key from
 * its even bytes, AES-128-CBC with PKCS#5 padding of 00 01 02 03 under the
 * IV 00 01 .. 0f and back, every step printed in hex. Like the program it
 * acquires a context for the hash and for each cipher call (retrying with a
 * new key set), imports the key from a plain-text blob and sets mode, IV
 * and padding every time. Exit status 0 when the bytes come back. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
/* windows.h first: wincrypt.h relies on its types. */
#include <wincrypt.h>

#include <stdio.h>
#include <string.h>

enum { kKeySize = 16, kBlockSize = 16 };

struct KeyBlob {
  BLOBHEADER header;
  DWORD keySize;
  BYTE key[kKeySize];
};

static void dump(const char* label, const BYTE* data, DWORD count) {
  (void)fputs(label, stdout);
  for (DWORD i = 0; i < count; ++i) {
    printf("%02x ", data[i]);
  }
  (void)putchar('\n');
}

static void copyBytes(BYTE* to, const BYTE* from, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    to[i] = from[i];
  }
}

static BOOL acquire(HCRYPTPROV* context) {
  return CryptAcquireContextA(context, NULL, MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, 0) ||
         CryptAcquireContextA(context, NULL, MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, CRYPT_NEWKEYSET);
}

static BOOL deriveKey(const char* passPhrase, BYTE* key) {
  HCRYPTPROV context = 0;
  HCRYPTHASH hash = 0;
  BYTE digest[32];
  DWORD length = 0;
  BOOL ok = acquire(&context) && CryptCreateHash(context, CALG_SHA_256, 0, 0, &hash) &&
            CryptHashData(hash, (const BYTE*)passPhrase, (DWORD)strlen(passPhrase), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, NULL, &length, 0) && length == sizeof digest &&
            CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
  if (hash != 0 && !CryptDestroyHash(hash)) {
    ok = FALSE;
  }
  if (context != 0 && !CryptReleaseContext(context, 0)) {
    ok = FALSE;
  }
  for (DWORD i = 0; ok && i < kKeySize; ++i) {
    key[i] = digest[(size_t)2 * i];
  }
  SecureZeroMemory(digest, sizeof digest);
  return ok;
}

/* Encrypts or decrypts data in place; returns the new length, or -1. */
static long runCipher(BOOL encrypt, const BYTE* key, BYTE* data, DWORD length, DWORD capacity) {
  HCRYPTPROV context = 0;
  HCRYPTKEY keyHandle = 0;
  struct KeyBlob blob;
  BYTE iv[kBlockSize];
  DWORD mode = CRYPT_MODE_CBC;
  DWORD padding = PKCS5_PADDING;
  blob.header.bType = PLAINTEXTKEYBLOB;
  blob.header.bVersion = CUR_BLOB_VERSION;
  blob.header.reserved = 0;
  blob.header.aiKeyAlg = CALG_AES_128;
  blob.keySize = kKeySize;
  copyBytes(blob.key, key, kKeySize);
  for (int i = 0; i < kBlockSize; ++i) {
    iv[i] = (BYTE)i;
  }
  BOOL ok = acquire(&context) &&
            CryptImportKey(context, (const BYTE*)&blob, sizeof blob, 0, 0, &keyHandle);
  SecureZeroMemory(&blob, sizeof blob);
  ok = ok && CryptSetKeyParam(keyHandle, KP_MODE, (const BYTE*)&mode, 0) &&
       CryptSetKeyParam(keyHandle, KP_IV, iv, 0) &&
       CryptSetKeyParam(keyHandle, KP_PADDING, (const BYTE*)&padding, 0) &&
       (encrypt ? CryptEncrypt(keyHandle, 0, TRUE, 0, data, &length, capacity)
                : CryptDecrypt(keyHandle, 0, TRUE, 0, data, &length));
  if (keyHandle != 0 && !CryptDestroyKey(keyHandle)) {
    ok = FALSE;
  }
  if (context != 0 && !CryptReleaseContext(context, 0)) {
    ok = FALSE;
  }
  return ok ? (long)length : -1;
}

int main(int argc, char** argv) {
  const char* passPhrase = argc > 1 ? argv[1] : "";
  const BYTE raw[] = {0x00, 0x01, 0x02, 0x03};
  BYTE key[kKeySize];
  BYTE cipherText[2 * kBlockSize];
  BYTE plainText[2 * kBlockSize];

  if (!deriveKey(passPhrase, key)) {
    return 1;
  }
  copyBytes(cipherText, raw, sizeof raw);
  long cryptLength = runCipher(TRUE, key, cipherText, sizeof raw, kBlockSize);
  if (cryptLength < 0) {
    return 1;
  }
  dump("Key         : ", key, kKeySize);
  dump("Raw data    : ", raw, sizeof raw);
  dump("Crypt data  : ", cipherText, (DWORD)cryptLength);
  copyBytes(plainText, cipherText, (DWORD)cryptLength);
  long rawLength = runCipher(FALSE, key, plainText, (DWORD)cryptLength, (DWORD)cryptLength);
  SecureZeroMemory(key, sizeof key);
  if (rawLength < 0) {
    return 1;
  }
  dump("Raw data    : ", plainText, (DWORD)rawLength);
  return rawLength == (long)sizeof raw && memcmp(plainText, raw, sizeof raw) == 0 ? 0 : 1;
}
