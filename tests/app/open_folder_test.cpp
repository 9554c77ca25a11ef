/*
 * Checks how open_data_folder reports its failures through the log. With LOCALAPPDATA,
 * XDG_DATA_HOME and HOME all unset, it logs exactly one error naming the missing variables. With
 * LOCALAPPDATA set but a PATH that finds no program, it still creates the tarn folder and then
 * logs an error for the opener that could not start.
 */
#include "app/open_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "logging/capture.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

using test::ScopedEnv;

TEST(OpenDataFolder, WithoutADataFolderOnlyAnErrorIsLogged) {
  ScopedEnv local("LOCALAPPDATA", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  // Nothing may be started: an opener would find this PATH empty anyway.
  ScopedEnv path("PATH", "");
  logging::Capture log;
  open_data_folder();
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, logging::Level::kError);
  EXPECT_EQ(records[0].target, "tarn_launcher::app");
  EXPECT_EQ(records[0].message, "data folder");
  EXPECT_EQ(records[0].field("error"), "no LOCALAPPDATA / HOME");
}

TEST(OpenDataFolder, AnOpenerThatCannotStartIsLogged) {
  test::TempDir dir;
  ScopedEnv local("LOCALAPPDATA", test::utf8_text(dir.path()).c_str());
  // PATH names a folder inside the temporary folder that does not exist, so no opener program can
  // be found on it.
  ScopedEnv path("PATH", test::utf8_text(dir / "no-such-bin").c_str());
  logging::Capture log;
  open_data_folder();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tarn"));  // created on the way
  // Only records with this message are counted, because the folder creation may log records of its
  // own.
  const auto records = log.with_message("opening the data folder");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, logging::Level::kError);
  EXPECT_TRUE(records[0].field("error"));
}

}  // namespace
}  // namespace tarn::app
