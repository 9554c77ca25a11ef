#include "fetch/store_file.hpp"

#include <gtest/gtest.h>

#include "fetch/download.hpp"
#include "support/fake_service.hpp"
#include "support/service_client.hpp"
#include "support/temp_dir.hpp"

namespace tarn::fetch {
namespace {

using test::FakeService;
using test::Reply;

TEST(StoreFile, TimeOutGrowsWithTheSize) {
  const struct {
    std::uint64_t size;
    std::int64_t seconds;
  } cases[] = {{0, 120}, {49999, 120}, {50000, 121}, {1000000, 140}, {6000000, 240}};
  for (const auto& c : cases) EXPECT_EQ(store_file_timeout(c.size).count(), c.seconds) << c.size;
}

TEST(StoreFile, FetchedByDigestWithTheToken) {
  FakeService service;
  const auto entry = service.serve_file("data/a.pak", "store file content");
  service::ServiceClient client = test::client_for(service);
  test::TempDir dir;

  for (const char* token : {"tok-1", ""}) {
    auto response = get_store_file(client, entry, token);
    ASSERT_TRUE(response.has_value()) << response.error().display();
    // The body is left for the download.
    auto done = download_to_file(std::move(*response), dir / "store" / entry.sha256,
                                 dir / "store" / (entry.sha256 + ".part"), entry.size, entry.sha256, nullptr);
    ASSERT_TRUE(done.has_value()) << done.error().display();
    EXPECT_EQ(test::read_file(dir / "store" / entry.sha256), "store file content");
  }

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].target, "/api/v1/file/" + entry.sha256);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-1");
  // Still sent; a field value's trailing white space is not part of it on the receiving side.
  EXPECT_EQ(requests[1].header("authorization"), "Bearer");
}

TEST(StoreFile, FailuresAreServiceErrors) {
  FakeService service;
  service::ServiceClient client = test::client_for(service);
  const launcher_proto::FileEntry missing{.path = "a", .size = 1, .sha256 = std::string(64, 'c')};

  auto refused = get_store_file(client, missing, "tok");
  ASSERT_FALSE(refused.has_value());
  const auto* service_error = refused.error().service();
  ASSERT_NE(service_error, nullptr) << refused.error().debug();
  EXPECT_EQ(service_error->status, 404);

  auto unbuildable = get_store_file(client, missing, "tok\nx-injected: 1");
  ASSERT_FALSE(unbuildable.has_value());
  EXPECT_TRUE(std::holds_alternative<service::ServiceError::Unreachable>(unbuildable.error().kind));
  EXPECT_EQ(service.requests().size(), 1U);
}

}  // namespace
}  // namespace tarn::fetch
