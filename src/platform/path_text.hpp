// Paths to and from UTF-8 text. The C++ library's own conversions are no use for this on Windows:
// a path made from narrow text is read in the ANSI code page there, and string() and u8string()
// throw on a name that is not valid UTF-16.
#ifndef TARN_PLATFORM_PATH_TEXT_HPP_
#define TARN_PLATFORM_PATH_TEXT_HPP_

#include <filesystem>
#include <string>
#include <string_view>

namespace tarn::platform {

// `path` as UTF-8 text for messages, logs and the window. Never throws: what is not text (bytes
// that are not UTF-8 on POSIX, surrogates without their partner on Windows) becomes U+FFFD.
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

// The path that the UTF-8 text `utf8` names. On POSIX the bytes as they are; on Windows each byte
// that starts no UTF-8 character becomes U+FFFD (callers pass text they have checked).
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view utf8);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_PATH_TEXT_HPP_
