/*
 * Checks the text Job::debug gives each listed variant: the bare name for the plain ones, and for
 * BuildAnnounced its build id in quotes, with quotes, backslashes and newlines escaped, an empty
 * id included.
 */
#include "worker/job.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::worker {
namespace {

TEST(Job, DebugFormIsTheVariantNameWithAQuotedBuildId) {
  const struct {
    Job job;
    std::string debug;
  } cases[] = {
      {{Job::Start{}}, "Start"},
      {{Job::Refresh{}}, "Refresh"},
      {{Job::BuildAnnounced{"b-1.2"}}, R"(BuildAnnounced("b-1.2"))"},
      {{Job::BuildAnnounced{"a\"b\\c\nd"}}, R"(BuildAnnounced("a\"b\\c\nd"))"},
      {{Job::BuildAnnounced{""}}, R"(BuildAnnounced(""))"},
      {{Job::Update{}}, "Update"},
      {{Job::Repair{}}, "Repair"},
      {{Job::SelfUpdate{}}, "SelfUpdate"},
      {{Job::RenewSession{}}, "RenewSession"},
  };
  // EXPECT_EQ does not stop the loop on a mismatch, so every failing case is reported in one run.
  for (const auto& c : cases) EXPECT_EQ(c.job.debug(), c.debug);
}

}  // namespace
}  // namespace tarn::worker
