// An install whose one store file finds something planted at its part file, and a file outside
// the data folder for it to lead to.
#ifndef TARN_TESTS_WORKER_PLANTED_PART_HPP_
#define TARN_TESTS_WORKER_PLANTED_PART_HPP_

#include <filesystem>

#include "build_rig.hpp"
#include "support/temp_dir.hpp"

namespace tarn::test {

struct PlantedPart {
  PlantedPart() {
    write_file(elsewhere / "precious", "keep");
    std::filesystem::create_directories(part.parent_path());
  }

  BuildRig rig;
  TempDir elsewhere;
  launcher_proto::BuildManifest manifest = rig.publish("b-1", {{"game.exe", "good"}});
  std::filesystem::path part = std::filesystem::path(rig.store_file("good")) += ".part";
};

}  // namespace tarn::test

#endif  // TARN_TESTS_WORKER_PLANTED_PART_HPP_
