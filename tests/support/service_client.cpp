/*
 * Builds the launcher's service client for a fake service, trusting the service's own certificate
 * file when it has one.
 */
#include "support/service_client.hpp"

#include <stdexcept>
#include <utility>

namespace tarn::test {

http::ClientOptions client_options(const FakeService& service) {
  http::ClientOptions options;
  // An empty certificate file path means plain HTTP, so the default trust is left alone.
  if (!service.certificate_file().empty()) options.ca_file = service.certificate_file();
  return options;
}

service::ServiceClient client_for(const FakeService& service) {
  auto client = http::Client::create(client_options(service));
  if (!client) throw std::runtime_error("cannot create the HTTP client: " + client.error().text);
  return service::ServiceClient{
      .base_url = service.url(), .public_key = service.public_key(), .http_client = std::move(*client)};
}

}  // namespace tarn::test
