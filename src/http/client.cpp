/*
 * Sends requests through curl and follows redirects itself, with one transfer per hop. send checks
 * the headers and fixes one deadline for the whole exchange. Each hop then parses the address, has
 * start configure and start a Transfer on the client's shared Engine, and waits for the answer's
 * head. A followed redirect status with a target is turned into the next request by follow, which
 * drops authorization across origins and turns some requests into GET. Any other answer becomes
 * the Response with its body unread.
 */
#include "http/client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "http/curl_log.hpp"
#include "http/engine.hpp"
#include "http/global_init.hpp"
#include "http/transfer.hpp"
#include "logging/log.hpp"
#include "platform/path_text.hpp"

namespace tarn::http {
namespace {

using Clock = std::chrono::steady_clock;

// The counter is checked before following, so at most ten redirects are followed and eleven
// requests sent; an eleventh redirect answer fails.
constexpr int kMaxRedirects = 10;
// A longer time-out (a store file of absurd size) means "as long as it takes"; the cap keeps the
// deadline arithmetic from overflowing.
constexpr std::chrono::milliseconds kLongestTimeout = std::chrono::hours(24 * 365);

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  friend bool operator==(const Origin&, const Origin&) = default;
};

// Matches case-insensitively, as header names are matched; strings of different lengths never
// compare equal.
bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Accepts the token characters allowed in a header name; a space, colon or control byte makes the
// name fail the check.
bool is_token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("!#$%&'*+-.^_`|~").contains(c);
}

// A line break in a value would let it add headers of its own; curl would send it as it is.
std::optional<Error> check_header(const Header& header) {
  if (header.name.empty() || !std::ranges::all_of(header.name, is_token_char)) {
    return Error{.text = "a header name cannot stand in a request"};
  }
  // The view is built with length 3 so the NUL is searched too; built from the bare literal, it
  // would end at the NUL.
  if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return Error{.text = fmt::format("the value of header {} cannot stand in a request", header.name)};
  }
  return std::nullopt;
}

// Gives an empty string when curl has no such part or fails, so missing and empty look alike;
// curl's copy is freed once copied.
std::string url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

// Only absolute http and https addresses: an address without a scheme is refused rather than
// guessed, so a mistyped service address never falls back to plain HTTP.
std::expected<Url, Error> parse_url(const std::string& text) {
  // curl takes the address as a C string, so an embedded NUL would cut it short and the checked
  // address would differ from the text.
  if (text.find('\0') != std::string::npos)
    return std::unexpected(Error{.text = "invalid URL: embedded NUL"});
  Url url(curl_url());
  if (!url) return std::unexpected(Error{.text = "cannot create a curl URL handle"});
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK) {
    return std::unexpected(Error{.text = fmt::format("invalid URL: {}", curl_url_strerror(code))});
  }
  const std::string scheme = url_part(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    return std::unexpected(Error{.text = fmt::format("invalid URL: unsupported scheme {}", scheme)});
  }
  return url;
}

