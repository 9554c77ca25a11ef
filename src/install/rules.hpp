// What may meet the disk: build ids, manifest paths and whole build manifests.
#ifndef TARN_INSTALL_RULES_HPP_
#define TARN_INSTALL_RULES_HPP_

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/install_error.hpp"
#include "platform/system.hpp"
#include "proto/records.hpp"

namespace tarn::install {

// 1 to 128 bytes of ASCII letters, digits, "+", "-", "." and "_", not beginning with ".". Such
// an id is a plain folder name everywhere: never "..", never a separator. Nothing is trimmed.
[[nodiscard]] bool valid_build_id(std::string_view id) noexcept;

// Exactly 64 lowercase hexadecimal digits, the form a content file is named by in the store.
[[nodiscard]] bool valid_digest(std::string_view digest) noexcept;

// A manifest's "/"-separated path as a relative path of the same parts, or none when it could
// point anywhere but below the folder it is joined to: empty, absolute, holding "\", ":" or NUL,
// or with a part that is empty, "." or "..".
[[nodiscard]] std::optional<std::filesystem::path> safe_relative_path(std::string_view path);

// Joins many manifest paths to one folder by the same rule, reusing one buffer, so walks over
// large manifests do not copy the folder's path for every entry.
class FolderJoin {
 public:
  explicit FolderJoin(const std::filesystem::path& folder);

  // The folder joined with the safe form of the manifest path `path`, or none when it is refused.
  [[nodiscard]] std::optional<std::filesystem::path> operator()(std::string_view path);

  // The same as UTF-8 text, without building a path object; nullptr when `path` is refused. The
  // text stays valid until the next join.
  [[nodiscard]] const std::u8string* text(std::string_view path);

 private:
  std::u8string text_;  // the folder's path and a separator, then the last path joined
  std::size_t base_ = 0;
};

// Whose file names a manifest's paths must fit. Windows also refuses the names it cannot hold and
// two paths that differ only in letter case.
enum class NameRules { kPosix, kWindows };
inline constexpr NameRules kSystemNameRules = platform::kWindows ? NameRules::kWindows : NameRules::kPosix;

// Checks a build manifest before anything of it is installed; the error is BadManifest with the
// first failure's text.
[[nodiscard]] std::expected<void, InstallError> validate_manifest(const launcher_proto::BuildManifest& manifest,
                                                                  NameRules rules = kSystemNameRules);

}  // namespace tarn::install

#endif  // TARN_INSTALL_RULES_HPP_
