// The launcher's client record pointed at a fake service.
#ifndef TARN_TESTS_SUPPORT_SERVICE_CLIENT_HPP_
#define TARN_TESTS_SUPPORT_SERVICE_CLIENT_HPP_

#include "http/client.hpp"
#include "support/fake_service.hpp"
#include "service/service_client.hpp"

namespace tarn::test {

// Client options that trust the service's certificate (when it speaks TLS).
[[nodiscard]] http::ClientOptions client_options(const FakeService& service);

// Base address, signing key and an HTTP client for `service`, as start-up would build them.
[[nodiscard]] service::ServiceClient client_for(const FakeService& service);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_SERVICE_CLIENT_HPP_
