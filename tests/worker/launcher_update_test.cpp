// The launcher's self-update, driven through Worker::handle and the job loop: a real download
// from the fake service, real files in the launcher folder and a real started program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "events/stop_flag.hpp"
#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "proto/records.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/marker.hpp"
#include "support/fake_service.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"
#include "worker/worker.hpp"
#include "worker_rig.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::FakeService;
using test::Reply;

constexpr std::string_view kNewVersion = "9.9.9-abcdef01";
constexpr std::string_view kDownloadLabel = "Downloading the launcher";
const std::string kExe(selfupdate::kLauncherExe);
const std::string kOld(selfupdate::kOldExe);
const std::string kPending(selfupdate::kUpdatePending);

std::string running_version() {
  return std::string(config::kLauncherVersion);
}

std::uint64_t seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// The files directly in `dir`: name -> content. Folders are left out.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = test::read_file(entry.path());
  }
  return files;
}

std::vector<std::string> field_of(const std::vector<logging::CapturedRecord>& records,
                                  std::string_view name) {
  std::vector<std::string> values;
  for (const auto& record : records) values.push_back(record.field(name).value_or("(none)"));
  return values;
}

// The messages between `first` and `last` are the download's progress, one per chunk, up to
// the whole release.
void expect_download_progress(std::vector<UiMessage>::const_iterator first,
                              std::vector<UiMessage>::const_iterator last, std::uint64_t size) {
  ASSERT_NE(first, last) << "no progress at all";
  std::uint64_t done = 0;
  for (auto it = first; it != last; ++it) {
    const auto* progress = std::get_if<UiMessage::Progress>(&it->kind);
    ASSERT_NE(progress, nullptr) << it->debug();
    EXPECT_EQ(progress->label, kDownloadLabel);
    EXPECT_EQ(progress->total, size);
    EXPECT_GT(progress->done, done);
    done = progress->done;
  }
  EXPECT_EQ(done, size);
}

// A worker with a launcher folder, wired to its own fake service, its sleeps recorded.
struct Scene {
  Scene() {
    fs::create_directories(dir);
    rig.worker.sleep = [sleeps = sleeps](milliseconds duration) { sleeps->push_back(duration); };
  }

  // A release that, once started, records its run in `ran` and exits: the stand-in program,
  // padded past its end so that its download comes in several chunks.
  launcher_proto::LauncherManifest serve_recording_launcher(std::string_view version = kNewVersion) {
    program = test::stand_in_bytes();
    program.append(std::size_t{3} << 20U, '\0');
    return service.serve_launcher(std::string(version), program);
  }

  // Whether the launcher installed in the launcher folder ran, within a generous wait.
  [[nodiscard]] bool installed_launcher_ran() const {
    const auto run = test::wait_for_run(ran);
    return run && test::same_file(run->program, dir / selfupdate::kLauncherExe);
  }

  // Sessions and the current build, for the session and refresh that follow the launcher check.
  void serve_game() {
    service.serve_sessions();
    service.serve_build_manifest(test::valid_manifest());
  }

  FakeService service;
  test::WorkerRig rig{service};
  fs::path dir = rig.data / "launcher";
  fs::path ran = rig.data / "ran";
  test::ScopedEnv record{"TARN_TEST_RAN_FILE", test::utf8_text(ran).c_str()};
  std::string program;  // the content of the release last served
  std::shared_ptr<std::vector<milliseconds>> sleeps = std::make_shared<std::vector<milliseconds>>();
};

