#include "driver/self_test.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The CryptoAPI loads the provider's module when a context is acquired and
// unloads it with the last context released, so each of the run's six
// sessions (round trip and known-answer checks) would load it anew; under
// wine that was a fifth of the run. Held here, it is loaded once. Only
// from the system folder, never from the program's own; should that fail,
// the sessions load it themselves as before.
class ProviderModule {
 public:
  ProviderModule()
      : module_(LoadLibraryExW(L"rsaenh.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~ProviderModule() {
    if (module_ != nullptr) {
      FreeLibrary(module_);
    }
  }
  ProviderModule(const ProviderModule&) = delete;
  ProviderModule& operator=(const ProviderModule&) = delete;

 private:
  HMODULE module_;
};

}  // namespace
#endif

int main() {
#ifdef _WIN32
  const ProviderModule providerModule;
#endif
  return runSelfTest();
}
