// The download tests' fixture: a loopback service and a target with its part file in a temporary folder.
#ifndef TARN_TESTS_FETCH_DOWNLOAD_FIXTURE_HPP_
#define TARN_TESTS_FETCH_DOWNLOAD_FIXTURE_HPP_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fetch/download.hpp"
#include "http/client.hpp"
#include "support/fake_reply.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"

namespace tarn::fetch::test_support {

using namespace std::chrono_literals;
using test::FakeService;
using test::Reply;

class Download : public ::testing::Test {
 protected:
  // Serves `reply` and downloads it to target/part with the expected size and digest.
  std::expected<void, FetchError> download(const Reply& reply, std::uint64_t size, std::string_view sha256,
                                           std::chrono::milliseconds timeout = 30s) {
    service_.route("GET", "/file", reply);
    auto response = client_.send({.url = service_.url() + "/file", .timeout = timeout});
    EXPECT_TRUE(response.has_value()) << response.error().text;
    return download_to_file(std::move(*response), target_, part_, size, sha256,
                            [this](std::uint64_t n) { progress_.push_back(n); });
  }

  FakeService service_;
  http::Client client_ = std::move(*http::Client::create());
  test::TempDir dir_;
  std::filesystem::path target_ = dir_ / "files" / "target";
  std::filesystem::path part_ = dir_ / "files" / "target.part";
  std::vector<std::uint64_t> progress_;
};

}  // namespace tarn::fetch::test_support

#endif  // TARN_TESTS_FETCH_DOWNLOAD_FIXTURE_HPP_