const std::vector<std::string> kSessionAndRefresh = {"POST /api/v1/session -",
                                                     "GET /api/v1/build/current Bearer session-1"};

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Both jobs apply a new release alike: download, swap, marker, start, stop flag, Close. Start
// then opens no session.
TEST(LauncherUpdate, ANewReleaseIsInstalledAndStartedAndTheWindowCloses) {
  const struct {
    Job job;
    std::vector<UiMessage> before;  // the messages before the download's
  } cases[] = {
      {Job{Job::SelfUpdate{}}, {test::status("Updating the launcher to 9.9.9-abcdef01...")}},
      {Job{Job::Start{}},
       {test::status("Checking for launcher updates..."),
        test::status("Updating the launcher to 9.9.9-abcdef01...")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job.debug());
    Scene scene;
    scene.serve_game();
    const auto release = scene.serve_recording_launcher();
    test::write_file(scene.dir / selfupdate::kLauncherExe, "the running launcher");
    const events::StopFlag stop;
    scene.rig.worker.events_stop = stop;
    logging::Capture capture;
    const std::uint64_t before = seconds_now();

    scene.rig.worker.handle(c.job);

    const std::uint64_t after = seconds_now();
    const auto messages = scene.rig.drain();
    ASSERT_GT(messages.size(), c.before.size() + 1);
    EXPECT_EQ(std::vector<UiMessage>(messages.begin(), messages.begin() + std::ssize(c.before)), c.before);
    expect_download_progress(messages.begin() + std::ssize(c.before), messages.end() - 1, release.size);
    EXPECT_EQ(messages.back(), UiMessage{UiMessage::Close{}});

    EXPECT_EQ(test::request_lines(scene.service),
              (std::vector<std::string>{"GET /api/v1/launcher -", "GET /download/tarn-launcher.exe -"}));
    EXPECT_TRUE(scene.installed_launcher_ran());
    EXPECT_TRUE(stop.is_set());
    EXPECT_FALSE(scene.rig.worker.events_stop.has_value());
    EXPECT_TRUE(scene.rig.worker.handed_over);

    auto files = files_in(scene.dir);
    const auto marker = selfupdate::read_marker(scene.dir);
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->version, kNewVersion);
    EXPECT_EQ(marker->from_version, running_version());
    EXPECT_GE(marker->written, before);
    EXPECT_LE(marker->written, after);
    EXPECT_FALSE(marker->started);
    EXPECT_EQ(files[kPending], R"({"version":"9.9.9-abcdef01","from_version":")" + running_version() +
                                   R"(","written":)" + std::to_string(marker->written) +
                                   R"(,"started":false})");
    files.erase(kPending);
    EXPECT_EQ(files,
              (std::map<std::string, std::string>{{kExe, scene.program}, {kOld, "the running launcher"}}));

    // The running version is passed as a text value, the release's as a display text.
    EXPECT_EQ(field_of(capture.with_message("updating the launcher"), "from"),
              std::vector{"\"" + running_version() + "\""});
    EXPECT_EQ(field_of(capture.with_message("updating the launcher"), "to"),
              std::vector<std::string>{"9.9.9-abcdef01"});
    const auto started = capture.with_message("new launcher started");
    ASSERT_EQ(started.size(), 1U);
    EXPECT_NE(started[0].field("pid").value_or("0"), "0");
  }
}

// The running release is no update: Start goes on to the session without a word about the
// launcher, SelfUpdate says so.
TEST(LauncherUpdate, TheRunningVersionIsNotInstalledAgain) {
  {
    Scene scene;
    scene.serve_game();
    scene.serve_recording_launcher(running_version());
    logging::Capture capture;

    scene.rig.worker.handle(Job{Job::Start{}});

    EXPECT_EQ(test::request_lines(scene.service), joined({"GET /api/v1/launcher -"}, kSessionAndRefresh));
    for (const char* message :
         {"updating the launcher", "skipping the launcher version that failed to start before",
          "launcher update confirmed", "removed"})
      EXPECT_TRUE(capture.with_message(message).empty()) << message;
  }
  {
    Scene scene;
    scene.serve_recording_launcher(running_version());

    scene.rig.worker.handle(Job{Job::SelfUpdate{}});

    EXPECT_EQ(scene.rig.drain(), std::vector{test::status("The launcher is up to date.")});
    EXPECT_EQ(test::request_lines(scene.service), std::vector<std::string>{"GET /api/v1/launcher -"});
  }
}

