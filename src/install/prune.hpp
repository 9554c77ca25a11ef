// Dropping old builds and the store files that no kept build needs.
#ifndef TARN_INSTALL_PRUNE_HPP_
#define TARN_INSTALL_PRUNE_HPP_

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "install/install_error.hpp"
#include "proto/paths.hpp"

namespace tarn::install {

struct Pruned {
  std::vector<std::string> removed;  // ids of the build folders removed, in the order of removal
  std::uint64_t files = 0;           // store files removed
};

// Keeps the current build and the two other builds with the highest creation stamps (the three
// highest without a current build), removes every other build folder with its stored manifest and
// every left-over assembly folder, then removes each regular file in the store that no remaining
// build's stored manifest names. Links are never followed: a link is removed as a link at most,
// and a link in place of the builds folder or the store is not listed (for the builds folder an
// error, for the store a silent skip). Fails only when the builds folder exists but cannot be
// listed; other failures are logged.
[[nodiscard]] std::expected<Pruned, InstallError> prune(const launcher_proto::InstallPaths& paths);

}  // namespace tarn::install

#endif  // TARN_INSTALL_PRUNE_HPP_
