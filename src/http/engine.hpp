// Internal to the http module: the curl multi handle behind one client. It owns the connection
// cache (so connections outlive the requests that opened them) and keeps finished easy handles
// for reuse (so TLS sessions are resumed). Used from one thread at a time.
#ifndef TARN_HTTP_ENGINE_HPP_
#define TARN_HTTP_ENGINE_HPP_

#include <curl/curl.h>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include "http/error.hpp"

namespace tarn::http::detail {

class Transfer;

class Engine {
 public:
  [[nodiscard]] static std::expected<std::shared_ptr<Engine>, Error> create();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // An easy handle with default options, or nullptr when curl cannot make one.
  [[nodiscard]] CURL* take_handle();
  // Takes back a handle that is no longer attached.
  void give_back(CURL* handle) noexcept;

  [[nodiscard]] std::expected<void, Error> attach(Transfer& transfer);
  void detach(Transfer& transfer) noexcept;

  // Drives every attached transfer until `done` holds; transfers that end meanwhile are told.
  void run_until(const std::function<bool()>& done);

 private:
  explicit Engine(CURLM* multi) : multi_(multi) {}
  void collect_finished();
  void fail_all(CURLMcode code);

  CURLM* multi_;
  std::vector<Transfer*> attached_;
  std::vector<CURL*> idle_;
};

}  // namespace tarn::http::detail

#endif  // TARN_HTTP_ENGINE_HPP_
