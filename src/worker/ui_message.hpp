// What the worker and the event-stream thread tell the window.
#ifndef TARN_WORKER_UI_MESSAGE_HPP_
#define TARN_WORKER_UI_MESSAGE_HPP_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "proto/records.hpp"

namespace tarn::worker {

struct UiMessage {
  // True when a job begins, false when it has ended.
  struct Busy {
    bool busy = false;
    friend bool operator==(const Busy&, const Busy&) = default;
  };
  // A status line for the player.
  struct Status {
    std::string text;
    friend bool operator==(const Status&, const Status&) = default;
  };
  // An error for the player.
  struct Error {
    std::string text;
    friend bool operator==(const Error&, const Error&) = default;
  };
  // Bytes done of the labelled activity.
  struct Progress {
    std::string label;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    friend bool operator==(const Progress&, const Progress&) = default;
  };
  // A job has ended: the window clears its progress display.
  struct JobDone {
    friend bool operator==(const JobDone&, const JobDone&) = default;
  };
  // The result of a successful refresh.
  struct Refreshed {
    launcher_proto::BuildManifest manifest;
    std::optional<std::string> installed;  // the installed build id
    bool ready = false;                    // the installed build is the latest and complete
    friend bool operator==(const Refreshed&, const Refreshed&) = default;
  };
  // An installed build is not the latest complete one.
  struct NewVersion {
    bool available = false;
    friend bool operator==(const NewVersion&, const NewVersion&) = default;
  };
  // The service is (true) or is no longer (false) in maintenance.
  struct Maintenance {
    bool active = false;
    friend bool operator==(const Maintenance&, const Maintenance&) = default;
  };
  // A launcher release was announced.
  struct LauncherAvailable {
    std::string version;
    friend bool operator==(const LauncherAvailable&, const LauncherAvailable&) = default;
  };
  // The new launcher has started: the window closes.
  struct Close {
    friend bool operator==(const Close&, const Close&) = default;
  };

  std::variant<Busy, Status, Error, Progress, JobDone, Refreshed, NewVersion, Maintenance, LauncherAvailable,
               Close>
      kind;

  // The variant and its content, texts quoted: Busy(true), Status("Ready to play."),
  // Progress { label: "Verifying files", done: 10, total: 20 }, JobDone, Refreshed { build_id:
  // "b-2", version: "2.0", installed: Some("b-1"), ready: false }.
  [[nodiscard]] std::string debug() const;

  friend bool operator==(const UiMessage&, const UiMessage&) = default;
};

}  // namespace tarn::worker

#endif  // TARN_WORKER_UI_MESSAGE_HPP_
