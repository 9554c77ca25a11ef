#include "support/test_certificate.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tarn::test {
namespace {

// Adapts an OpenSSL free function to unique_ptr, so that a throw from check frees whatever was
// already made.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const noexcept { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making the test certificate: ") + what);
}

void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  // The value is parsed as config text; a value that cannot be parsed gives null, reported with
  // the value itself.
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, value);
  // X509_add_ext stores a copy, so the extension is freed here.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

std::string pem(const std::function<int(BIO*)>& write) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(bio != nullptr && write(bio.get()) == 1, "PEM");
  char* data = nullptr;
  // The memory BIO's data has no terminating NUL, so the returned length bounds the string.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return {data, static_cast<std::size_t>(size)};
}

TestCertificate make(const std::string& subject_alt_name) {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  Certificate certificate(X509_new());
  check(certificate != nullptr, "certificate");
  X509* x = certificate.get();
  // Version numbers count from 0: 2 means X.509 v3.
  X509_set_version(x, 2);
  std::uint32_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // Shifting right by one keeps the serial within 31 bits, positive and within a 32-bit long:
  // 0xFFFFFFFF becomes 0x7FFFFFFF.
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(serial >> 1));
  // Valid from an hour before now until 604800 seconds (seven days) after.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
  X509_set_pubkey(x, key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  // Issuer equal to subject makes the certificate self-signed.
  X509_set_issuer_name(x, name);
  // Its own root: a client that trusts this file accepts exactly this server.
  add_extension(x, NID_basic_constraints, "critical,CA:TRUE");
  // Derives the key identifier from the public key, which the authority key identifier then refers
  // to.
  add_extension(x, NID_subject_key_identifier, "hash");
  // Names its key: OpenSSL takes a trusted certificate of the same name for the issuer otherwise,
  // and another test's root (every one is named 127.0.0.1) would fail the check.
  add_extension(x, NID_authority_key_identifier, "keyid:always");
  add_extension(x, NID_subject_alt_name, subject_alt_name.c_str());
  check(X509_sign(x, key.get(), EVP_sha256()) > 0, "signature");

  return TestCertificate{
      .certificate_pem = pem([&](BIO* bio) { return PEM_write_bio_X509(bio, x); }),
      .private_key_pem = pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
      }),
  };
}

}  // namespace

const TestCertificate& test_certificate() {
  // A function-local static is initialised once, on the first call, even with concurrent callers.
  static const TestCertificate certificate = make("IP:127.0.0.1");
  return certificate;
}

TestCertificate make_test_certificate(const std::string& subject_alt_name) {
  return make(subject_alt_name);
}

}  // namespace tarn::test