// A release that failed to start before is skipped by Start, with a warning, but installed when
// the player asks for it.
TEST(LauncherUpdate, TheVersionThatFailedBeforeIsOnlyInstalledOnRequest) {
  {
    Scene scene;
    scene.serve_game();
    scene.serve_recording_launcher();
    test::write_file(scene.dir / selfupdate::kUpdateFailed, " 9.9.9-abcdef01\r\n");
    logging::Capture capture;

    scene.rig.worker.handle(Job{Job::Start{}});

    EXPECT_EQ(test::request_lines(scene.service), joined({"GET /api/v1/launcher -"}, kSessionAndRefresh));
    const auto skipped = capture.with_message("skipping the launcher version that failed to start before");
    ASSERT_EQ(skipped.size(), 1U);
    EXPECT_EQ(skipped[0].level, logging::Level::kWarn);
    EXPECT_EQ(skipped[0].target, "tarn_launcher::worker");
    EXPECT_EQ(skipped[0].field("version"), "9.9.9-abcdef01");
  }
  {
    Scene scene;
    scene.serve_recording_launcher();
    test::write_file(scene.dir / selfupdate::kUpdateFailed, "9.9.9-abcdef01");

    scene.rig.worker.handle(Job{Job::SelfUpdate{}});

    EXPECT_EQ(scene.rig.drain().back(), UiMessage{UiMessage::Close{}});
    EXPECT_TRUE(scene.installed_launcher_ran());
  }
}

// Without a data folder there is nowhere to put a launcher: nothing is fetched, shown or logged.
TEST(LauncherUpdate, WithoutALauncherFolderNothingHappens) {
  Scene scene;
  scene.serve_recording_launcher();
  scene.rig.worker.launcher_dir.reset();
  logging::Capture capture;

  scene.rig.worker.handle(Job{Job::SelfUpdate{}});

  EXPECT_TRUE(scene.rig.drain().empty());
  EXPECT_EQ(test::request_lines(scene.service), std::vector<std::string>{"GET /api/v1/launcher -"});
  for (const auto& record : capture.records()) {
    EXPECT_NE(record.target, "tarn_launcher::worker") << record.message;
    EXPECT_NE(record.target, "tarn_launcher::selfupdate") << record.message;
  }
}

// A refused or broken download leaves the installed launcher alone and no download behind.
TEST(LauncherUpdate, AFailedDownloadIsReportedAndChangesNothing) {
  const struct {
    const char* name;
    Reply (*reply)(const std::string& program);
    const char* shown;
    const char* logged;  // the start of the error record's text
  } cases[] = {
      {"not found", [](const std::string&) { return Reply::api_error(404, "not_found", "No such file"); },
       "The launcher update failed: The server refused the request: No such file",
       "server error 404 not_found: No such file"},
      {"one byte short", [](const std::string& program) { return Reply{.body = program.substr(1)}; },
       "The launcher update failed: The server sent an answer the launcher does not understand. Try again "
       "later.",
       "bad response: wrong size: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.serve_recording_launcher();
    scene.service.route("GET", "/download/tarn-launcher.exe", c.reply(scene.program));
    test::write_file(scene.dir / selfupdate::kLauncherExe, "the running launcher");
    logging::Capture capture;

    scene.rig.worker.handle(Job{Job::SelfUpdate{}});

    const auto messages = scene.rig.drain();
    ASSERT_GE(messages.size(), 2U);
    EXPECT_EQ(messages.front(), test::status("Updating the launcher to 9.9.9-abcdef01..."));
    EXPECT_EQ(messages.back(), test::error(c.shown));
    EXPECT_EQ(files_in(scene.dir), (std::map<std::string, std::string>{{kExe, "the running launcher"}}));
    const auto logged = capture.with_message("launcher download");
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0].level, logging::Level::kError);
    const std::string text = logged[0].field("error").value_or("");
    EXPECT_TRUE(text.starts_with(c.logged)) << text;
    EXPECT_FALSE(scene.rig.worker.handed_over);
  }
}

