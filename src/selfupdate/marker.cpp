/*
 * Reads and writes the two marker files of a self-update. A Describe specialisation lists Marker's
 * fields for the generic JSON reader so read_marker can parse update_pending, while to_json writes
 * the same fields by hand. Both readers load the whole file through read_text, which gives none on
 * a read error or non-UTF-8 text. failed_version then trims the plain-text version.
 */
#include "selfupdate/marker.hpp"

#include <array>
#include <charconv>
#include <fstream>
#include <string_view>
#include <tuple>
#include <utility>

#include "logging/log.hpp"
#include "proto/json/read.hpp"
#include "proto/json/write.hpp"
#include "proto/text.hpp"
#include "selfupdate/launcher_files.hpp"

template <>
struct tarn::json::Describe<tarn::selfupdate::Marker> {
  using Marker = tarn::selfupdate::Marker;
  static constexpr std::string_view name = "Marker";
  // These are the member names read_marker accepts; only started may be absent.
  static constexpr auto fields = std::make_tuple(                //
      tarn::json::field("version", &Marker::version),            //
      tarn::json::field("from_version", &Marker::from_version),  //
      tarn::json::field("written", &Marker::written),            //
      tarn::json::optional_field("started", &Marker::started));
};

namespace tarn::selfupdate {
namespace {

constexpr std::string_view kTarget = "tarn_launcher::selfupdate";

// The whole file as UTF-8 text; none when it cannot be read or is not UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  std::array<char, 4096> buffer;
  for (;;) {
    in.read(buffer.data(), buffer.size());
    // Appending before the stream is checked keeps the last partial block: a 5000-byte file gives
    // one full 4096-byte read, then 904 bytes with end-of-file set, and both are appended before
    // the loop stops.
    text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;  // a read error, such as a folder in place of the file
    if (!in) break;                     // the end of the file
  }
  if (!launcher_proto::valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::string Marker::to_json() const {
  std::string out = "{\"version\":";
  json::append_string(out, version);
  out += ",\"from_version\":";
  json::append_string(out, from_version);
  out += ",\"written\":";
  // Twenty characters hold any uint64, whose largest value, 18446744073709551615, has 20 digits,
  // so to_chars cannot run out of room.
  std::array<char, 20> digits;
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), written).ptr);
  out += started ? ",\"started\":true}" : ",\"started\":false}";
  return out;
}

std::optional<Marker> read_marker(const std::filesystem::path& launcher_dir) {
  const auto text = read_text(launcher_dir / kUpdatePending);
  if (!text) return std::nullopt;
  auto marker = json::read<Marker>(*text);
  if (!marker) {
    TARN_LOG_WARN(kTarget, "unreadable update marker", logging::display("error", marker.error().display()));
    return std::nullopt;
  }
  return std::move(*marker);
}

std::optional<std::string> failed_version(const std::filesystem::path& launcher_dir) {
  const auto text = read_text(launcher_dir / kUpdateFailed);
  if (!text) return std::nullopt;
  const std::string_view version = launcher_proto::trim_whitespace(*text);
  // A file holding only white space counts as no version.
  if (version.empty()) return std::nullopt;
  return std::string(version);
}

}  // namespace tarn::selfupdate
