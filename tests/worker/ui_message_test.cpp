/*
 * Checks UiMessage::debug for every variant in one table: variants without fields print as a bare
 * name, one-field variants print their value in parentheses, and Progress and Refreshed print
 * named fields in braces. Strings are quoted with their quotes and tabs escaped, and an optional
 * installed build prints as Some(...) or None.
 */
#include "worker/ui_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::worker {
namespace {

TEST(UiMessage, DebugFormShowsTheVariantAndItsQuotedContent) {
  // The expected Refreshed forms show only build_id and version of the manifest, so a manifest
  // with just those two fields set is enough.
  const launcher_proto::BuildManifest manifest{.build_id = "b-2", .version = "2.0"};
  const struct {
    UiMessage message;
    std::string debug;
  } cases[] = {
      {{UiMessage::Busy{true}}, "Busy(true)"},
      {{UiMessage::Status{"Ready to play."}}, R"(Status("Ready to play."))"},
      {{UiMessage::Error{"say \"no\"\t"}}, R"(Error("say \"no\"\t"))"},
      {{UiMessage::Progress{.label = "Verifying files", .done = 10, .total = 20}},
       R"(Progress { label: "Verifying files", done: 10, total: 20 })"},
      {{UiMessage::JobDone{}}, "JobDone"},
      {{UiMessage::Refreshed{.manifest = manifest, .installed = "b-1", .ready = false}},
       R"(Refreshed { build_id: "b-2", version: "2.0", installed: Some("b-1"), ready: false })"},
      {{UiMessage::Refreshed{.manifest = manifest, .installed = std::nullopt, .ready = true}},
       R"(Refreshed { build_id: "b-2", version: "2.0", installed: None, ready: true })"},
      {{UiMessage::NewVersion{false}}, "NewVersion(false)"},
      {{UiMessage::Maintenance{true}}, "Maintenance(true)"},
      {{UiMessage::LauncherAvailable{"0.3.0-0badcafe"}}, R"(LauncherAvailable("0.3.0-0badcafe"))"},
      {{UiMessage::Close{}}, "Close"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message.debug(), c.debug);
}

}  // namespace
}  // namespace tarn::worker