// The swap takes whatever it finds: no installed launcher (it runs from elsewhere), or a
// previous one left over from an earlier update.
TEST(LauncherUpdate, TheSwapKeepsOnlyTheLauncherThatWasRunning) {
  const struct {
    const char* name;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> kept;  // besides the release and the marker
  } cases[] = {
      {"nothing installed", {}, {}},
      {"a stale previous launcher",
       {{kExe, "the running launcher"}, {kOld, "an older launcher"}},
       {{kOld, "the running launcher"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.serve_recording_launcher();
    for (const auto& [name, content] : c.before) test::write_file(scene.dir / name, content);

    scene.rig.worker.handle(Job{Job::SelfUpdate{}});

    EXPECT_EQ(scene.rig.drain().back(), UiMessage{UiMessage::Close{}});
    auto files = files_in(scene.dir);
    EXPECT_EQ(files.erase(kPending), 1U);
    auto expected = c.kept;
    expected[kExe] = scene.program;
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(scene.installed_launcher_ran());
  }
}

// A link planted where the release downloads never receives its bytes: the launcher that is
// installed is a file of the launcher folder, and what the link led to stays as it was.
TEST(LauncherUpdate, ALinkPlantedAtThePartFileIsNeverWrittenThrough) {
  const struct {
    const char* name;
    void (*plant)(const fs::path& target, const fs::path& link);
  } cases[] = {
  // Windows lets only privileged users make symbolic links; a hard link leads outside as well.
#ifndef _WIN32
      {"symbolic link", [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }},
#endif
      {"hard link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.serve_recording_launcher();
    test::write_file(scene.dir / kExe, "the running launcher");
    test::TempDir elsewhere;
    test::write_file(elsewhere / "precious", "keep");
    c.plant(elsewhere / "precious", scene.dir / selfupdate::kDownloadPart);

    scene.rig.worker.handle(Job{Job::SelfUpdate{}});

    EXPECT_EQ(scene.rig.drain().back(), UiMessage{UiMessage::Close{}});
    EXPECT_TRUE(scene.installed_launcher_ran());
    EXPECT_EQ(test::read_file(elsewhere / "precious"), "keep");
    EXPECT_EQ(fs::hard_link_count(elsewhere / "precious"), 1U);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scene.dir / kExe)));
    EXPECT_EQ(test::read_file(scene.dir / kExe), scene.program);
    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.dir / selfupdate::kDownloadPart)));
  }
}

// A swap whose marker cannot be written is undone: no launcher is started without its marker.
TEST(LauncherUpdate, AMarkerThatCannotBeWrittenPutsTheRunningLauncherBack) {
  const struct {
    const char* name;
    std::optional<std::string> installed;
  } cases[] = {{"installed before", "the running launcher"}, {"nothing installed before", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.serve_recording_launcher();
    if (c.installed) test::write_file(scene.dir / selfupdate::kLauncherExe, *c.installed);
    // The temporary file of the marker's write cannot be created where a folder stands.
    const fs::path blocked = scene.dir / "update_pending.tmp";
    test::write_file(blocked / "inside", "x");
    const events::StopFlag stop;
    scene.rig.worker.events_stop = stop;
    logging::Capture capture;

    scene.rig.worker.handle(Job{Job::SelfUpdate{}});

    EXPECT_EQ(scene.rig.drain().back(), test::error("The launcher update could not be installed."));
    // Without an executable to go back to, the release stays; it is not started.
    EXPECT_EQ(files_in(scene.dir),
              (std::map<std::string, std::string>{{kExe, c.installed.value_or(scene.program)}}));
    const auto logged = capture.with_message("applying the launcher update");
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0].level, logging::Level::kError);
    const std::string text = logged[0].field("error").value_or("");
    EXPECT_TRUE(text.starts_with("writing " + blocked.string() + ": ")) << text;
    EXPECT_TRUE(capture.with_message("new launcher started").empty());
    EXPECT_FALSE(stop.is_set());
    EXPECT_FALSE(scene.rig.worker.handed_over);
  }
}

