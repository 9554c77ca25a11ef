/*
 * Writes the service's JSON records as compact text with fmt, with strings escaped through
 * json::quoted and numbers written bare, in the order the service uses.
 */
#include "support/service_json.hpp"

#include <fmt/format.h>

#include "proto/json/write.hpp"

namespace tarn::test {
namespace {

using json::quoted;

std::string to_json(const launcher_proto::FileEntry& entry) {
  // Doubled braces in the fmt pattern are the JSON object's literal braces.
  return fmt::format(R"({{"path":{},"size":{},"sha256":{}}})", quoted(entry.path), entry.size,
                     quoted(entry.sha256));
}

}  // namespace

std::string to_json(const launcher_proto::BuildManifest& manifest) {
  std::string files;
  for (const auto& entry : manifest.files) {
    // Commas go only between entries: no files gives "files":[] and two give "files":[a,b].
    if (!files.empty()) files += ',';
    files += to_json(entry);
  }
  return fmt::format(
      R"({{"build_id":{},"version":{},"channel":{},"created":{},"notes":{},"exe":{},"files":[{}]}})",
      quoted(manifest.build_id), quoted(manifest.version), quoted(manifest.channel), manifest.created,
      quoted(manifest.notes), quoted(manifest.exe), files);
}

std::string to_json(const launcher_proto::LauncherManifest& manifest) {
  return fmt::format(R"({{"version":{},"size":{},"sha256":{}}})", quoted(manifest.version), manifest.size,
                     quoted(manifest.sha256));
}

std::string envelope_json(std::string_view payload, std::string_view signature) {
  // The payload is embedded as a JSON string, so any JSON inside it arrives escaped.
  return fmt::format(R"({{"payload":{},"signature":{}}})", quoted(payload), quoted(signature));
}

std::string api_error_json(std::string_view code, std::string_view message) {
  return fmt::format(R"({{"code":{},"message":{}}})", quoted(code), quoted(message));
}

std::string session_json(std::string_view token, std::string_view channel, std::uint32_t expires_in_s) {
  return fmt::format(R"({{"token":{},"channel":{},"expires_in_s":{}}})", quoted(token), quoted(channel),
                     expires_in_s);
}

}  // namespace tarn::test
