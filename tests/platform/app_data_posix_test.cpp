// Elsewhere than on Windows, XDG_DATA_HOME and HOME stand in when LOCALAPPDATA is not set.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/app_data.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

// Order of choice: LOCALAPPDATA if it is set at all, then XDG_DATA_HOME only if it is absolute,
// then HOME with .local/share added if HOME is non-empty. Otherwise there is no folder, even when
// a relative XDG_DATA_HOME is set.
TEST(LocalAppData, FirstUsableVariableWins) {
  struct Case {
    const char* local;
    const char* xdg;
    const char* home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/l", "/x", "/h", "/l"},
      // LOCALAPPDATA is taken as it is, even empty or relative.
      {"", "/x", "/h", ""},
      {"rel", "/x", "/h", "rel"},
      {nullptr, "/x", "/h", "/x"},
      {nullptr, "x", "/h", "/h/.local/share"},
      {nullptr, "", "/h", "/h/.local/share"},
      {nullptr, nullptr, "/h", "/h/.local/share"},
      {nullptr, nullptr, "", std::nullopt},
      {nullptr, "x", nullptr, std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  // Shows unset apart from empty in the trace, since the cases treat the two differently.
  const auto shown = [](const char* value) {
    return value == nullptr ? std::string("(unset)") : '"' + std::string(value) + '"';
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.local) + " " + shown(c.xdg) + " " + shown(c.home));
    test::ScopedEnv local("LOCALAPPDATA", c.local);
    test::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    test::ScopedEnv home("HOME", c.home);
    const std::optional<std::filesystem::path> found = local_app_data();
    // Presence is compared first, and the paths only when both sides have one.
    EXPECT_EQ(found.has_value(), c.expected.has_value());
    if (found && c.expected) {
      EXPECT_EQ(found->string(), *c.expected);
    }
  }
}

}  // namespace
}  // namespace tarn::platform