// A release that cannot be started is rolled back, and Start goes on with the session as if
// there had been no update.
TEST(LauncherUpdate, AReleaseThatCannotStartIsRolledBack) {
  Scene scene;
  scene.serve_game();
  scene.service.serve_launcher(std::string(kNewVersion), "not a program at all\n");
  test::write_file(scene.dir / selfupdate::kLauncherExe, "the running launcher");
  logging::Capture capture;

  scene.rig.worker.handle(Job{Job::Start{}});

  const auto messages = scene.rig.drain();
  const auto failed =
      std::ranges::find(messages, test::error("The new launcher could not be started; keeping this one."));
  ASSERT_NE(failed, messages.end());
  EXPECT_EQ(std::ranges::find(failed, messages.end(), test::status("Checking for game updates...")) - failed,
            1);
  EXPECT_EQ(files_in(scene.dir), (std::map<std::string, std::string>{{kExe, "the running launcher"}}));
  EXPECT_EQ(test::request_lines(scene.service),
            joined({"GET /api/v1/launcher -", "GET /download/tarn-launcher.exe -"}, kSessionAndRefresh));
  const auto logged = capture.with_message("starting the new launcher");
  ASSERT_EQ(logged.size(), 1U);
  EXPECT_EQ(logged[0].level, logging::Level::kError);
  EXPECT_FALSE(scene.rig.worker.handed_over);
  EXPECT_EQ(scene.rig.event_threads->size(), 1U);
}

// The first Start that hears from the service confirms a fresh update: what the update left is
// removed, the previous executable without a record of its own.
TEST(LauncherUpdate, AFreshUpdateIsConfirmedOnceTheServiceAnswers) {
  Scene scene;
  scene.serve_game();
  scene.serve_recording_launcher(running_version());
  for (const auto name : {selfupdate::kUpdatePending, selfupdate::kUpdateFailed, selfupdate::kFailedExe,
                          selfupdate::kOldExe, selfupdate::kLauncherExe})
    test::write_file(scene.dir / name, std::string(name));
  scene.rig.worker.just_updated = true;
  logging::Capture capture;

  scene.rig.worker.handle(Job{Job::Start{}});

  EXPECT_EQ(files_in(scene.dir), (std::map<std::string, std::string>{{kExe, kExe}}));
  EXPECT_FALSE(scene.rig.worker.just_updated);
  EXPECT_TRUE(scene.sleeps->empty());
  const auto removed = capture.with_message("removed");
  EXPECT_EQ(field_of(removed, "path"), (std::vector{(scene.dir / selfupdate::kUpdatePending).string(),
                                                    (scene.dir / selfupdate::kUpdateFailed).string(),
                                                    (scene.dir / selfupdate::kFailedExe).string()}));
  const auto confirmed = capture.with_message("launcher update confirmed");
  ASSERT_EQ(confirmed.size(), 1U);
  EXPECT_EQ(confirmed[0].level, logging::Level::kInfo);
  EXPECT_EQ(confirmed[0].target, "tarn_launcher::worker");
  EXPECT_EQ(confirmed[0].field("version"), "\"" + running_version() + "\"");
  EXPECT_EQ(test::request_lines(scene.service), joined({"GET /api/v1/launcher -"}, kSessionAndRefresh));
}

// Without the launcher manifest nothing is confirmed; a later Start will.
TEST(LauncherUpdate, NoConfirmationWithoutTheLauncherManifest) {
  Scene scene;
  scene.serve_game();
  scene.service.route("GET", test::kLauncherPath, Reply::api_error(503, "unavailable", "Later"));
  test::write_file(scene.dir / selfupdate::kUpdatePending, "marker");
  test::write_file(scene.dir / selfupdate::kOldExe, "previous");
  scene.rig.worker.just_updated = true;
  logging::Capture capture;

  scene.rig.worker.handle(Job{Job::Start{}});

  EXPECT_EQ(files_in(scene.dir),
            (std::map<std::string, std::string>{{kPending, "marker"}, {kOld, "previous"}}));
  EXPECT_TRUE(scene.rig.worker.just_updated);
  EXPECT_TRUE(capture.with_message("launcher update confirmed").empty());
}

