/*
 * Checks the text that SelfUpdateError::display gives for a missing rollback file and for an I/O
 * failure, with the path printed bare even when it contains a space.
 */
#include "selfupdate/error.hpp"

#include <gtest/gtest.h>

namespace tarn::selfupdate {
namespace {

TEST(SelfUpdateError, DisplaysWhatPathAndCauseWithThePathUnquoted) {
  const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
  struct Case {
    SelfUpdateError error;
    std::string text;
  };
  const Case cases[] = {
      {{SelfUpdateError::NothingToRollBack{"/data/tarn/launcher/tarn-launcher.old.exe"}},
       "nothing to roll back to: /data/tarn/launcher/tarn-launcher.old.exe is missing"},
      {SelfUpdateError::io("renaming aside", "/data/my launcher/tarn-launcher.exe", missing),
       "renaming aside /data/my launcher/tarn-launcher.exe: " + missing.message()},
  };
  // The I/O form is "what path: cause", where the cause is the error code's own message. The
  // expectation therefore builds it from missing.message().
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

}  // namespace
}  // namespace tarn::selfupdate
