// The demo's game: builds generated on the fly, each a few files in nested folders with a small
// shell script, or a small program, as the game.
#ifndef TARN_TOOLS_DEMO_SERVICE_SAMPLE_GAME_HPP_
#define TARN_TOOLS_DEMO_SERVICE_SAMPLE_GAME_HPP_

#include <cstddef>
#include <optional>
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

// The game every build carries: "bin/tarn-game", a script that appends "tarn demo game VERSION
// played" to "played.txt" in its working folder and sleeps `seconds`; or, given the bytes of
// tarn-demo-game (for Windows, which runs no shell script), "bin/tarn-game.exe": that program
// with the line it reads its version and seconds from appended.
struct GameOptions {
  unsigned seconds = 3;
  std::optional<std::string> program;
};

// The number-th build (from 1): the game; data files in nested folders, two of them with the
// same content; a read-me that changes with every build; notes with non-ASCII text.
[[nodiscard]] SampleBuild sample_build(unsigned number, const GameOptions& game);

// A build of `count` files of `file_size` bytes each (every file different), for measuring
// large installs; its game is the same.
[[nodiscard]] SampleBuild large_build(unsigned number, std::size_t count, std::size_t file_size,
                                      const GameOptions& game);

}  // namespace tarn::demo

#endif  // TARN_TOOLS_DEMO_SERVICE_SAMPLE_GAME_HPP_
