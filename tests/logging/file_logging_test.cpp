/*
 * Tests file logging end to end. init_logging_in starts a writer that appends formatted, filtered
 * records to a per-day file in the data folder's logs folder. It also prunes old log files by
 * creation time, rolls over at midnight UTC, and falls back to a given stream when no file can be
 * opened. ScriptedClock supplies the writer's times and can stall it on a chosen call, which lets
 * tests fill the queue or make releasing the guard give up. StreamFile captures fallback and
 * diagnostic output. TearDown calls install(nullptr, Filter{}) so that whatever a test installed
 * is replaced before the next one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logging/init.hpp"
#include "logging/log.hpp"
#include "logging/sink.hpp"
#include "platform/environment.hpp"
#include "platform/file_times.hpp"
#include "support/temp_dir.hpp"

namespace tarn::logging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using Lines = std::vector<std::string>;

// Midnight UTC of two consecutive days, with the file names the writer is expected to derive from
// each date.
constexpr auto kDay1 = sys_days{2024y / May / 1};
constexpr auto kDay2 = sys_days{2024y / May / 2};
constexpr const char* kDay1File = "launcher.2024-05-01.log";
constexpr const char* kDay2File = "launcher.2024-05-02.log";

// The writer's clock: hands out `times` one call after another (the first call is the set-up,
// then one per line written), then keeps the last. It can hold one call until released, which
// stalls the writer thread. Shared, as the writer may outlive a test's scope.
class ScriptedClock {
 public:
  // hold_call counts calls from zero, and call 0 is the set-up, so a value of 1 stalls the writer
  // on the first line it writes.
  explicit ScriptedClock(std::vector<system_clock::time_point> times,
                         std::optional<std::size_t> hold_call = {})
      : state_(std::make_shared<State>(std::move(times), hold_call)) {}

  Clock clock() const {
    // Copies the shared pointer into the lambda, so the state stays alive for as long as the
    // writer holds the clock, even after the ScriptedClock is gone.
    return [state = state_] {
      std::unique_lock lock(state->mutex);
      const std::size_t call = state->calls++;
      // The hold happens under the lock, and wait releases the mutex while it blocks, so
      // wait_until_holding and release can still take it.
      if (state->hold_call == call) {
        state->holding = true;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
      }
      // Past the end of the script the last time repeats; for example, with one time every call
      // returns it. times must not be empty, or size() - 1 wraps around.
      return state->times[std::min(call, state->times.size() - 1)];
    };
  }
  // Returns once the writer is stalled inside its clock call, so the test knows no more lines will
  // be taken until release().
  void wait_until_holding() const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->holding; });
  }
  void release() const {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    State(std::vector<system_clock::time_point> t, std::optional<std::size_t> h)
        : times(std::move(t)), hold_call(h) {}
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<system_clock::time_point> times;
    std::optional<std::size_t> hold_call;
    // Counts every call, the set-up one included; the count picks both the time returned and
    // whether to hold.
    std::size_t calls = 0;
    bool holding = false;
    bool released = false;
  };
  std::shared_ptr<State> state_;
};

// A temporary file standing in for a standard stream.
class StreamFile {
 public:
  // std::tmpfile opens an anonymous file in update mode that is deleted when closed, so it can be
  // written as a stream and read back.
  StreamFile() : file_(std::tmpfile()) {}
  ~StreamFile() { std::fclose(file_); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  std::FILE* get() const { return file_; }
  // Flushes first so that buffered writes are in the file, then reads from the start. The position
  // ends up at the end, so later writes still append.
  std::string text() const {
    std::fflush(file_);
    std::string out;
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
    return out;
  }

 private:
  std::FILE* file_;
};

Lines lines_of(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line without its time stamp (27 characters and a blank).
std::string untimed(const std::string& line) {
  // Shorter lines are kept whole. The character after the cut is a blank, which is why the
  // expected texts read " INFO" and " WARN".
  return line.size() > 28 ? line.substr(28) : line;
}

Lines untimed_lines_of(const std::string& text) {
  Lines lines;
  for (const std::string& line : lines_of(text)) lines.push_back(untimed(line));
  return lines;
}

Lines untimed_lines(const fs::path& file) {
  return untimed_lines_of(test::read_file(file));
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Creates `path` so that its creation time is later than `after` (file systems stamp coarsely).
system_clock::time_point create_after(const fs::path& path, system_clock::time_point after) {
  // Retries until the file's stamp lies past `after`, so successive calls give strictly increasing
  // creation times even where stamps are coarse.
  while (true) {
    test::write_file(path, "old\n");
    const auto created = platform::creation_time(path);
    if (created && *created > after) return *created;
    fs::remove(path);
    std::this_thread::sleep_for(1ms);
  }
}

// Whether the file system under `folder` keeps creation times apart from modification times.
bool keeps_creation_times(const fs::path& folder) {
  const fs::path probe = folder / "probe";
  test::write_file(probe, "");
  // Backdates the modification time by about 400 days. A file system that reported the
  // modification time as the creation time would then give a time long past, not one within the
  // last hour.
  fs::last_write_time(probe, fs::file_time_type::clock::now() - 24h * 400);
  const auto created = platform::creation_time(probe);
  fs::remove(probe);
  return created && *created > system_clock::now() - 1h;
}

LogSettings settings_with(const ScriptedClock& clock, std::FILE* diagnostics = stderr) {
  // Generous: a guard returns as soon as the writer has finished.
  return LogSettings{
      .clock = clock.clock(), .finish_wait = 60s, .fallback = stdout, .diagnostics = diagnostics};
}

class FileLogging : public testing::Test {
 protected:
  void TearDown() override { install(nullptr, Filter{}); }

  // Unsets TARN_LOG for every test, so the default filter applies: it admits info but not debug.
  test::ScopedEnv no_filter_{"TARN_LOG", nullptr};
  test::TempDir data_;
  fs::path logs_ = data_ / "logs";
};

TEST_F(FileLogging, WritesAdmittedRecordsToTheDaysFileInTheLineFormat) {
  // A single time serves every call, so set-up and both admitted lines fall on day 1.
  ScriptedClock clock({kDay1 + 10h});
  auto guard = init_logging_in(data_.path(), settings_with(clock));
  ASSERT_TRUE(guard.has_value());

  TARN_LOG_INFO("tarn_launcher", "tarn launcher starting", text("version", "0.1.0-0a1b2c3d"),
                display("base", "https://updates.tarn.example"));
  TARN_LOG_WARN("tarn_launcher::install", "removing failed", display("path", fs::path("C:\\tarn\\x")));
  // Debug is below the default info level, so only two lines reach the file.
  TARN_LOG_DEBUG("tarn_launcher::worker", "not admitted");
  guard.reset();

  const Lines lines = lines_of(test::read_file(logs_ / kDay1File));
  ASSERT_EQ(lines.size(), 2u);
  // The stamp is 4+1+2+1+2 for the date, 1 for T, 8 for the time, 1+6 for microseconds and 1 for
  // Z: 27 characters, the length untimed cuts off with its blank.
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z .*)");
  EXPECT_TRUE(std::regex_match(lines[0], stamp)) << lines[0];
  EXPECT_EQ(untimed(lines[0]),
            " INFO tarn_launcher: tarn launcher starting version=\"0.1.0-0a1b2c3d\" "
            "base=https://updates.tarn.example");
  EXPECT_EQ(untimed(lines[1]), " WARN tarn_launcher::install: removing failed path=C:\\tarn\\x");
  EXPECT_FALSE(enabled(Level::kError, "tarn_launcher")) << "released guard still takes records";
}

// An empty filter admits nothing, as "off" does. Windows keeps no empty values: there the empty
// one cannot be set, and only "off" is tried.
TEST_F(FileLogging, EmptyFilterWritesNothingButStillCreatesTheDaysFile) {
  for (const std::string value : {"", "off"}) {
    SCOPED_TRACE(value);
    test::ScopedEnv filter("TARN_LOG", value.c_str());
    if (platform::environment_text("TARN_LOG") != value) continue;
    fs::remove_all(logs_);
    ScriptedClock clock({kDay1});
    auto guard = init_logging_in(data_.path(), settings_with(clock));
    ASSERT_TRUE(guard.has_value());
    TARN_LOG_ERROR("tarn_launcher", "launcher failed", text("error", "x"));
    guard.reset();

    // The day's file is created at set-up even though the filter admits no record.
    ASSERT_TRUE(fs::is_regular_file(logs_ / kDay1File));
    EXPECT_EQ(test::read_file(logs_ / kDay1File), "");
  }
}

TEST_F(FileLogging, StartsOnTheSameDayAppendAndANewDayStartsANewFile) {
  // Each start is a separate run, and its guard is released when the lambda returns, which
  // finishes the file before the next run.
  const auto start = [&](system_clock::time_point now, const char* message) {
    ScriptedClock clock({now});
    auto guard = init_logging_in(data_.path(), settings_with(clock));
    ASSERT_TRUE(guard.has_value());
    TARN_LOG_INFO("tarn_launcher", "start", display("run", message));
  };
  start(kDay1 + 8h, "first");
  // One second before midnight still belongs to day 1, so the second run appends to the first
  // run's file.
  start(kDay1 + 23h + 59min + 59s, "second");
  start(kDay2 + 1s, "third");

  EXPECT_EQ(untimed_lines(logs_ / kDay1File),
            (Lines{" INFO tarn_launcher: start run=first", " INFO tarn_launcher: start run=second"}));
  EXPECT_EQ(untimed_lines(logs_ / kDay2File), (Lines{" INFO tarn_launcher: start run=third"}));
}

TEST_F(FileLogging, PrunesTheOldestByCreationTimeSoThatFiveRemain) {
  // Created in this order, which is not the order of their names; the user's own file counts.
  const std::vector<std::string> candidates{"launcher.2024-04-28.log", "launcher-notes.log",
                                            "launcher.2024-04-20.log", "launcher.2024-04-27.log",
                                            "launcher.2024-04-26.log", "launcher.2024-04-29.log"};
  auto last = system_clock::time_point{};
  // Each file is stamped after the previous one, so creation order is the order of the vector.
  for (const std::string& name : candidates) last = create_after(logs_ / name, last);
  // Modified in the opposite order, so that going by modification times would keep other files.
  if (keeps_creation_times(logs_)) {
    // candidates[i] is modified i hours ago, so the file created first is the newest by
    // modification time. This is done only where creation times are kept apart, since elsewhere it
    // would move the creation stamps too.
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
      fs::last_write_time(logs_ / candidates[static_cast<std::size_t>(i)],
                          fs::file_time_type::clock::now() - std::chrono::hours(i));
    }
  }
  // Not candidates: wrong name, a folder (a link too, where links can be made: POSIX).
  create_after(logs_ / "launcher.2024-01-01.txt", {});
  create_after(logs_ / "old.log", {});
  fs::create_directory(logs_ / "launcher.folder.log");

  ScriptedClock clock({kDay1});
  auto guard = init_logging_in(data_.path(), settings_with(clock));
  ASSERT_TRUE(guard.has_value());
  guard.reset();

  // Six candidates plus the new day's file make seven. Keeping five removes the two created first,
  // launcher.2024-04-28.log and launcher-notes.log, while the non-candidates stay.
  EXPECT_EQ(names_in(logs_), (std::set<std::string>{"launcher.2024-04-20.log", "launcher.2024-04-27.log",
                                                    "launcher.2024-04-26.log", "launcher.2024-04-29.log",
                                                    kDay1File, "launcher.2024-01-01.txt", "old.log",
                                                    "launcher.folder.log"}));
}

TEST_F(FileLogging, RollsOverAtMidnightUtcAfterPruning) {
  auto last = system_clock::time_point{};
  for (const char* name : {"launcher.2024-04-27.log", "launcher.2024-04-28.log", "launcher.2024-04-29.log",
                           "launcher.2024-04-30.log"}) {
    last = create_after(logs_ / name, last);
  }
  // Set-up, then one call per line.
  ScriptedClock clock({kDay1 + 23h, kDay1 + 23h + 59min + 59s + 999999us, kDay2, kDay2 + 1h});
  auto guard = init_logging_in(data_.path(), settings_with(clock));
  ASSERT_TRUE(guard.has_value());
  for (const char* message : {"late", "midnight", "morning"}) TARN_LOG_INFO("tarn_launcher::worker", message);
  guard.reset();

  EXPECT_EQ(untimed_lines(logs_ / kDay1File), (Lines{" INFO tarn_launcher::worker: late"}));
  EXPECT_EQ(untimed_lines(logs_ / kDay2File),
            (Lines{" INFO tarn_launcher::worker: midnight", " INFO tarn_launcher::worker: morning"}));
  // Start-up sees four old files plus day 1's, exactly five. At rollover day 2's file makes six,
  // so 04-27, created first, is removed.
  EXPECT_EQ(names_in(logs_), (std::set<std::string>{"launcher.2024-04-28.log", "launcher.2024-04-29.log",
                                                    "launcher.2024-04-30.log", kDay1File, kDay2File}));
}

TEST_F(FileLogging, NewDaysFileThatCannotBeOpenedLeavesLinesInThePreviousOne) {
  fs::create_directories(logs_ / kDay2File);  // a folder stands in the way
  StreamFile diagnostics;
  // Set-up and "before" fall on day 1, and "after" on day 2, whose file is blocked by the folder.
  ScriptedClock clock({kDay1 + 23h, kDay1 + 23h, kDay2 + 1s});
  auto guard = init_logging_in(data_.path(), settings_with(clock, diagnostics.get()));
  ASSERT_TRUE(guard.has_value());
  TARN_LOG_INFO("tarn_launcher", "before");
  TARN_LOG_INFO("tarn_launcher", "after");
  guard.reset();

  EXPECT_EQ(untimed_lines(logs_ / kDay1File),
            (Lines{" INFO tarn_launcher: before", " INFO tarn_launcher: after"}));
  // The failure to open the new day's file is reported on the diagnostics stream, naming that
  // file.
  EXPECT_NE(diagnostics.text().find(kDay2File), std::string::npos) << diagnostics.text();
}

TEST_F(FileLogging, FallsBackToStandardOutputWithoutAGuard) {
  struct Case {
    const char* name;
    std::function<std::optional<fs::path>(const fs::path&)> prepare;  // the data folder to pass
  };
  const std::vector<Case> cases{
      {"no data folder", [](const fs::path&) { return std::nullopt; }},
      {"logs is a file",
       [](const fs::path& data) {
         test::write_file(data / "logs", "");
         return data;
       }},
      {"the day's file is a folder",
       [](const fs::path& data) {
         fs::create_directories(data / "logs" / kDay1File);
         return data;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir data;
    const std::optional<fs::path> data_dir = c.prepare(data.path());
    StreamFile out;
    ScriptedClock clock({kDay1});
    LogSettings settings = settings_with(clock);
    settings.fallback = out.get();

    auto guard = init_logging_in(data_dir, std::move(settings));
    // Without a guard, records go to the fallback stream and are still filtered at the default
    // info level.
    EXPECT_FALSE(guard.has_value());
    TARN_LOG_INFO("tarn_launcher", "tarn launcher starting", text("version", "v"));
    TARN_LOG_DEBUG("tarn_launcher", "filtered as usual");
    // Installs no sink before `out` is destroyed at the end of the round, so nothing writes to a
    // closed stream.
    install(nullptr, Filter{});

    EXPECT_EQ(untimed_lines_of(out.text()),
              (Lines{" INFO tarn_launcher: tarn launcher starting version=\"v\""}));
    EXPECT_FALSE(fs::is_regular_file(data.path() / "logs" / kDay1File));
  }
}

TEST_F(FileLogging, FullQueueDropsTheNewestLinesWithoutBlocking) {
  // The writer takes the first line and then stalls on its clock.
  ScriptedClock clock({kDay1}, /*hold_call=*/1);
  auto guard = init_logging_in(data_.path(), settings_with(clock));
  ASSERT_TRUE(guard.has_value());
  TARN_LOG_INFO("tarn_launcher", "line", number("n", 0));
  clock.wait_until_holding();

  // Each call returns although nobody takes lines any more.
  const std::size_t made = kQueuedLinesMax + 100;
  for (std::size_t n = 1; n <= made; ++n) TARN_LOG_INFO("tarn_launcher", "line", number("n", n));
  clock.release();
  guard.reset();

  const Lines lines = untimed_lines(logs_ / kDay1File);
  ASSERT_EQ(lines.size(), kQueuedLinesMax + 1);
  EXPECT_EQ(lines.front(), " INFO tarn_launcher: line n=0");
  EXPECT_EQ(lines.back(), " INFO tarn_launcher: line n=" + std::to_string(kQueuedLinesMax));
}

