/* The self-test reduced to plain OpenSSL EVP calls: SHA-256 of the pass
 * phrase (argument 1), the key from its even bytes, AES-128-CBC with PKCS#5
 * padding of 00 01 02 03 under the IV 00 01 .. 0f and back, every step
 * printed in hex. Exit status 0 when the bytes come back. */
#include <openssl/evp.h>

#include <stdio.h>
#include <string.h>

static void dump(const char* label, const unsigned char* data, int count) {
  (void)fputs(label, stdout);
  for (int i = 0; i < count; ++i) {
    printf("%02x ", data[i]);
  }
  (void)putchar('\n');
}

static int runCipher(int encrypt, const unsigned char* key, const unsigned char* iv,
                     const unsigned char* in, int length, unsigned char* out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int updated = 0;
  int finalised = 0;
  int ok = ctx != NULL && EVP_CipherInit_ex2(ctx, EVP_aes_128_cbc(), key, iv, encrypt, NULL) == 1 &&
           EVP_CipherUpdate(ctx, out, &updated, in, length) == 1 &&
           EVP_CipherFinal_ex(ctx, out + updated, &finalised) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? updated + finalised : -1;
}

int main(int argc, char** argv) {
  const char* passPhrase = argc > 1 ? argv[1] : "";
  const unsigned char raw[] = {0x00, 0x01, 0x02, 0x03};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  unsigned char key[16];
  unsigned char iv[16];
  unsigned char cipherText[32];
  unsigned char plainText[32];

  if (EVP_Digest(passPhrase, strlen(passPhrase), digest, &digestLength, EVP_sha256(), NULL) != 1 ||
      digestLength != 32) {
    return 1;
  }
  for (size_t i = 0; i < sizeof key; ++i) {
    key[i] = digest[2 * i];
    iv[i] = (unsigned char)i;
  }
  int cryptLength = runCipher(1, key, iv, raw, (int)sizeof raw, cipherText);
  if (cryptLength < 0) {
    return 1;
  }
  dump("Key         : ", key, 16);
  dump("Raw data    : ", raw, (int)sizeof raw);
  dump("Crypt data  : ", cipherText, cryptLength);
  int rawLength = runCipher(0, key, iv, cipherText, cryptLength, plainText);
  if (rawLength < 0) {
    return 1;
  }
  dump("Raw data    : ", plainText, rawLength);
  return rawLength == (int)sizeof raw && memcmp(plainText, raw, sizeof raw) == 0 ? 0 : 1;
}
