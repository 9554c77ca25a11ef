/*
 * Returns an empty list, so TLS code keeps to OpenSSL's default verify paths.
 */
#include "platform/root_certificates.hpp"

namespace tarn::platform {

std::vector<std::vector<unsigned char>> system_root_certificates() {
  return {};
}

}  // namespace tarn::platform
