// The encrypt-and-decrypt half of the self-test.
#pragma once

#include "cipher/aes_cipher.h"

// Encrypts the test vector 00 01 02 03 under `key`, decrypts it again and
// dumps both steps on standard output. Clears testOk when a step fails or
// the bytes do not come back unchanged; never sets it.
void runRoundTrip(const AesKey& key, StatusCode& status, bool& testOk);