// A previous launcher that keeps its executable locked gets ten attempts 300 ms apart and one
// warning; the confirmation goes on and the file waits for the next start's clean-up.
TEST(LauncherUpdate, ALockedPreviousLauncherIsLeftForTheNextStart) {
  Scene scene;
  scene.serve_game();
  scene.serve_recording_launcher(running_version());
  const fs::path old_exe = scene.dir / selfupdate::kOldExe;
  test::write_file(old_exe, "previous");
  const auto locked = test::Unremovable::make(old_exe);
  if (!locked) GTEST_SKIP() << "no way to make a file unremovable here";
  scene.rig.worker.just_updated = true;
  logging::Capture capture;

  scene.rig.worker.handle(Job{Job::Start{}});

  EXPECT_EQ(*scene.sleeps, std::vector<milliseconds>(10, milliseconds(300)));
  EXPECT_TRUE(fs::exists(old_exe));
  std::vector<std::string> sequence;
  for (const auto& record : capture.records()) {
    if (record.message == "old launcher still locked; removed on the next start") {
      EXPECT_EQ(record.level, logging::Level::kWarn);
      EXPECT_EQ(record.target, "tarn_launcher::selfupdate");
      EXPECT_EQ(record.field("path"), old_exe.string());
      sequence.push_back(record.message);
    } else if (record.message == "launcher update confirmed") {
      sequence.push_back(record.message);
    }
  }
  EXPECT_EQ(sequence, (std::vector<std::string>{"old launcher still locked; removed on the next start",
                                                "launcher update confirmed"}));
  EXPECT_FALSE(scene.rig.worker.just_updated);
}

// Once the new launcher runs, it owns the data folder: jobs still queued are dropped unseen by
// the window, and no second session or event thread is started.
TEST(LauncherUpdate, NoJobIsTakenAfterTheHandOver) {
  Scene scene;
  scene.serve_game();
  const auto release = scene.serve_recording_launcher();
  logging::Capture capture;
  auto [tx, rx] = channel<Job>();
  for (Job job : {Job{Job::SelfUpdate{}}, Job{Job::RenewSession{}}, Job{Job::Update{}}, Job{Job::Start{}}})
    ASSERT_TRUE(tx.send(std::move(job)));
  std::thread thread(run, std::move(rx), std::move(scene.rig.worker));
  { auto gone = std::move(tx); }
  thread.join();

  const auto messages = scene.rig.drain();
  ASSERT_GE(messages.size(), 6U);
  EXPECT_EQ(std::vector(messages.begin(), messages.begin() + 2),
            (std::vector{test::busy(true), test::status("Updating the launcher to 9.9.9-abcdef01...")}));
  expect_download_progress(messages.begin() + 2, messages.end() - 3, release.size);
  EXPECT_EQ(std::vector(messages.end() - 3, messages.end()),
            (std::vector{UiMessage{UiMessage::Close{}}, test::job_done(), test::busy(false)}));
  EXPECT_EQ(test::request_lines(scene.service),
            (std::vector<std::string>{"GET /api/v1/launcher -", "GET /download/tarn-launcher.exe -"}));
  EXPECT_TRUE(scene.rig.event_threads->empty());
  EXPECT_EQ(field_of(capture.with_message("job"), "cmd"), std::vector<std::string>{"SelfUpdate"});
  const auto dropped = capture.with_message("job dropped after hand-over");
  EXPECT_EQ(field_of(dropped, "cmd"), (std::vector<std::string>{"RenewSession", "Update", "Start"}));
  for (const auto& record : dropped) {
    EXPECT_EQ(record.level, logging::Level::kDebug);
    EXPECT_EQ(record.target, "tarn_launcher::worker");
  }
  EXPECT_TRUE(scene.installed_launcher_ran());
}

}  // namespace
}  // namespace tarn::worker
