// The demo's game: builds generated on the fly, each a few files in nested folders with a small
// shell script as the game.
#ifndef TARN_TOOLS_DEMO_SERVICE_SAMPLE_GAME_HPP_
#define TARN_TOOLS_DEMO_SERVICE_SAMPLE_GAME_HPP_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "proto/records.hpp"

namespace tarn::demo {

// A build as the service publishes it: its manifest and the content of every entry, in the
// manifest's order (paths that share a digest share a content).
struct SampleBuild {
  launcher_proto::BuildManifest manifest;
  std::vector<std::string> contents;
};

// The number-th build (from 1): "bin/tarn-game", a script that appends a line to "played.txt" in
// its working folder and sleeps `game_seconds`; data files in nested folders, two of them with
// the same content; a read-me that changes with every build; notes with non-ASCII text.
[[nodiscard]] SampleBuild sample_build(unsigned number, unsigned game_seconds);

// A build of `count` files of `file_size` bytes each (every file different), for measuring
// large installs; its game is the same script.
[[nodiscard]] SampleBuild large_build(unsigned number, std::size_t count, std::size_t file_size,
                                      unsigned game_seconds);

}  // namespace tarn::demo

#endif  // TARN_TOOLS_DEMO_SERVICE_SAMPLE_GAME_HPP_
