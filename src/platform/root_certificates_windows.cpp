/*
 * Copies each X.509-encoded certificate in the current user's ROOT system store into a byte vector
 * of its own. It walks the store with the enumeration API and closes the store at the end.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include "platform/root_certificates.hpp"

namespace tarn::platform {

std::vector<std::vector<unsigned char>> system_root_certificates() {
  std::vector<std::vector<unsigned char>> certificates;
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return certificates;
  for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(store, nullptr); cert != nullptr;
       cert = CertEnumCertificatesInStore(store, cert)) {
    if ((cert->dwCertEncodingType & X509_ASN_ENCODING) == 0) continue;
    // The bytes are copied out because the next enumeration call frees this context.
    certificates.emplace_back(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
  }
  CertCloseStore(store, 0);
  return certificates;
}

}  // namespace tarn::platform
