/*
 * Renders a Job for the log by visiting its variant with DebugForm, which has one overload for
 * each alternative. Only BuildAnnounced carries data, and its id is appended through
 * append_debug_quoted.
 */
#include "worker/job.hpp"

#include "proto/debug_quote.hpp"

namespace tarn::worker {
namespace {

struct DebugForm {
  std::string operator()(const Job::Start&) const { return "Start"; }
  std::string operator()(const Job::Refresh&) const { return "Refresh"; }
  std::string operator()(const Job::BuildAnnounced& job) const {
    std::string out = "BuildAnnounced(";
    launcher_proto::append_debug_quoted(out, job.build_id);
    out += ')';
    return out;
  }
  std::string operator()(const Job::Update&) const { return "Update"; }
  std::string operator()(const Job::Repair&) const { return "Repair"; }
  std::string operator()(const Job::SelfUpdate&) const { return "SelfUpdate"; }
  std::string operator()(const Job::RenewSession&) const { return "RenewSession"; }
};

}  // namespace

std::string Job::debug() const {
  // std::visit needs an overload for every alternative, so a new Job kind does not compile until
  // DebugForm handles it.
  return std::visit(DebugForm{}, kind);
}

}  // namespace tarn::worker
