// tarn-demo-service: the launcher's service on 127.0.0.1 for trying the launcher out and for the
// end-to-end tests. See the README's demo section.
#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "demo_service/demo_service.hpp"
#include "support/signing_key.hpp"
#include "tarn/config.hpp"

namespace {

namespace fs = std::filesystem;

// Printed to stderr, with exit code 2, whenever parse rejects the command line.
constexpr std::string_view kUsage =
    "usage: tarn-demo-service --key PEM [--address-file FILE] [--launcher FILE]\n"
    "                         [--game-seconds N] [--game PROGRAM] [--large FILES SIZE]\n"
    "                         [--expect-public-key HEX]\n";

// Written only by on_signal and polled by main's loop every 100 ms. A volatile sig_atomic_t is the
// type a signal handler may assign.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void on_signal(int) {
  g_stop = 1;
}

struct Arguments {
  fs::path key;
  std::optional<fs::path> address_file;
  std::optional<fs::path> launcher;
  std::optional<fs::path> game;
  std::optional<std::string> expected_public_key;
  tarn::demo::DemoOptions options;
};

// Accepts only text that is wholly a number fitting in T. Empty text, trailing characters or an
// out-of-range value give nullopt; for example "12" gives 12 and "12s" gives nullopt.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Every option takes a value, and that value is consumed before the name is matched. So a name
// given as the last argument fails, as does any unknown name. --key is the only required option.
std::optional<Arguments> parse(int argc, char** argv) {
  Arguments arguments;
  arguments.options.launcher_version = std::string(tarn::config::kLauncherVersion);
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // Advances i past the value it returns, so the loop's own ++i then lands on the next name.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    std::optional<std::string_view> text = value();
    if (!text) return std::nullopt;
    if (name == "--key") {
      arguments.key = *text;
    } else if (name == "--address-file") {
      arguments.address_file = fs::path(*text);
    } else if (name == "--launcher") {
      arguments.launcher = fs::path(*text);
    } else if (name == "--expect-public-key") {
      arguments.expected_public_key = std::string(*text);
    } else if (name == "--game-seconds") {
      const auto seconds = number<unsigned>(*text);
      if (!seconds) return std::nullopt;
      arguments.options.game.seconds = *seconds;
    } else if (name == "--game") {
      arguments.game = fs::path(*text);
    } else if (name == "--large") {
      const auto files = number<std::size_t>(*text);
      // --large reads its second value here. and_then yields nullopt when that value is missing or
      // is not a number. A file count of 0 is rejected because 0 in DemoOptions means the sample
      // game; for example "--large 3 1024" serves three files of 1024 bytes each.
      const auto size = value().and_then(number<std::size_t>);
      if (!files || !size || *files == 0) return std::nullopt;
      arguments.options.large_files = *files;
      arguments.options.large_file_size = *size;
    } else {
      return std::nullopt;
    }
  }
  // Empty when --key was never given, or was given as an empty string.
  if (arguments.key.empty()) return std::nullopt;
  return arguments;
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Thrown errors reach main's catch, which prints them and exits with code 1.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// Written whole, so a script polling for the file never reads half an address.
void write_address(const fs::path& file, const std::string& url) {
  // ".tmp" is appended to the whole name, so "addr.txt" is first written as "addr.txt.tmp" and
  // then renamed over the target.
  const fs::path part = fs::path(file).concat(".tmp");
  {
    std::ofstream out(part, std::ios::trunc);
    out << url << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
  }
  fs::rename(part, file);
}

void say(const std::string& line) {
  // Flushed after each line so that a script reading the output through a pipe sees the line at
  // once.
  std::fputs(("tarn-demo-service: " + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parse(argc, argv);
  if (!arguments) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  try {
    tarn::test::SigningKey key = tarn::test::SigningKey::read_pem(arguments->key);
    // The key is compared before anything is served, so a mismatch exits with code 2 and nothing
    // starts.
    if (arguments->expected_public_key && *arguments->expected_public_key != key.public_key_hex()) {
      std::fputs(fmt::format("tarn-demo-service: the key in {} is not the launcher's ({} != {})\n",
                             arguments->key.string(), key.public_key_hex(), *arguments->expected_public_key)
                     .c_str(),
                 stderr);
      return 2;
    }
    tarn::demo::DemoOptions options = arguments->options;
    // Without --launcher, a short placeholder text is served as the launcher download.
    options.launcher_content = arguments->launcher ? read_whole(*arguments->launcher)
                                                   : std::string("the demo serves no launcher release\n");
    if (arguments->game) options.game.program = read_whole(*arguments->game);

    // Handlers are installed before the service starts, so a signal arriving during startup is not
    // lost but ends the loop below.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    tarn::demo::DemoService service(std::move(key), std::move(options), say);
    say("serving " + service.url());
    if (arguments->address_file) write_address(*arguments->address_file, service.url());
    while (g_stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    say("stopped");
    return 0;
  } catch (const std::exception& error) {
    std::fputs(fmt::format("tarn-demo-service: {}\n", error.what()).c_str(), stderr);
    return 1;
  }
}
