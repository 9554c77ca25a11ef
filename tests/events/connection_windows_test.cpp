// Windows keeps its trusted roots in a system store that OpenSSL's default paths do not read: the
// event stream must trust that store, or no wss connection to the real service ever succeeds.
// Lean: the full windows.h brings in the old winsock.h, which Asio refuses to follow.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs; before OpenSSL, which undefines the names that clash.
#include <wincrypt.h>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "events/connection.hpp"
#include "events/stream_url.hpp"
#include "support/fake_service.hpp"
#include "support/test_certificate.hpp"

namespace tarn::events {
namespace {

using test::FakeService;
using test::WsScript;
using test::WsStep;

std::vector<unsigned char> der_of(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  std::vector<unsigned char> der;
  if (cert == nullptr) return der;
  der.resize(static_cast<std::size_t>(i2d_X509(cert, nullptr)));
  unsigned char* out = der.data();
  i2d_X509(cert, &out);
  X509_free(cert);
  return der;
}

// A certificate in the current user's ROOT store for the life of the object. Under Wine that
// store is the test prefix's alone; on Windows adding to it asks the user first, in a dialog.
class TrustedRoot {
 public:
  explicit TrustedRoot(const std::vector<unsigned char>& der) {
    store_ = CertOpenSystemStoreW(0, L"ROOT");
    if (store_ == nullptr) return;
    added_ = CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, &cert_) != FALSE;
    // Windows writes the registry at once; Wine only when the store is closed or committed, so
    // another opening of the store would not see the certificate yet.
    if (added_ && CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr) == FALSE) {
      commit_error_ = GetLastError();
    }
  }
  ~TrustedRoot() {
    if (added_) {
      CertDeleteCertificateFromStore(cert_);  // also frees the context
      CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
    if (store_ != nullptr) CertCloseStore(store_, 0);
  }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

  [[nodiscard]] bool added() const { return added_; }
  // The error of a failed commit, or 0.
  [[nodiscard]] DWORD commit_error() const { return commit_error_; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT cert_ = nullptr;
  bool added_ = false;
  DWORD commit_error_ = 0;
};

TEST(ConnectionOnWindows, TrustsTheSystemRootStore) {
  // A certificate of this test alone, so no earlier run's root can make the connection succeed.
  const test::TestCertificate certificate = test::make_test_certificate("IP:127.0.0.1");
  FakeService service(certificate);
  service.websocket().always(WsScript::accept({WsStep::text("hello")}));
  StopFlag stop;

  auto untrusted = Connection::open(stream_url(service.url(), "t"), stop, ConnectOptions{});
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_TRUE(untrusted.error().text.starts_with("TLS handshake: ")) << untrusted.error().text;

  const std::vector<unsigned char> der = der_of(certificate.certificate_pem);
  ASSERT_FALSE(der.empty());
  const TrustedRoot root(der);
  ASSERT_TRUE(root.added()) << "could not add the test root: error " << GetLastError();
  ASSERT_EQ(root.commit_error(), 0U) << "could not commit the test root";

  auto trusted = Connection::open(stream_url(service.url(), "t"), stop, ConnectOptions{});
  ASSERT_TRUE(trusted.has_value()) << trusted.error().text;
  EXPECT_EQ(service.websocket().requests().size(), 1U);
}

}  // namespace
}  // namespace tarn::events
