// Opening the provider context that both the hash and the cipher need.
#pragma once

#include "cipher/crypto_provider.h"

// On a fresh key container the first attempt fails and the second creates
// the key set. Should the second fail as well, one more plain attempt
// follows: another process may have created the key set in between.
bool acquireProviderContext(provider::ContextHandle& context);
