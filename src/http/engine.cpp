#include "http/engine.hpp"

#include <algorithm>

#include "http/transfer.hpp"

namespace tarn::http::detail {
namespace {

// Handles kept for reuse; a client runs one or two transfers at a time.
constexpr std::size_t kIdleHandles = 4;
// Upper bound of one wait for socket activity; curl's own timers cut it shorter.
constexpr int kMaxWaitMs = 1000;

}  // namespace

std::expected<std::shared_ptr<Engine>, Error> Engine::create() {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return std::unexpected(Error{.text = "cannot create a curl multi handle"});
  return std::shared_ptr<Engine>(new Engine(multi));
}

Engine::~Engine() {
  for (CURL* handle : idle_) curl_easy_cleanup(handle);
  curl_multi_cleanup(multi_);
}

CURL* Engine::take_handle() {
  if (idle_.empty()) return curl_easy_init();
  CURL* handle = idle_.back();
  idle_.pop_back();
  return handle;
}

void Engine::give_back(CURL* handle) noexcept {
  if (handle == nullptr) return;
  if (idle_.size() < kIdleHandles) {
    // Clears every option (and so every pointer into the old transfer); keeps the TLS session.
    curl_easy_reset(handle);
    idle_.push_back(handle);
  } else {
    curl_easy_cleanup(handle);
  }
}

std::expected<void, Error> Engine::attach(Transfer& transfer) {
  const CURLMcode code = curl_multi_add_handle(multi_, transfer.handle());
  if (code != CURLM_OK) return std::unexpected(Error{.text = curl_multi_strerror(code)});
  attached_.push_back(&transfer);
  return {};
}

void Engine::detach(Transfer& transfer) noexcept {
  // Removing an unfinished transfer aborts it and closes its connection.
  curl_multi_remove_handle(multi_, transfer.handle());
  std::erase(attached_, &transfer);
}

void Engine::run_until(const std::function<bool()>& done) {
  while (!done()) {
    int running = 0;
    if (const CURLMcode code = curl_multi_perform(multi_, &running); code != CURLM_OK) {
      fail_all(code);
      return;
    }
    collect_finished();
    if (done()) return;
    if (const CURLMcode code = curl_multi_poll(multi_, nullptr, 0, kMaxWaitMs, nullptr); code != CURLM_OK) {
      fail_all(code);
      return;
    }
  }
}

void Engine::collect_finished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    char* owner = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
    if (owner != nullptr) reinterpret_cast<Transfer*>(owner)->finish(message->data.result);
  }
}

void Engine::fail_all(CURLMcode code) {
  for (Transfer* transfer : attached_) transfer->fail(Error{.text = curl_multi_strerror(code)});
}

}  // namespace tarn::http::detail
