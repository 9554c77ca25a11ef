// The worker's work items, sent by the window, the app creator and the event-stream thread.
#ifndef TARN_WORKER_JOB_HPP_
#define TARN_WORKER_JOB_HPP_

#include <string>
#include <variant>

namespace tarn::worker {

struct Job {
  // The launcher check, then a session and a refresh; first job of every run, and "Retry".
  struct Start {
    friend bool operator==(const Start&, const Start&) = default;
  };
  struct Refresh {
    friend bool operator==(const Refresh&, const Refresh&) = default;
  };
  // The event stream announced a build.
  struct BuildAnnounced {
    std::string build_id;
    friend bool operator==(const BuildAnnounced&, const BuildAnnounced&) = default;
  };
  struct Update {
    friend bool operator==(const Update&, const Update&) = default;
  };
  struct Repair {
    friend bool operator==(const Repair&, const Repair&) = default;
  };
  struct SelfUpdate {
    friend bool operator==(const SelfUpdate&, const SelfUpdate&) = default;
  };
  // The event stream refused the session token.
  struct RenewSession {
    friend bool operator==(const RenewSession&, const RenewSession&) = default;
  };

  std::variant<Start, Refresh, BuildAnnounced, Update, Repair, SelfUpdate, RenewSession> kind;

  // For the log: the variant's name, and for BuildAnnounced the id quoted in parentheses:
  // BuildAnnounced("b-1").
  [[nodiscard]] std::string debug() const;

  friend bool operator==(const Job&, const Job&) = default;
};

}  // namespace tarn::worker

#endif  // TARN_WORKER_JOB_HPP_