// Gives no origin for an address parse_url refuses; follow then counts the two as different, and
// leaves_tls answers false.
std::optional<Origin> origin_of(const std::string& text) {
  auto url = parse_url(text);
  if (!url) return std::nullopt;
  std::string host = url_part(url->get(), CURLUPART_HOST);
  std::ranges::transform(host, host.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return Origin{.scheme = url_part(url->get(), CURLUPART_SCHEME),
                .host = std::move(host),
                .port = url_part(url->get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The address a followed redirect leads to; curl resolves it against the request's address.
std::optional<std::string> redirect_target(const detail::Transfer& transfer) {
  // Only these five statuses lead on; curl does not follow them itself and only reports the
  // target.
  switch (transfer.status()) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
      break;
    default:
      return std::nullopt;  // 300 and the other 3xx answers reach the caller as they are
  }
  char* target = nullptr;
  curl_easy_getinfo(transfer.handle(), CURLINFO_REDIRECT_URL, &target);
  // A redirect status without a Location is returned to the caller as the answer.
  if (target == nullptr) return std::nullopt;
  return std::string(target);
}

// A request that went out encrypted never goes on in clear text, where its token and body could
// be read.
bool leaves_tls(const std::string& from, const std::string& to) {
  const auto a = origin_of(from);
  const auto b = origin_of(to);
  return a && b && a->scheme == "https" && b->scheme == "http";
}

// Turns `request` into the request for the next hop.
void follow(Request& request, std::uint16_t status, std::string target) {
  auto erase_header = [&](std::string_view name) {
    std::erase_if(request.headers, [&](const Header& h) { return iequals(h.name, name); });
  };
  const auto from = origin_of(request.url);
  const auto to = origin_of(target);
  if (!from || !to || *from != *to) erase_header("authorization");
  // A 303 always becomes a GET without body; a 301 or 302 does so only when the request was a
  // POST; 307 and 308 keep method and body.
  if (status == 303 || ((status == 301 || status == 302) && request.method == Method::kPost)) {
    request.method = Method::kGet;
    request.body.clear();
    erase_header("content-type");
  }
  request.url = std::move(target);
}

Error setup_failure(CURLcode code, std::string_view what) {
  return Error{.text = fmt::format("cannot set {}: {}", what, curl_easy_strerror(code))};
}

std::expected<std::unique_ptr<detail::Transfer>, Error> start(
    const std::shared_ptr<detail::Engine>& engine, const ClientOptions& options, const Request& request,
    Url url, std::optional<std::chrono::milliseconds> timeout) {
  auto created = detail::Transfer::create(engine);
  if (!created) return std::unexpected(created.error());
  detail::Transfer& transfer = **created;
  CURL* handle = transfer.handle();

  // The transfer owns the URL handle before setopt runs, so the handle is freed with the transfer
  // even if a later step fails.
  CURLU* address = url.release();
  transfer.own(address);
  if (const CURLcode code = curl_easy_setopt(handle, CURLOPT_CURLU, address); code != CURLE_OK) {
    return std::unexpected(setup_failure(code, "the URL"));
  }
  if (const CURLcode code = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"); code != CURLE_OK) {
    return std::unexpected(setup_failure(code, "the protocols"));
  }
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // long may be 32 bits, about 24.8 days of milliseconds, while the deadline allows a year; the
  // clamp keeps the cast from wrapping.
  if (timeout) {
    const auto ms =
        std::min<std::chrono::milliseconds::rep>(timeout->count(), std::numeric_limits<long>::max());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
  }
  // Requests run one after another, so HTTP/2 would add nothing but its own flow control.
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Left unset unless decoding: curl 7.88 decodes a gzip answer whenever the option is set, even
  // to "identity".
  if (request.decode) curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  transfer.set_body(request.decode, request.max_body.value_or(std::numeric_limits<std::uint64_t>::max()));
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(detail::kBodyBufferBytes));
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  if (options.ca_file) {
    const std::string ca_file = platform::path_to_utf8(*options.ca_file);
    if (const CURLcode code = curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str()); code != CURLE_OK) {
      return std::unexpected(setup_failure(code, "the CA file"));
    }
    // CAPATH is cleared so only the given file is trusted, not a directory built into curl.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  } else {
    // Where the TLS library has a store of its own (Windows), the system's roots decide.
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  }

  curl_slist* headers = nullptr;
  for (const Header& header : request.headers) {
    curl_slist* longer = curl_slist_append(headers, fmt::format("{}: {}", header.name, header.value).c_str());
    // Until own() below, the list belongs to this function, so a failed append frees it here.
    if (longer == nullptr) {
      curl_slist_free_all(headers);
      return std::unexpected(Error{.text = "out of memory for the request headers"});
    }
    headers = longer;
  }
  if (request.method == Method::kPost) {
    // No waiting for "100 Continue" before the body.
    if (curl_slist* longer = curl_slist_append(headers, "Expect:")) headers = longer;
    // POSTFIELDS keeps only the pointer, so the body is copied into the transfer, which outlives
    // this call and the request it came from.
    transfer.body() = request.body;
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, transfer.body().data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body().size()));
  }
  // curl keeps only a pointer to the list, so the transfer takes it before handing it over.
  transfer.own(headers);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

  if (logging::enabled(logging::Level::kDebug, detail::kCurlLogTarget)) detail::log_transfer(handle);
  if (auto started = transfer.start(); !started) return std::unexpected(started.error());
  return std::move(*created);
}

}  // namespace

Header bearer(std::string_view token) {
  return Header{.name = "authorization", .value = fmt::format("Bearer {}", token)};
}

std::expected<Client, Error> Client::create(ClientOptions options) {
  if (auto ready = global_init(); !ready) return std::unexpected(ready.error());
  auto engine = detail::Engine::create();
  if (!engine) return std::unexpected(engine.error());
  return Client(std::move(options), std::move(*engine));
}

Client::Client(ClientOptions options, std::shared_ptr<detail::Engine> engine)
    : options_(std::move(options)), engine_(std::move(engine)) {}

Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::expected<Response, Error> Client::send(Request request) {
  if (request.decode && !request.max_body) {
    return std::unexpected(Error{.text = "a decoded body needs a bound on its size"});
  }
  for (const Header& header : request.headers) {
    if (auto invalid = check_header(header)) return std::unexpected(std::move(*invalid));
  }
  // One deadline covers all hops, and each hop gets what is left, rounded up: a 30 s timeout with
  // 12345.6 ms spent leaves 17655 ms.
  std::optional<Clock::time_point> deadline;
  if (request.timeout) deadline = Clock::now() + std::min(*request.timeout, kLongestTimeout);

  for (int redirects = 0;; ++redirects) {
    auto url = parse_url(request.url);
    if (!url) return std::unexpected(url.error());
    std::optional<std::chrono::milliseconds> left;
    if (deadline) {
      left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      // Zero or less after rounding up means the budget ran out between hops.
      if (left->count() <= 0) return std::unexpected(Error{.text = "timed out while following redirects"});
    }
    auto transfer = start(engine_, options_, request, std::move(*url), left);
    if (!transfer) return std::unexpected(transfer.error());

    detail::Transfer& current = **transfer;
    current.wait_for_head();
    // A failed transfer reports its own error; one that ended with neither a head nor an error is
    // reported as no answer.
    if (!current.has_head()) {
      return std::unexpected(current.failed() ? current.error() : Error{.text = "the server sent no answer"});
    }
    auto target = redirect_target(current);
    if (!target) return Response(std::move(*transfer));
    if (redirects == kMaxRedirects) {
      return std::unexpected(Error{.text = fmt::format("more than {} redirects", kMaxRedirects)});
    }
    // Compared with the current request's address, before follow replaces it.
    if (leaves_tls(request.url, *target)) {
      return std::unexpected(Error{.text = "refused a redirect from https to plain http"});
    }
    // The status is read from this hop's transfer, which is destroyed at the end of the pass.
    follow(request, current.status(), std::move(*target));
  }
}

}  // namespace tarn::http
