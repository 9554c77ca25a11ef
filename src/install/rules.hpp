// What may meet the disk: build ids, manifest paths and whole build manifests.
#ifndef TARN_INSTALL_RULES_HPP_
#define TARN_INSTALL_RULES_HPP_

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/install_error.hpp"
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

// The same rule for hot loops that join many paths to one folder: appends the parts of `path`,
// joined with the platform's separator, to the UTF-8 path text `native`. False when the rule
// refuses the path; `native` then holds part of it.
[[nodiscard]] bool append_safe_relative_path(std::u8string& native, std::string_view path);

// Checks a build manifest before anything of it is installed; the error is BadManifest with the
// first failure's text.
[[nodiscard]] std::expected<void, InstallError> validate_manifest(
    const launcher_proto::BuildManifest& manifest);

}  // namespace tarn::install

#endif  // TARN_INSTALL_RULES_HPP_
