/*
 * Tests fetching signed documents: the build manifest, sent with a bearer token, and the launcher
 * manifest, sent without one. Each arrives as an envelope with a payload string and a hex
 * signature checked against the client's public key. The fixture serves envelopes from a
 * FakeService whose key signs the payloads, and the client is built to trust that service. The
 * tests fix what is signed: the exact payload text after JSON unescaping. They also fix the order
 * of the checks: status, envelope, key, signature, payload. A failure to reach the service is
 * reported before anything is verified, and compressed answers are decoded before their size bound
 * is applied.
 */
#include "service/signed_fetch.hpp"

#include <gtest/gtest.h>

#include <string>

#include "proto/json/write.hpp"
#include "proto/records_json.hpp"
#include "support/fake_reply.hpp"
#include "support/fake_service.hpp"
#include "support/service_client.hpp"
#include "support/service_json.hpp"

namespace tarn::service {
namespace {

using namespace std::chrono_literals;
using launcher_proto::BuildManifest;
using launcher_proto::LauncherManifest;
using test::FakeService;
using test::Reply;

constexpr const char* kBuildPath = "/api/v1/build/current";

// A manifest with one file; the tests compare fetched results with a fresh copy of it.
BuildManifest sample_manifest() {
  return BuildManifest{.build_id = "b-100",
                       .version = "1.0.0",
                       .channel = "live",
                       .created = 1700000000,
                       .notes = "First build",
                       .exe = "bin/game.exe",
                       .files = {{.path = "bin/game.exe", .size = 3, .sha256 = std::string(64, 'a')}}};
}

std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class SignedFetch : public ::testing::Test {
 protected:
  // Serves the build manifest route with `payload` and `signature` as they are.
  void serve_envelope(std::string_view payload, std::string_view signature) {
    service_.route("GET", kBuildPath, Reply::json(200, test::envelope_json(payload, signature)));
  }

  FakeService service_;
  ServiceClient client_ = test::client_for(service_);
};

// Fetches both documents in one order, so the recorded requests can be checked by index.
TEST_F(SignedFetch, BothDocumentsArriveVerified) {
  const BuildManifest manifest = sample_manifest();
  const LauncherManifest launcher{.version = "0.2.0-abcdef12", .size = 10, .sha256 = std::string(64, 'b')};
  service_.serve_build_manifest(manifest);
  service_.serve_launcher_manifest(launcher);

  auto build = fetch_build_manifest(client_, "tok-1");
  ASSERT_TRUE(build.has_value()) << build.error().display();
  EXPECT_EQ(*build, manifest);
  auto release = fetch_launcher_manifest(client_);
  ASSERT_TRUE(release.has_value()) << release.error().display();
  EXPECT_EQ(*release, launcher);

  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].target, kBuildPath);
  // Only the build manifest carries the session token, as a bearer authorization header.
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(requests[1].target, "/api/v1/launcher");
  EXPECT_EQ(requests[1].header("authorization"), std::nullopt);
}

TEST_F(SignedFetch, TheSignatureCoversTheExactText) {
  const std::string payload = test::to_json(sample_manifest());
  // Signs the canonical JSON of the sample manifest; the rows below alter the payload or the
  // signature but not both.
  const std::string signature = service_.key().sign_hex(payload);
  std::string spaced = payload;
  // A space after the opening brace is still the same JSON value but different text, so the
  // signature must no longer match.
  spaced.insert(1, " ");
  std::string reordered = payload;  // "version" before "build_id"
  // Keeps everything from the channel member on and writes version and build_id in swapped order
  // in front of it.
  reordered = R"({"version":"1.0.0","build_id":"b-100")" + reordered.substr(reordered.find(",\"channel\""));

  const struct {
    const char* name;
    std::string payload;
    std::string signature;
    bool verifies;
  } cases[] = {
      {"lower-case hex", payload, signature, true},
      {"upper-case hex", payload, upper(signature), true},
      {"white space added", spaced, signature, false},
      {"members reordered", reordered, signature, false},
      {"126 digits", payload, signature.substr(0, 126), false},
      {"130 digits", payload, signature + "00", false},
      {"odd length", payload, signature.substr(0, 127), false},
      {"not hex", payload, "zz" + signature.substr(2), false},
      {"another key", payload, test::SigningKey().sign_hex(payload), false},
  };
  for (const auto& c : cases) {
    // Each row replaces the route, so the fetch sees only that row's envelope.
    serve_envelope(c.payload, c.signature);
    auto build = fetch_build_manifest(client_, "tok");
    if (c.verifies) {
      ASSERT_TRUE(build.has_value()) << c.name << ": " << build.error().display();
      EXPECT_EQ(*build, sample_manifest()) << c.name;
    } else {
      ASSERT_FALSE(build.has_value()) << c.name;
      EXPECT_EQ(build.error().display(), "bad response: bad signature on build manifest") << c.name;
    }
  }
}

