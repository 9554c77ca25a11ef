#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/unicode.hpp"
#include "support/temp_dir.hpp"

namespace tarn::test {
namespace {

// The wide forms, since the narrow ones speak the ANSI code page rather than UTF-8. A byte that
// starts no UTF-8 character becomes a lone surrogate, so a value that is not text on POSIX is not
// text here either.
std::wstring wide(const std::string& utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t length = platform::decode_utf8(utf8, i, cp);
    if (length == 0) {
      out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(utf8[i])));
      ++i;
      continue;
    }
    const std::u16string units = platform::utf8_to_utf16(std::string_view(utf8).substr(i, length));
    out.append(units.begin(), units.end());
    i += length;
  }
  return out;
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
