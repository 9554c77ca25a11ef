#include "support/stand_in.hpp"

#include <chrono>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/path_text.hpp"
#include "support/temp_dir.hpp"

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

// The value of the record's line "`name` value".
std::string field(const std::string& record, std::string_view name) {
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ' ')
      return line.substr(name.size() + 1);
  }
  return {};
}

}  // namespace

fs::path stand_in_program() {
  return platform::path_from_utf8(TARN_STAND_IN);
}

std::string stand_in_bytes() {
  return read_file(stand_in_program());
}

std::optional<StandInRun> wait_for_run(const fs::path& record) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  // On Windows the renaming process holds the record a moment longer, and an open fails meanwhile:
  // nothing read is not yet a record.
  while (text.empty()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    if (fs::exists(record)) text = read_file(record);
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string url = field(text, "url");
  return StandInRun{
      .arguments = std::stoi(field(text, "arguments")),
      .cwd = platform::path_from_utf8(field(text, "cwd")),
      .program = platform::path_from_utf8(field(text, "program")),
      .url = url == "unset" ? std::nullopt : std::optional(url),
  };
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace tarn::test
