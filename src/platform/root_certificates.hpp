// The system's trusted root certificates, for TLS code that does not find them by itself.
#ifndef TARN_PLATFORM_ROOT_CERTIFICATES_HPP_
#define TARN_PLATFORM_ROOT_CERTIFICATES_HPP_

#include <vector>

namespace tarn::platform {

// On Windows the certificates of the ROOT store that the current user sees, each DER-encoded;
// OpenSSL's default verify paths read nothing there. Elsewhere none: OpenSSL's default paths are
// the system's store. A store that cannot be opened gives none. Any thread.
[[nodiscard]] std::vector<std::vector<unsigned char>> system_root_certificates();

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_ROOT_CERTIFICATES_HPP_