TEST_F(SignedFetch, TheSignedBytesAreTheUnescapedPayload) {
  BuildManifest manifest = sample_manifest();
  manifest.version = "1.0 \"\xc3\xa9t\xc3\xa9\"";  // quotation marks and a non-ASCII letter
  const std::string payload = test::to_json(manifest);
  const std::string signature = service_.key().sign_hex(payload);
  std::string escaped;
  json::append_string(escaped, payload);
  for (std::size_t at; (at = escaped.find("\xc3\xa9")) != std::string::npos;)
    escaped.replace(at, 2, "\\u00e9");
  service_.route("GET", kBuildPath,
                 Reply::json(200, R"({"payload":)" + escaped + R"(,"signature":")" + signature + "\"}"));

  auto build = fetch_build_manifest(client_, "tok");
  ASSERT_TRUE(build.has_value()) << build.error().display();
  EXPECT_EQ(build->version, manifest.version);
}

// The failures in the order the checks run: each row passes every earlier check.
TEST_F(SignedFetch, EachFailingCheckGivesItsError) {
  const std::string good_payload = test::to_json(sample_manifest());
  const std::string broken_payload = R"({"build_id":"b-100"})";
  // The expected text comes from the same JSON reader the fetch uses, so the exact column is not
  // hard-coded; only its start is checked.
  const std::string broken_message = json::read<BuildManifest>(broken_payload).error().display();
  ASSERT_EQ(broken_message.rfind("missing field `version` at line 1 column ", 0), 0U) << broken_message;
  const std::string path_prefix = std::string("bad response: ") + kBuildPath + ": ";

  const struct {
    const char* name;
    Reply reply;
    std::string public_key;  // empty: the service's
    std::string display;     // a prefix where the rest is the client's own wording
    bool prefix_only;
  } cases[] = {
      {"refused", Reply::api_error(503, "maintenance", "later"), "", "server error 503 maintenance: later",
       false},
      {"not JSON", Reply::json(200, "<html>"), "", path_prefix + "the body is not a signed answer", false},
      {"empty body", Reply{}, "", path_prefix + "the body is not a signed answer", false},
      {"trailing characters", Reply::json(200, test::envelope_json(good_payload, "00") + " x"), "",
       path_prefix + "the body is not a signed answer", false},
      {"body cut off", Reply{.body = test::envelope_json(good_payload, "00"), .cut_after = 20}, "",
       path_prefix, true},
      {"key not hex", Reply::json(200, test::envelope_json(good_payload, "00")), "xyz",
       "bad response: malformed public key: xyz", false},
      {"key too short", Reply::json(200, test::envelope_json(good_payload, "00")), std::string(62, 'a'),
       "bad response: malformed public key: " + std::string(62, 'a'), false},
      {"key not a curve point", Reply::json(200, test::envelope_json(good_payload, "00")),
       "02" + std::string(62, '0'), "bad response: malformed public key: signature error", false},
      {"bad signature over a broken payload",
       Reply::json(200, test::envelope_json(broken_payload, service_.key().sign_hex(good_payload))), "",
       "bad response: bad signature on build manifest", false},
      {"good signature over a broken payload",
       Reply::json(200, test::envelope_json(broken_payload, service_.key().sign_hex(broken_payload))), "",
       "bad response: " + broken_message, false},
  };
  for (const auto& c : cases) {
    service_.route("GET", kBuildPath, c.reply);
    // The fixture's client keeps its key between rows, so every row sets it, and the service's own
    // key is used where the row leaves it empty.
    client_.public_key = c.public_key.empty() ? service_.public_key() : c.public_key;
    auto build = fetch_build_manifest(client_, "tok");
    ASSERT_FALSE(build.has_value()) << c.name;
    const std::string display = build.error().display();
    if (c.prefix_only) {
      EXPECT_EQ(display.rfind(c.display, 0), 0U) << c.name << ": " << display;
      EXPECT_GT(display.size(), c.display.size()) << c.name;
    } else {
      EXPECT_EQ(display, c.display) << c.name;
    }
  }
}

