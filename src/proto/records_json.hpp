// The JSON forms of the protocol records: their field lists for json::read, and the pretty form of
// a stored build manifest.
#ifndef TARN_PROTO_RECORDS_JSON_HPP_
#define TARN_PROTO_RECORDS_JSON_HPP_

#include <string>
#include <string_view>
#include <tuple>

#include "proto/json/read.hpp"
#include "proto/records.hpp"

namespace tarn::json {

template <>
struct Describe<launcher_proto::FileEntry> {
  using R = launcher_proto::FileEntry;
  static constexpr std::string_view name = "FileEntry";
  static constexpr auto fields =
      std::make_tuple(field("path", &R::path), field("size", &R::size), field("sha256", &R::sha256));
};

template <>
struct Describe<launcher_proto::BuildManifest> {
  using R = launcher_proto::BuildManifest;
  static constexpr std::string_view name = "BuildManifest";
  static constexpr auto fields =
      std::make_tuple(field("build_id", &R::build_id), field("version", &R::version),
                      field("channel", &R::channel), field("created", &R::created), field("notes", &R::notes),
                      field("exe", &R::exe), field("files", &R::files));
};

template <>
struct Describe<launcher_proto::LauncherManifest> {
  using R = launcher_proto::LauncherManifest;
  static constexpr std::string_view name = "LauncherManifest";
  static constexpr auto fields =
      std::make_tuple(field("version", &R::version), field("size", &R::size), field("sha256", &R::sha256));
};

template <>
struct Describe<launcher_proto::Signed> {
  using R = launcher_proto::Signed;
  static constexpr std::string_view name = "Signed";
  static constexpr auto fields =
      std::make_tuple(field("payload", &R::payload), field("signature", &R::signature));
};

template <>
struct Describe<launcher_proto::ApiError> {
  using R = launcher_proto::ApiError;
  static constexpr std::string_view name = "ApiError";
  static constexpr auto fields = std::make_tuple(field("code", &R::code), field("message", &R::message));
};

}  // namespace tarn::json

namespace tarn::launcher_proto {

// The stored manifest's text: one member per line, two spaces of indent per level, an empty file
// list as "[]", no line feed after the final "}".
[[nodiscard]] std::string write_pretty(const BuildManifest& manifest);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_RECORDS_JSON_HPP_
