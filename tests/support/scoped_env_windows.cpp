#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace tarn::test {
namespace {

// The wide forms, since the narrow ones speak the ANSI code page rather than UTF-8.
std::wstring wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// The CRT keeps no empty values: setting one removes the variable, as unsetting does.
void put(const std::string& name, const std::string& value) {
  _wputenv_s(wide(name).c_str(), wide(value).c_str());
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const wchar_t* old = _wgetenv(wide(name_).c_str())) old_ = utf8_text(old);
  put(name_, value != nullptr ? value : "");
}

ScopedEnv::~ScopedEnv() {
  put(name_, old_.value_or(""));
}

}  // namespace tarn::test