TEST_F(FileLogging, ReleasingTheGuardGivesUpOnAStuckWriter) {
  ScriptedClock clock({kDay1}, /*hold_call=*/1);
  LogSettings settings = settings_with(clock);
  // A short wait, so releasing the guard gives up on the writer held in its clock.
  settings.finish_wait = 10ms;
  auto guard = init_logging_in(data_.path(), std::move(settings));
  ASSERT_TRUE(guard.has_value());
  TARN_LOG_INFO("tarn_launcher", "stuck");
  clock.wait_until_holding();

  guard.reset();  // returns although the writer cannot finish
  // The released guard no longer takes records, so this line never reaches the file.
  TARN_LOG_INFO("tarn_launcher", "after release");

  // Let the abandoned writer finish, so it does not outlive the folder.
  clock.release();
  while (test::read_file(logs_ / kDay1File).empty()) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(untimed_lines(logs_ / kDay1File), (Lines{" INFO tarn_launcher: stuck"}));
}

TEST_F(FileLogging, InitLoggingUsesTheLocalAppDataFolder) {
  {
    // The log folder is expected at tarn/logs under LOCALAPPDATA. The run may cross midnight, so
    // the file may be named for the time just before or just after the call.
    test::ScopedEnv local("LOCALAPPDATA", test::utf8_text(data_.path()).c_str());
    const auto before = system_clock::now();
    auto guard = init_logging();
    const auto after = system_clock::now();
    ASSERT_TRUE(guard.has_value());
    const auto names = names_in(data_ / "tarn" / "logs");
    EXPECT_TRUE(names == std::set{log_file_name(before)} || names == std::set{log_file_name(after)});
  }
  {
    // With none of these three variables set, no data folder is found and no guard is returned.
    test::ScopedEnv local("LOCALAPPDATA", nullptr);
    test::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    test::ScopedEnv home("HOME", nullptr);
    EXPECT_FALSE(init_logging().has_value());
  }
}

}  // namespace
}  // namespace tarn::logging
