// The session token, shared by the worker (its only writer) and the event-stream thread.
#ifndef TARN_WORKER_SESSION_SLOT_HPP_
#define TARN_WORKER_SESSION_SLOT_HPP_

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tarn::service {

// A handle: copies share one slot. The lock is held only to copy or replace the token, never
// across a request.
class SessionSlot {
 public:
  // A new, empty slot.
  SessionSlot();

  // Puts `token` in place of whatever the slot held.
  void replace(std::string token);

 private:
  friend std::optional<std::string> session_token(const SessionSlot& slot);

  struct Shared {
    std::mutex mutex;
    std::optional<std::string> token;  // guarded by mutex
  };
  std::shared_ptr<Shared> shared_;
};

// A copy of the current token, or none while no session has opened. The copy does not follow
// later changes of the slot.
[[nodiscard]] std::optional<std::string> session_token(const SessionSlot& slot);

}  // namespace tarn::service

#endif  // TARN_WORKER_SESSION_SLOT_HPP_
