// The error of the install and repair steps.
#ifndef TARN_INSTALL_INSTALL_ERROR_HPP_
#define TARN_INSTALL_INSTALL_ERROR_HPP_

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace tarn::install {

struct InstallError {
  // "{what} {path}: {error}"; what is a fixed text such as "writing" or "renaming into".
  struct Io {
    std::string what;
    std::filesystem::path path;
    std::error_code error;
  };
  // "the manifest is not usable: {text}"
  struct BadManifest {
    std::string text;
  };
  // "{n} file(s) in the store are damaged"; the digests of the damaged store files.
  struct Damaged {
    std::vector<std::string> digests;
  };

  std::variant<Io, BadManifest, Damaged> kind;

  [[nodiscard]] std::string display() const;
};

}  // namespace tarn::install

#endif  // TARN_INSTALL_INSTALL_ERROR_HPP_
