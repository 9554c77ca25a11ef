// The names Windows cannot hold, and the paths it takes for one, so that a manifest that can never
// be installed there is refused before anything of it is fetched. Pure rules, the same on every
// system; only the Windows build applies them.
#ifndef TARN_INSTALL_WINDOWS_NAMES_HPP_
#define TARN_INSTALL_WINDOWS_NAMES_HPP_

#include <string>
#include <string_view>

namespace tarn::install {

// Whether Windows cannot hold `part`, one "/"-separated part of a manifest path (UTF-8), as a file
// or folder name: a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9; any letter case,
// with or without an extension), a name that ends in "." or " ", or one that holds < > " | ? * or
// U+0001 to U+001F.
[[nodiscard]] bool windows_refuses_name(std::string_view part);

// `path` (UTF-8) with every character replaced by its simple upper case, as Windows compares names
// ordinally ignoring case: two paths with the same key name the same file there. Covers ASCII,
// Latin-1, Latin Extended-A, Latin Extended Additional, Greek, Cyrillic and the full-width Latin
// letters; other characters and bytes that are not UTF-8 are kept.
[[nodiscard]] std::string windows_path_key(std::string_view path);

}  // namespace tarn::install

#endif  // TARN_INSTALL_WINDOWS_NAMES_HPP_
