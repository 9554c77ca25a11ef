/*
 * Fetches a signed envelope from a service path, then opens it: the built-in key is parsed, the
 * hex signature is checked against the payload, and only then is the payload read as the wanted
 * document. get_signed does the transport and status work and is shared by both public fetches.
 * fetch_signed chains it with open_envelope and wraps any failure to open as Bad with that
 * failure's display text.
 */
#include "service/signed_fetch.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "proto/proto_error.hpp"
#include "proto/records_json.hpp"
#include "proto/signing.hpp"
#include "service/check_status.hpp"

namespace tarn::service {
namespace {

using launcher_proto::ProtoError;

// Ed25519 signatures are 64 bytes; a decoded signature of any other length is rejected before
// verify runs.
constexpr std::size_t kSignatureBytes = 64;

// The key is parsed only once an answer is in, the signature decoded only with a usable key,
// and the payload read only once its signature holds.
template <class Document>
std::expected<Document, ProtoError> open_envelope(std::string_view public_key,
                                                  const launcher_proto::Signed& envelope,
                                                  std::string_view label) {
  auto key = launcher_proto::verifying_key(public_key);
  // A key that cannot be parsed keeps its own error rather than counting as a rejected signature.
  if (!key) return std::unexpected(std::move(key.error()));
  const auto signature = launcher_proto::from_hex(envelope.signature);
  // Bad hex, a wrong length and a failed check all give the same SignatureRejected, carrying only
  // the label, such as "build manifest".
  if (!signature || signature->size() != kSignatureBytes ||
      !launcher_proto::verify(*key, envelope.payload, *signature)) {
    return std::unexpected(ProtoError{ProtoError::SignatureRejected{std::string(label)}});
  }
  // Only bytes that passed verification are parsed, so an unsigned payload is never read.
  auto document = json::read<Document>(envelope.payload);
  if (!document) return std::unexpected(ProtoError{ProtoError::Json{std::move(document.error())}});
  return std::move(*document);
}

template <class Document>
std::expected<Document, ServiceError> fetch_signed(ServiceClient& client, std::string_view path,
                                                   std::optional<std::string_view> token,
                                                   std::string_view label) {
  auto envelope = get_signed(client, path, token);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  auto document = open_envelope<Document>(client.public_key, *envelope, label);
  if (!document) return std::unexpected(ServiceError{ServiceError::Bad{document.error().display()}});
  return std::move(*document);
}

}  // namespace

std::expected<launcher_proto::Signed, ServiceError> get_signed(ServiceClient& client, std::string_view path,
                                                               std::optional<std::string_view> token,
                                                               std::chrono::milliseconds timeout) {
  http::Request request{.url = client.base_url + std::string(path),
                        .timeout = timeout,
                        .max_body = kSignedAnswerBytes,
                        .decode = true};
  // Without a token no authorization header is added; the launcher manifest is always fetched this
  // way.
  if (token) request.headers.push_back(http::bearer(*token));
  auto sent = client.http_client.send(std::move(request));
  if (!sent) return std::unexpected(ServiceError::from(sent.error()));
  auto response = check_status(std::move(*sent));
  if (!response) return std::unexpected(std::move(response.error()));

  // Reasons are prefixed with the path, as in "/api/v1/launcher: the body is not a signed answer".
  auto bad = [&](std::string_view reason) {
    return std::unexpected(ServiceError{ServiceError::Bad{fmt::format("{}: {}", path, reason)}});
  };
  // A read that fails, such as a body over kSignedAnswerBytes, becomes Bad with the read error's
  // text.
  auto body = response->read_all(kSignedAnswerBytes);
  if (!body) return bad(body.error().display());
  // The reader's own message stays out: the envelope is the transport, not the document.
  auto envelope = json::read<launcher_proto::Signed>(*body);
  if (!envelope) return bad("the body is not a signed answer");
  return std::move(*envelope);
}

std::expected<launcher_proto::BuildManifest, ServiceError> fetch_build_manifest(
    ServiceClient& client, std::optional<std::string_view> token) {
  return fetch_signed<launcher_proto::BuildManifest>(client, "/api/v1/build/current", token,
                                                     "build manifest");
}

std::expected<launcher_proto::LauncherManifest, ServiceError> fetch_launcher_manifest(ServiceClient& client) {
  return fetch_signed<launcher_proto::LauncherManifest>(client, "/api/v1/launcher", std::nullopt,
                                                        "launcher manifest");
}

}  // namespace tarn::service
