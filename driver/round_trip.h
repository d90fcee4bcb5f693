// The encrypt-and-decrypt half of the self-test and its hex dump.
#pragma once

#include "cipher/aes_cipher.h"

#include <cstdint>

// Encrypts the test vector 00 01 02 03 under `key`, decrypts it again and
// dumps both steps on standard output. Clears testOk when a step fails or
// the bytes do not come back unchanged; never sets it.
void runRoundTrip(const AesKey& key, StatusCode& status, bool& testOk);

// One line on standard output: the label, then every byte as two lower-case
// hex digits followed by a blank.
void dumpBytes(const char* label, const std::uint8_t* data, std::uint32_t count);
