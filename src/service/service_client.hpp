// What every service call needs: where the service is, the key it signs with, and the client.
#ifndef TARN_WORKER_SERVICE_CLIENT_HPP_
#define TARN_WORKER_SERVICE_CLIENT_HPP_

#include <string>

#include "http/client.hpp"

namespace tarn::service {

// Built once at start-up and owned by the worker thread; never changed after.
struct ServiceClient {
  std::string base_url;    // without a trailing "/"; request URLs are base_url + path
  std::string public_key;  // the service's Ed25519 signing key, 64 hex digits
  http::Client http_client;
};

}  // namespace tarn::service

#endif  // TARN_WORKER_SERVICE_CLIENT_HPP_
