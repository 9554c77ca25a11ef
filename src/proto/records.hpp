// The records that the service and the launcher exchange. Plain values: copyable, comparable.
#ifndef TARN_PROTO_RECORDS_HPP_
#define TARN_PROTO_RECORDS_HPP_

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::launcher_proto {

// One file of a build.
struct FileEntry {
  std::string path;  // relative, "/"-separated
  std::uint64_t size = 0;
  std::string sha256;  // 64 lowercase hex digits; also the file's name in the store

  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

// One game build as the service describes it.
struct BuildManifest {
  std::string build_id;
  std::string version;
  std::string channel;
  std::uint64_t created = 0;
  std::string notes;
  std::string exe;  // relative path of the game executable; one of `files`
  std::vector<FileEntry> files;

  friend bool operator==(const BuildManifest&, const BuildManifest&) = default;
};

// The current launcher release.
struct LauncherManifest {
  std::string version;
  std::uint64_t size = 0;
  std::string sha256;

  friend bool operator==(const LauncherManifest&, const LauncherManifest&) = default;
};

// The envelope of a signed service answer.
struct Signed {
  std::string payload;    // the JSON text of the signed document
  std::string signature;  // hex Ed25519 signature of `payload`

  friend bool operator==(const Signed&, const Signed&) = default;
};

// The service's JSON error body.
struct ApiError {
  std::string code;
  std::string message;

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_RECORDS_HPP_
