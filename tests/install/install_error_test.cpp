/*
 * Checks the text that InstallError::display gives for an I/O failure, an unusable manifest and
 * damaged store files.
 */
#include "install/install_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::install {
namespace {

TEST(InstallError, DisplaysEachVariantAsThePlayerReadsIt) {
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  struct Case {
    InstallError error;
    std::string text;
  };
  const Case cases[] = {
      {{InstallError::Io{"renaming into", "/data/tarn/current.txt", denied}},
       "renaming into /data/tarn/current.txt: " + denied.message()},
      {{InstallError::BadManifest{R"(exe "game.exe" is not one of the files)"}},
       R"(the manifest is not usable: exe "game.exe" is not one of the files)"},
      {{InstallError::Damaged{{std::string(64, 'a'), std::string(64, 'b')}}},
       "2 file(s) in the store are damaged"},
      {{InstallError::Damaged{{std::string(64, 'c')}}}, "1 file(s) in the store are damaged"},
  };
  // An Io error reads as its action and path followed by the system's message for its error code.
  // A Damaged error counts the digests it holds, here 2 and then 1.
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

}  // namespace
}  // namespace tarn::install
