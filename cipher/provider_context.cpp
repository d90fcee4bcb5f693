#include "cipher/provider_context.h"

#include "cipher/crypto_provider.h"

bool acquireProviderContext(provider::ContextHandle& context) {
  // When another process creates the default key container between the
  // first two attempts, the second fails because it now exists; the third
  // opens the container that process made.
  if (provider::acquireContext(context, provider::kAcquireDefault) ||
      provider::acquireContext(context, provider::kAcquireNewKeySet) ||
      provider::acquireContext(context, provider::kAcquireDefault)) {
    return true;
  }
  context = 0;  // a failed acquisition holds nothing to release
  return false;
}
