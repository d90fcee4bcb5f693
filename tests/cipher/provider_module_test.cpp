// The Windows backend takes the provider's module from the system folder,
// never from the program's own, and holds it for the run. A decoy of the
// same name lies beside this test program.
#include "cipher/crypto_provider.h"
#include "cipher/provider_context.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t kModule[] = L"rsaenh.dll";

std::wstring lowered(std::wstring text) {
  for (wchar_t& c : text) {
    c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  }
  return text;
}

// The folder of a path, without the trailing separator.
std::wstring folderOf(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring modulePath(HMODULE module) {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
  return std::wstring(path.data(), length);
}

std::wstring systemFolder() {
  std::vector<wchar_t> path(MAX_PATH + 1);
  const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
  return std::wstring(path.data(), length);
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(ProviderModule, ComesFromTheSystemFolderAndStaysLoadedAfterEveryContextIsReleased) {
  const std::wstring decoy = folderOf(modulePath(nullptr)) + L"\\" + kModule;
  ASSERT_NE(GetFileAttributesW(decoy.c_str()), INVALID_FILE_ATTRIBUTES)
      << "no decoy at " << narrow(decoy);

  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    provider::ContextHandle context = 0;
    ASSERT_TRUE(acquireProviderContext(context));
    const HMODULE loaded = GetModuleHandleW(kModule);
    ASSERT_NE(loaded, nullptr);
    const std::wstring path = modulePath(loaded);
    EXPECT_EQ(lowered(folderOf(path)), lowered(systemFolder())) << narrow(path);
    EXPECT_NE(lowered(path), lowered(decoy));
    EXPECT_TRUE(provider::releaseContext(context));

    EXPECT_EQ(GetModuleHandleW(kModule), loaded) << "unloaded with the last context";
  }
}

}  // namespace
