// A self-signed TLS certificate for 127.0.0.1, made once per test run; nothing is committed.
#ifndef TARN_TESTS_SUPPORT_TEST_CERTIFICATE_HPP_
#define TARN_TESTS_SUPPORT_TEST_CERTIFICATE_HPP_

#include <string>

namespace tarn::test {

struct TestCertificate {
  std::string certificate_pem;  // also the trust anchor a client needs
  std::string private_key_pem;
};

// The run's certificate; made on first use. Thread-safe.
[[nodiscard]] const TestCertificate& test_certificate();

// A new self-signed certificate for `subject_alt_name` ("IP:127.0.0.2", "DNS:other.test").
[[nodiscard]] TestCertificate make_test_certificate(const std::string& subject_alt_name);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_TEST_CERTIFICATE_HPP_
