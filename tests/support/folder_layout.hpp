// The top level of a folder as a value, for tests that lay files out and compare what is left.
#ifndef TARN_TESTS_SUPPORT_FOLDER_LAYOUT_HPP_
#define TARN_TESTS_SUPPORT_FOLDER_LAYOUT_HPP_

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tarn::test {

// File name -> content, or kFolder for a folder.
using Layout = std::map<std::string, std::string>;
// A folder holds one file, so that it can be neither removed as a file nor replaced by a rename.
inline constexpr std::string_view kFolder = "<folder>";

// Creates `dir` and the entries of `layout` in it.
void lay_out(const std::filesystem::path& dir, const Layout& layout);
// What `dir` holds at its top level.
[[nodiscard]] Layout layout_of(const std::filesystem::path& dir);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_FOLDER_LAYOUT_HPP_