// Without an answer nothing else is checked, not even the key.
TEST(SignedFetchUnreachable, NoUsableAnswerIsUnreachable) {
  std::string closed_url;
  {
    FakeService gone;
    closed_url = gone.url();
  }
  FakeService tls(FakeService::Transport::kTls);
  tls.serve_launcher("0.2.0-abcdef12", "exe");
  ServiceClient trusting = test::client_for(tls);
  ASSERT_TRUE(fetch_launcher_manifest(trusting).has_value());

  const struct {
    const char* name;
    std::string base_url;
  } cases[] = {
      {"nothing listening", closed_url},
      {"no scheme", closed_url.substr(std::string("http://").size())},
      {"empty address", ""},
      {"certificate not trusted", tls.url()},
  };
  for (const auto& c : cases) {
    // Without the fixture's setup, this client trusts only the system's roots and so refuses the
    // test service's certificate.
    ServiceClient client{.base_url = c.base_url,
                         .public_key = "not a key",
                         .http_client = std::move(*http::Client::create())};  // the system's roots only
    auto release = fetch_launcher_manifest(client);
    ASSERT_FALSE(release.has_value()) << c.name;
    EXPECT_TRUE(std::holds_alternative<ServiceError::Unreachable>(release.error().kind))
        << c.name << ": " << release.error().debug();
    EXPECT_EQ(release.error().display().rfind("cannot reach the server: ", 0), 0U) << c.name;
  }
  // Only the trusting fetch reached the TLS service as a request; the untrusted row never got that
  // far.
  EXPECT_EQ(tls.requests().size(), 1U);
}

// 401 and 403 come back as the service sent them, code and message unchanged, so the caller can
// tell the token was refused.
TEST_F(SignedFetch, RefusedTokensComeBackUnchanged) {
  const struct {
    Reply reply;
    ServiceError::Service expected;
  } cases[] = {
      {Reply::api_error(401, "unauthorized", "who are you"), {401, "unauthorized", "who are you"}},
      {Reply::api_error(403, "session_invalid", "expired"), {403, "session_invalid", "expired"}},
  };
  for (const auto& c : cases) {
    service_.route("GET", kBuildPath, c.reply);
    auto build = fetch_build_manifest(client_, "old-token");
    ASSERT_FALSE(build.has_value());
    EXPECT_EQ(build.error(), ServiceError{c.expected});
  }
}

// The time-out bounds the whole exchange: a stall before the status leaves the service
// unreached, a stall in the body makes the answer bad.
TEST_F(SignedFetch, AStallingAnswerEndsWithTheTimeOut) {
  // The envelope is never verified: the stall ends the exchange before that.
  const std::string envelope = test::envelope_json("{}", "00");
  const struct {
    const char* name;
    Reply reply;
    std::string prefix;
  } cases[] = {
      {"in the head", Reply{.body = envelope, .head_stall_after = 12}, "cannot reach the server: "},
      {"in the body", Reply{.body = envelope, .stall_after = 5}, "bad response: /api/v1/launcher: "},
  };
  for (const auto& c : cases) {
    service_.route("GET", "/api/v1/launcher", c.reply);
    // Calls get_signed directly, with no token and a 300 ms time-out, so the stall rows end
    // quickly.
    auto envelope_read = get_signed(client_, "/api/v1/launcher", std::nullopt, 300ms);
    ASSERT_FALSE(envelope_read.has_value()) << c.name;
    const std::string display = envelope_read.error().display();
    EXPECT_EQ(display.rfind(c.prefix, 0), 0U) << c.name << ": " << display;
    EXPECT_NE(display.find("timed out"), std::string::npos) << c.name << ": " << display;
  }
}

TEST_F(SignedFetch, ACompressedAnswerIsDecoded) {
  const BuildManifest manifest = sample_manifest();
  const std::string payload = test::to_json(manifest);
  service_.route("GET", kBuildPath,
                 Reply{.body = test::gzip(test::envelope_json(payload, service_.key().sign_hex(payload))),
                       .headers = {{"content-encoding", "gzip"}}});

  auto build = fetch_build_manifest(client_, "tok");
  ASSERT_TRUE(build.has_value()) << build.error().display();
  EXPECT_EQ(*build, manifest);
  // The client must offer compressed answers, not only decode them.
  EXPECT_TRUE(service_.requests().back().header("accept-encoding").has_value());
}

// Decoded, the answer would be one byte over its bound; sent, it is a few kilobytes.
TEST_F(SignedFetch, AnAnswerOverItsBoundIsBad) {
  // kSignedAnswerBytes + 1 zeros compress to a small body, so only the decoded size can trip the
  // bound.
  service_.route(
      "GET", kBuildPath,
      Reply{.body = test::gzip_of_zeros(kSignedAnswerBytes + 1), .headers = {{"content-encoding", "gzip"}}});

  auto build = fetch_build_manifest(client_, "tok");
  ASSERT_FALSE(build.has_value());
  EXPECT_EQ(build.error().display(), std::string("bad response: ") + kBuildPath +
                                         ": the body is longer than " + std::to_string(kSignedAnswerBytes) +
                                         " bytes");
}

}  // namespace
}  // namespace tarn::service
