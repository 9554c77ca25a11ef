// The program that the process tests start, so that one test body serves every system:
//   exit CODE              ends with CODE (up to 4294967295; POSIX keeps the low 8 bits)
//   wait GO DONE CODE      waits until the file GO exists, then writes the file DONE and ends
//                          with CODE
//   hold LOCK WAITING HELD GO
//                          takes the lock on the file LOCK: when another holder has it, writes
//                          the file WAITING and waits for it; then writes HELD, waits until GO
//                          exists and ends with 0, lock held to the end
//   report FILE NAMES ARG...
//                          writes FILE: its working folder, the variables named in the
//                          comma-separated NAMES, and each ARG, one per line
// Copied under another name (standing in for the file browser), it writes its arguments to the
// file that TARN_TEST_CHILD_RECORD names.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/file_lock.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

int exit_with(std::string_view code) {
  std::exit(static_cast<int>(static_cast<std::uint32_t>(std::stoul(std::string(code)))));
}

// Waits for the file `go`; false after a while, so a failed test leaves nothing running.
bool wait_for_file(const fs::path& go) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(go)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int wait_for(const fs::path& go, const fs::path& done, std::string_view code) {
  if (!wait_for_file(go)) return 99;
  std::ofstream(done, std::ios::binary) << "done\n";
  return exit_with(code);
}

int hold(const fs::path& lock, const fs::path& waiting, const fs::path& held, const fs::path& go) {
  using tarn::platform::FileLock;
  auto tried = FileLock::try_lock(lock);
  if (!tried) return 95;
  std::optional<FileLock> holding = std::move(*tried);
  if (!holding) {
    std::ofstream(waiting, std::ios::binary) << "waiting\n";
    auto waited = FileLock::lock(lock);
    if (!waited) return 94;
    holding = std::move(*waited);
  }
  std::ofstream(held, std::ios::binary) << "held\n";
  return wait_for_file(go) ? 0 : 99;
}

int report(const fs::path& file, std::string_view names, char** arguments, char** end) {
  std::ofstream out(file, std::ios::binary);
  out << "folder " << tarn::test::utf8_text(fs::current_path()) << '\n';
  while (!names.empty()) {
    const std::string name(names.substr(0, names.find(',')));
    names.remove_prefix(std::min(names.size(), name.size() + 1));
    const char* value = std::getenv(name.c_str());
    out << name << (value != nullptr ? "=" + std::string(value) : " unset") << '\n';
  }
  for (char** argument = arguments; argument != end; ++argument) out << "arg " << *argument << '\n';
  return out ? 0 : 98;
}

int record(int argc, char** argv) {
  const char* file = std::getenv("TARN_TEST_CHILD_RECORD");
  if (file == nullptr) return 97;
  std::ofstream out(file, std::ios::binary);
  for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  return out ? 0 : 98;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1 || fs::path(argv[0]).stem() != "tarn_platform_test_child") return record(argc, argv);
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "exit" && argc == 3) return exit_with(argv[2]);
  if (command == "wait" && argc == 5) return wait_for(argv[2], argv[3], argv[4]);
  if (command == "hold" && argc == 6) return hold(argv[2], argv[3], argv[4], argv[5]);
  if (command == "report" && argc >= 4) return report(argv[2], argv[3], argv + 4, argv + argc);
  return 96;
}
