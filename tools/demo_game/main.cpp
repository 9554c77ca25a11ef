// tarn-demo-game: the demo's game as a program, for systems that cannot run its shell script
// (Windows). The demo service serves it with a last line "tarn-demo-game VERSION SECONDS"
// appended to its bytes (Windows ignores what follows the image); the game reads that line from
// its own file, appends "tarn demo game VERSION played" to played.txt in its working folder, as
// the script does, and then plays for SECONDS seconds.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/executable.hpp"

namespace {

constexpr std::string_view kMark = "\ntarn-demo-game ";

struct Settings {
  std::string version;
  unsigned seconds = 0;
};

std::optional<Settings> read_settings(std::string_view bytes) {
  const std::size_t mark = bytes.rfind(kMark);
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view line = bytes.substr(mark + kMark.size());
  if (!line.ends_with('\n')) return std::nullopt;
  line.remove_suffix(1);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  Settings settings{.version = std::string(line.substr(0, space))};
  const std::string_view seconds = line.substr(space + 1);
  const auto [end, error] =
      std::from_chars(seconds.data(), seconds.data() + seconds.size(), settings.seconds);
  if (error != std::errc() || end != seconds.data() + seconds.size()) return std::nullopt;
  return settings;
}

}  // namespace

int main() {
  const auto self = tarn::platform::executable_path();
  if (!self) {
    std::fputs("tarn-demo-game: cannot find its own file\n", stderr);
    return 1;
  }
  std::ifstream in(*self, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::optional<Settings> settings = read_settings(bytes);
  if (!settings) {
    std::fputs("tarn-demo-game: no \"tarn-demo-game VERSION SECONDS\" line at the end of its file\n", stderr);
    return 2;
  }
  std::ofstream played("played.txt", std::ios::binary | std::ios::app);
  played << "tarn demo game " << settings->version << " played\n";
  if (!played.flush()) {
    std::fputs("tarn-demo-game: cannot write played.txt\n", stderr);
    return 1;
  }
  played.close();
  std::this_thread::sleep_for(std::chrono::seconds(settings->seconds));
  return 0;
}
