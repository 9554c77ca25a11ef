/*
 * Generates demo builds from a build number, so that the same number always gives the same
 * manifest and contents. A Builder starts the manifest in its constructor. Each add appends a
 * path, size and SHA-256 digest to the manifest's files, and keeps the content in a parallel list
 * at the same index. add_game runs before the data files so the game is the first entry, and take
 * moves the finished build out last.
 */
#include "demo_service/sample_game.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "proto/sha256.hpp"

namespace tarn::demo {
namespace {

// A fixed day, so that the same build number always gives the same manifest.
constexpr std::uint64_t kFirstBuildTime = 1767225600;  // 2026-01-01T00:00:00Z
constexpr std::uint64_t kDay = 86400;

// `size` bytes that differ with `seed` and along the file.
std::string data(std::size_t size, std::uint64_t seed) {
  std::string out(size, '\0');
  // Every seed starts from a different state; seed 0 starts at 1 rather than 0.
  std::uint64_t state = seed * 0x9e3779b97f4a7c15ULL + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Each byte is the top eight bits of the advancing state.
    out[i] = static_cast<char>(state >> 56);
  }
  return out;
}

std::string game_script(const std::string& version, unsigned seconds) {
  return fmt::format(
      "#!/bin/sh\n"
      "# The tarn demo game: notes that it ran, then plays for a while.\n"
      "echo \"tarn demo game {} played\" >> played.txt\n"
      "sleep {}\n",
      version, seconds);
}

class Builder {
 public:
  Builder(unsigned number, std::string notes) {
    // Build 3 gets id "demo-3", version "1.3.0" and a time three days after kFirstBuildTime.
    build_.manifest = launcher_proto::BuildManifest{.build_id = fmt::format("demo-{}", number),
                                                    .version = fmt::format("1.{}.0", number),
                                                    .channel = "live",
                                                    .created = kFirstBuildTime + number * kDay,
                                                    .notes = std::move(notes),
                                                    .exe = "bin/tarn-game",
                                                    .files = {}};
  }

  void add(std::string path, std::string content) {
    build_.manifest.files.push_back(launcher_proto::FileEntry{
        .path = std::move(path), .size = content.size(), .sha256 = launcher_proto::sha256_hex(content)});
    // Keeps contents[i] paired with manifest.files[i]; SampleBuild relies on that order.
    build_.contents.push_back(std::move(content));
  }

  // The game first, as the manifest's executable.
  void add_game(const GameOptions& game) {
    if (!game.program) {
      // The script keeps the exe path "bin/tarn-game" that the constructor set.
      add("bin/tarn-game", game_script(version(), game.seconds));
      return;
    }
    // The exe is set before add so that the entry's path and the manifest's exe match.
    build_.manifest.exe = "bin/tarn-game.exe";
    // The program's bytes are followed by a line such as "tarn-demo-game 1.3.0 3".
    add(build_.manifest.exe,
        fmt::format("{}\ntarn-demo-game {} {}\n", *game.program, version(), game.seconds));
  }

  [[nodiscard]] const std::string& version() const { return build_.manifest.version; }
  // Moves the build out, so the Builder should not be used afterwards.
  [[nodiscard]] SampleBuild take() { return std::move(build_); }

 private:
  SampleBuild build_;
};

}  // namespace

SampleBuild sample_build(unsigned number, const GameOptions& game) {
  Builder builder(number, fmt::format("Version 1.{}.0\n\n"
                                      "- Die Brücke über den Fluss ist repariert; Straßen sind breiter.\n"
                                      "- Crème brûlée at the café in Malmö, naïve façades — fixed.\n"
                                      "- Build {} of the demo: every build changes the read-me.\n",
                                      number, number));
  builder.add_game(game);
  builder.add("readme.txt", fmt::format("tarn demo game, version {}\n", builder.version()));
  // The same texture twice, in two folders: one store file serves both.
  const std::string stone = data(96 * 1024, 7);
  // Both paths get identical bytes, and so the same digest.
  builder.add("data/textures/stone.tex", stone);
  builder.add("data/textures/walls/stone-copy.tex", stone);
  builder.add("data/levels/forest/level-1.map", data(192 * 1024, 11));
  // Only this file and the read-me change from build to build; the other data seeds are fixed.
  builder.add("data/levels/forest/level-2.map", data(160 * 1024, 13 + number));
  builder.add("data/audio/theme.pcm", data(512 * 1024, 17));
  return builder.take();
}

SampleBuild large_build(unsigned number, std::size_t count, std::size_t file_size, const GameOptions& game) {
  Builder builder(number, fmt::format("Version 1.{}.0: {} files of {} bytes.", number, count, file_size));
  builder.add_game(game);
  for (std::size_t i = 0; i < count; ++i) {
    // Seeds differ while count stays below 65536: for number 2 and i 5 the seed is 131077.
    builder.add(fmt::format("data/pack-{:02}/content.bin", i), data(file_size, (number << 16) + i));
  }
  return builder.take();
}

}  // namespace tarn::demo
