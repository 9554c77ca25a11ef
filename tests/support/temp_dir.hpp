// A fresh temporary folder per test, removed with everything in it when the test ends.
#ifndef TARN_TESTS_SUPPORT_TEMP_DIR_HPP_
#define TARN_TESTS_SUPPORT_TEMP_DIR_HPP_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

// Writes `content` to `path`, creating parent folders.
void write_file(const std::filesystem::path& path, std::string_view content);
// The whole content of `path` ("" when it cannot be read).
[[nodiscard]] std::string read_file(const std::filesystem::path& path);

// A path as UTF-8 text in a std::string (which GoogleTest prints, unlike std::u8string), as
// environment values and the test child's reports carry it.
[[nodiscard]] std::string utf8_text(const std::filesystem::path& path);

// Sets an environment variable for the life of the object and restores the old state after.
// Names and values are UTF-8. Windows keeps no empty values: there "" unsets the variable.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value nullptr: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_TEMP_DIR_HPP_
