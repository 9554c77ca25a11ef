// The stand-in program: a game or a launcher that the code under test starts. Those are started
// without arguments, so what it does comes from the environment it inherits (stand_in.hpp).
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/environment.hpp"
#include "platform/executable.hpp"
#include "platform/path_text.hpp"

namespace {

namespace fs = std::filesystem;
using tarn::platform::environment_text;
using tarn::platform::path_from_utf8;
using tarn::platform::path_to_utf8;

// Writes the record through a temporary file and a rename, so that a reader sees it whole.
bool record_run(const fs::path& record, int arguments) {
  const auto program = tarn::platform::executable_path();
  const auto url = environment_text("TARN_LAUNCHER_URL");
  fs::path temporary = record;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "arguments " << arguments << "\ncwd " << path_to_utf8(fs::current_path()) << "\nprogram "
        << (program ? path_to_utf8(*program) : "unknown") << "\nurl " << (url ? *url : "unset") << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temporary, record, ec);
  return !ec;
}

// Waits for the file `quit`; false after a minute, so that a failed test leaves nothing running.
bool wait_for(const fs::path& quit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(quit)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int run(int arguments) {
  if (const auto record = environment_text("TARN_TEST_RAN_FILE")) {
    if (!record_run(path_from_utf8(*record), arguments)) return 97;
  }
  if (const auto quit = environment_text("TARN_TEST_QUIT_FILE")) {
    if (!wait_for(path_from_utf8(*quit))) return 98;
  }
  const auto code = environment_text("TARN_TEST_EXIT_CODE");
  return code ? static_cast<int>(static_cast<std::uint32_t>(std::stoul(*code))) : 0;
}

}  // namespace

int main(int argc, char** /*argv*/) {
  try {
    return run(argc - 1);
  } catch (const std::exception&) {
    return 99;
  }
}
