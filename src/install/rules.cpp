/*
 * Decides what a manifest may bring to disk: build ids that are plain folder names, 64-digit
 * lowercase digests, and "/"-separated paths that stay below the folder they are joined to.
 * append_safe_relative_path is the one path rule, and safe_relative_path, FolderJoin and
 * validate_manifest all go through it, so a path that validation accepts is also accepted when it
 * is joined later. validate_manifest checks the id, then the exe, then every entry in order, and
 * stops at the first failure. Under Windows rules it also applies the name rules and the
 * case-folded duplicate check of windows_names.
 */
#include "install/rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "install/windows_names.hpp"
#include "platform/path_text.hpp"
#include "proto/debug_quote.hpp"

namespace tarn::install {

namespace {

using launcher_proto::debug_quoted;

// Longer ids are refused outright, which bounds the folder name built from them.
constexpr std::size_t kMaxBuildIdLength = 128;
// A SHA-256 digest in hex: 32 bytes at two digits each.
constexpr std::size_t kDigestLength = 64;

bool is_ascii_alnum(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

InstallError bad_manifest(std::string text) {
  return InstallError{InstallError::BadManifest{std::move(text)}};
}

// Appends the parts of `path`, joined with the platform's separator, to the UTF-8 path text
// `native`; false when the safe-path rule refuses it (`native` then holds part of it). Whole parts
// are appended at once: walks join every path of a manifest this way.
bool append_safe_relative_path(std::u8string& native, std::string_view path) {
  // NUL would cut the path short where the system reads it. A plain loop: find_first_of makes a
  // call per character.
  if (std::ranges::any_of(path, [](char c) { return c == '\\' || c == ':' || c == '\0'; })) return false;
  // Each pass takes one part up to the next "/" or the end. For "a//b" the second part is empty
  // and refused, as are the empty first part of an absolute "/a" and the empty last part of "a/".
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    // The bytes are copied as they are, since manifest paths and `native` are both UTF-8 text.
    native.append(reinterpret_cast<const char8_t*>(part.data()), part.size());
    if (end == path.size()) return true;
    // Added only between parts, so no separator trails the result.
    native.push_back(static_cast<char8_t>(std::filesystem::path::preferred_separator));
    start = end + 1;
  }
}

// Whether Windows cannot hold some part of the manifest path `path`.
bool windows_refuses_path(std::string_view path) {
  // The `<=` lets a last part that ends at the path's end be checked. For "a/b" the parts are "a"
  // and "b", after which start is 4 and the loop ends.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (windows_refuses_name(path.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool valid_build_id(std::string_view id) noexcept {
  // Refusing a leading "." rules out "." and ".." and still allows dots inside, as in "1.2.3".
  if (id.empty() || id.size() > kMaxBuildIdLength || id.front() == '.') return false;
  return std::ranges::all_of(
      id, [](char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; });
}

bool valid_digest(std::string_view digest) noexcept {
  return digest.size() == kDigestLength &&
         std::ranges::all_of(digest, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::filesystem::path> safe_relative_path(std::string_view path) {
  std::u8string native;
  native.reserve(path.size());
  if (!append_safe_relative_path(native, path)) return std::nullopt;
  return std::filesystem::path(std::move(native));
}

FolderJoin::FolderJoin(const std::filesystem::path& folder) {
  const std::string text = platform::path_to_utf8(folder);
  text_.assign(text.begin(), text.end());
  constexpr auto kSeparator = static_cast<char8_t>(std::filesystem::path::preferred_separator);
  // An empty folder gets no separator, so joins to it stay relative.
  if (!text_.empty() && text_.back() != kSeparator) text_.push_back(kSeparator);
  // Every join cuts the buffer back to this point.
  base_ = text_.size();
}

std::optional<std::filesystem::path> FolderJoin::operator()(std::string_view path) {
  const std::u8string* joined = text(path);
  if (joined == nullptr) return std::nullopt;
  return std::filesystem::path(*joined);
}

const std::u8string* FolderJoin::text(std::string_view path) {
  // Drops the previous join, so the pointer handed out last time now sees the new text.
  text_.resize(base_);
  if (!append_safe_relative_path(text_, path)) return nullptr;
  return &text_;
}

std::expected<void, InstallError> validate_manifest(const launcher_proto::BuildManifest& manifest,
                                                   NameRules rules) {
  if (!valid_build_id(manifest.build_id)) {
    return std::unexpected(bad_manifest(fmt::format("build id {}", debug_quoted(manifest.build_id))));
  }
  if (!safe_relative_path(manifest.exe)) {
    return std::unexpected(bad_manifest(fmt::format("exe {}", debug_quoted(manifest.exe))));
  }
  // Compared byte for byte, so the exe must be written exactly as one of the entry paths.
  if (std::ranges::none_of(manifest.files, [&](const auto& entry) { return entry.path == manifest.exe; })) {
    return std::unexpected(
        bad_manifest(fmt::format("exe {} is not one of the files", debug_quoted(manifest.exe))));
  }

  const bool windows = rules == NameRules::kWindows;
  // These are views into the manifest's own path strings, which outlive the loop. Windows keys are
  // new strings and must be owned.
  std::unordered_set<std::string_view> seen;
  seen.reserve(manifest.files.size());
  std::unordered_set<std::string> seen_on_windows;  // by the key that Windows compares names by
  if (windows) seen_on_windows.reserve(manifest.files.size());
  // Receives the joined text only so the path rule can run, and its content is never used.
  // Clearing it keeps its capacity across entries.
  std::u8string scratch;
  for (const launcher_proto::FileEntry& entry : manifest.files) {
    scratch.clear();
    if (!append_safe_relative_path(scratch, entry.path) || (windows && windows_refuses_path(entry.path))) {
      return std::unexpected(bad_manifest(fmt::format("path {}", debug_quoted(entry.path))));
    }
    if (!valid_digest(entry.sha256)) {
      return std::unexpected(
          bad_manifest(fmt::format("hash {} of {}", debug_quoted(entry.sha256), entry.path)));
    }
    // insert reports false for a path already seen. Under Windows rules "a.txt" and "A.TXT" share
    // the key "A.TXT" and count as duplicates.
    if (!seen.insert(entry.path).second ||
        (windows && !seen_on_windows.insert(windows_path_key(entry.path)).second)) {
      return std::unexpected(bad_manifest(fmt::format("duplicate path {}", entry.path)));
    }
  }
  return {};
}

}  // namespace tarn::install
