// Feeds arbitrary bytes to every reader of service text and checks what must hold for any input:
// no crash, no undefined behaviour, refusals positioned inside the text (an event's refusal about
// its variant's field has no position), and every accepted document writes back, as an object
// and as an array (an event only as an object), to text that reads as the same document.
// The signed-answer path runs too: hex decoding and key decoding on the input's bytes, and an
// envelope's payload signed here with a key made per run must verify, and fail once changed.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "events/event.hpp"
#include "proto/json/read.hpp"
#include "proto/json/reader.hpp"
#include "proto/json/write.hpp"
#include "proto/records.hpp"
#include "proto/records_json.hpp"
#include "proto/signing.hpp"
#include "proto/text.hpp"
#include "service/session_request.hpp"
#include "write_back.hpp"

namespace {

using namespace tarn;
using fuzz::written;

constexpr char kDigits[] = "0123456789abcdef";

std::string to_hex(std::span<const std::uint8_t> bytes) {
  std::string hex;
  for (std::uint8_t byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// A refusal names a place inside the text: a line that exists and a column within that line.
void check_position(const json::Error& error, std::string_view text) {
  check(error.line >= 1);
  std::size_t line_start = 0;
  for (std::size_t line = 1; line < error.line; ++line) {
    const std::size_t newline = text.find('\n', line_start);
    check(newline != std::string_view::npos);
    line_start = newline + 1;
  }
  const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
  check(error.column <= line_end - line_start);
  check(!error.display().empty());
}

// Reads `text` as T; an accepted record reads back equal from both of its written forms.
template <class T>
std::optional<T> read_and_write_back(std::string_view text) {
  auto record = json::read<T>(text);
  if (!record) {
    check_position(record.error(), text);
    return std::nullopt;
  }
  for (bool as_array : {false, true}) {
    auto again = json::read<T>(written(*record, as_array));
    check(again.has_value() && *again == *record);
  }
  return std::move(*record);
}

// The session's field list is private to its reader, so its written forms are spelled out here.
std::string written_session(const service::Session& session, bool as_array) {
  std::string out(as_array ? "[" : "{\"token\":");
  json::append_string(out, session.token);
  out += as_array ? "," : ",\"channel\":";
  json::append_string(out, session.channel);
  out += as_array ? "," : ",\"expires_in_s\":";
  out += std::to_string(session.expires_in_s);
  out += as_array ? "]" : "}";
  return out;
}

void session_answer(std::string_view text) {
  auto session = service::read_session(text);
  if (!session) {
    check_position(session.error(), text);
    return;
  }
  for (bool as_array : {false, true}) {
    auto again = service::read_session(written_session(*session, as_array));
    check(again.has_value() && again->token == session->token && again->channel == session->channel &&
          again->expires_in_s == session->expires_in_s);
  }
}

// An event is only ever an object: its tag, then its variant's field when it has one.
std::string written_event(const events::Event& event) {
  constexpr std::array<std::string_view, 4> kTags = {"update_available", "maintenance_started",
                                                     "maintenance_over", "launcher_update"};
  std::string out("{\"event\":");
  json::append_string(out, kTags[event.index()]);
  if (const auto* update = std::get_if<events::UpdateAvailable>(&event)) {
    out += ",\"build_id\":";
    json::append_string(out, update->build_id);
  } else if (const auto* launcher = std::get_if<events::LauncherUpdate>(&event)) {
    out += ",\"version\":";
    json::append_string(out, launcher->version);
  }
  out += "}";
  return out;
}

void event_frame(std::string_view text) {
  auto event = events::read_event(text);
  if (!event) {
    // Found once the whole object has been walked, a refusal about the field stands nowhere in it.
    if (event.error().line == 0) {
      check(event.error().column == 0 && !event.error().display().empty());
    } else {
      check_position(event.error(), text);
    }
    return;
  }
  check(!events::debug_form(*event).empty());
  auto again = events::read_event(written_event(*event));
  check(again.has_value() && *again == *event);
}

// --- the signed-answer path ---

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

struct Signer {
  PKey key;
  std::string public_hex;
};

const Signer& signer() {
  static const Signer made = [] {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    check(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &raw) == 1);
    Signer s{PKey(raw), {}};
    std::array<std::uint8_t, 32> public_key{};
    std::size_t length = public_key.size();
    check(EVP_PKEY_get_raw_public_key(raw, public_key.data(), &length) == 1 && length == 32);
    s.public_hex = to_hex(public_key);
    return s;
  }();
  return made;
}

std::vector<std::uint8_t> sign(std::string_view message) {
  MdCtx md(EVP_MD_CTX_new());
  std::vector<std::uint8_t> signature(64);
  std::size_t length = signature.size();
  check(md && EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, signer().key.get()) == 1);
  check(EVP_DigestSign(md.get(), signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1);
  check(length == 64);
  return signature;
}

// Hex decoding keeps every byte: what decodes is half as long and re-encodes to the same digits.
void hex_decoding(std::string_view text) {
  auto bytes = launcher_proto::from_hex(text);
  if (!bytes) return;
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  check(to_hex(*bytes) == lower);
}

// A key is the decoded text itself, its y below p; the keys that do not decode are named.
void key_decoding(std::string_view text) {
  auto key = launcher_proto::verifying_key(text);
  if (!key) {
    const std::string shown = key.error().display();
    check(shown == "malformed public key: signature error" ||
          shown == "malformed public key: " + std::string(text));
    return;
  }
  auto bytes = launcher_proto::from_hex(text);
  check(bytes && bytes->size() == 32 && std::ranges::equal(*bytes, key->bytes()));
  // p = 2^255 - 19, little-endian: y (the sign bit aside) must be below it.
  std::array<std::uint8_t, 32> y = key->bytes();
  y[31] &= 0x7f;
  const bool at_least_p = y[0] >= 0xed && y[31] == 0x7f &&
                          std::all_of(y.begin() + 1, y.end() - 1, [](std::uint8_t b) { return b == 0xff; });
  check(!at_least_p);
  // x = 0 (y = 1 or y = p - 1) has no negative.
  const bool y_is_one =
      y[0] == 1 && std::all_of(y.begin() + 1, y.end(), [](std::uint8_t b) { return b == 0; });
  const bool y_is_minus_one =
      y[0] == 0xec && y[31] == 0x7f &&
      std::all_of(y.begin() + 1, y.end() - 1, [](std::uint8_t b) { return b == 0xff; });
  check((key->bytes()[31] & 0x80) == 0 || !(y_is_one || y_is_minus_one));
}

template <class Document>
void open_signed(const launcher_proto::Signed& envelope) {
  auto key = launcher_proto::verifying_key(signer().public_hex);
  check(key.has_value());
  auto signature = sign(envelope.payload);
  check(launcher_proto::verify(*key, envelope.payload, signature));
  signature[envelope.payload.size() % 64] ^= 0x01;
  check(!launcher_proto::verify(*key, envelope.payload, signature));

  // The envelope's own signature decodes or not, and verifies or not, without harm.
  if (auto claimed = launcher_proto::from_hex(envelope.signature)) {
    (void)launcher_proto::verify(*key, envelope.payload, *claimed);
  }
  read_and_write_back<Document>(envelope.payload);
}

void signed_answer(std::string_view text) {
  auto envelope = json::read<launcher_proto::Signed>(text);
  if (!envelope) {
    check_position(envelope.error(), text);
    return;
  }
  for (bool as_array : {false, true}) {
    check(json::read<launcher_proto::Signed>(written(*envelope, as_array)) == *envelope);
  }
  open_signed<launcher_proto::BuildManifest>(*envelope);
  open_signed<launcher_proto::LauncherManifest>(*envelope);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto manifest = read_and_write_back<launcher_proto::BuildManifest>(text)) {
    auto again = json::read<launcher_proto::BuildManifest>(launcher_proto::write_pretty(*manifest));
    check(again.has_value() && *again == *manifest);
  }
  read_and_write_back<launcher_proto::LauncherManifest>(text);
  read_and_write_back<launcher_proto::ApiError>(text);
  session_answer(text);
  event_frame(text);
  signed_answer(text);
  hex_decoding(text);
  key_decoding(text);
  // An input of 32 bytes is also a key's encoding (decoding costs a modular exponentiation, which
  // would slow every longer input down).
  if (size == 32) key_decoding(to_hex(std::span(data, 32)));

  // Reading a value checks more than skipping one, so whatever reads also skips.
  json::Reader strict(text);
  auto value = strict.read_any();
  const bool read_whole = value && strict.end();
  if (!value) check_position(value.error(), text);
  json::Reader lenient(text);
  auto skipped = lenient.skip_value();
  if (!skipped) check_position(skipped.error(), text);
  if (read_whole) check(skipped && lenient.end());

  if (launcher_proto::valid_utf8(text)) {
    std::string quoted;
    json::append_string(quoted, text);
    auto back = json::read<std::string>(quoted);
    check(back.has_value() && *back == text);
  }
  return 0;
}
