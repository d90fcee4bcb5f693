// Known-answer checks: the key derivation and the cipher against published
// answers, through the same cipher-layer calls, and so the same provider,
// key import, mode, IV and padding, as the round trip.
#pragma once

#include "cipher/aes_cipher.h"

// Derives the key of a message whose SHA-256 digest is published, and
// encrypts and decrypts a published AES-128 block. Prints nothing while the
// answers agree. Each check that fails, or cannot be completed, prints its
// line on standard error (after any line of the failed step) and clears
// testOk; never sets it.
void runKnownAnswerChecks(StatusCode& status, bool& testOk);
