#include "events/event.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "proto/debug_quote.hpp"
#include "proto/json/reader.hpp"

namespace tarn::events {
namespace {

constexpr std::string_view kTagKey = "event";
constexpr std::array<std::string_view, 4> kTags = {"update_available", "maintenance_started",
                                                   "maintenance_over", "launcher_update"};
constexpr std::string_view kExpected = "internally tagged enum Event";

// A value of a key that may turn out to be the variant's field once the tag is known, since the
// tag need not come first.
struct Candidate {
  std::string key;
  json::Unexpected value;
};

struct Walked {
  std::size_t tag = 0;
  std::vector<Candidate> candidates;
};

bool is_field_name(std::string_view key) {
  return key == "build_id" || key == "version";
}

std::expected<std::size_t, json::Error> read_tag(json::Reader& reader) {
  auto tag = reader.read_string("variant identifier");
  if (!tag) return std::unexpected(std::move(tag).error());
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i] == *tag) return i;
  }
  return std::unexpected(reader.fix_position(json::unknown_variant(*tag, kTags)));
}

// The members of the object whose "{" has been entered.
std::expected<Walked, json::Error> walk_members(json::Reader& reader) {
  Walked walked;
  std::optional<std::size_t> tag;
  json::Members members(reader);
  std::string key;
  for (;;) {
    auto more = members.next_key(key);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) break;
    if (key == kTagKey && tag) return std::unexpected(json::duplicate_field(kTagKey));
    if (auto colon = reader.read_colon(); !colon) return std::unexpected(std::move(colon).error());
    if (key == kTagKey) {
      auto index = read_tag(reader);
      if (!index) return std::unexpected(std::move(index).error());
      tag = *index;
      continue;
    }
    // Every other value is read in full, so a malformed one is refused wherever it stands.
    auto value = reader.read_any();
    if (!value) return std::unexpected(std::move(value).error());
    if (is_field_name(key)) walked.candidates.push_back(Candidate{key, std::move(*value)});
  }
  if (!tag) return std::unexpected(json::missing_field(kTagKey));
  walked.tag = *tag;
  return walked;
}

// The variant's own text field, taken from the members in the order they came.
std::expected<std::string, json::Error> field_text(const std::vector<Candidate>& candidates,
                                                   std::string_view name) {
  std::optional<std::string> text;
  for (const Candidate& candidate : candidates) {
    if (candidate.key != name) continue;
    if (text) return std::unexpected(json::duplicate_field(name));
    if (candidate.value.kind != json::Unexpected::Kind::kString) {
      return std::unexpected(json::invalid_type(candidate.value, "a string"));
    }
    text = candidate.value.string;
  }
  if (!text) return std::unexpected(json::missing_field(name));
  return std::move(*text);
}

std::expected<Event, json::Error> make_event(const Walked& walked) {
  switch (walked.tag) {
    case 0: {
      auto build_id = field_text(walked.candidates, "build_id");
      if (!build_id) return std::unexpected(std::move(build_id).error());
      return UpdateAvailable{std::move(*build_id)};
    }
    case 1:
      return MaintenanceStarted{};
    case 2:
      return MaintenanceOver{};
    default: {
      auto version = field_text(walked.candidates, "version");
      if (!version) return std::unexpected(std::move(version).error());
      return LauncherUpdate{std::move(*version)};
    }
  }
}

}  // namespace

std::expected<Event, json::Error> read_event(std::string_view text) {
  json::Reader reader(text);
  const std::optional<char> next = reader.skip_whitespace();
  if (!next) return std::unexpected(reader.peek_error("EOF while parsing a value"));
  if (*next != '{') return std::unexpected(reader.invalid_type_here(kExpected));
  if (auto entered = reader.enter(); !entered) return std::unexpected(std::move(entered).error());
  auto walked = walk_members(reader);
  reader.leave();
  // The closing brace is read even after a refusal, which then stands where the reader stopped.
  auto closed = reader.end_object();
  if (!walked) return std::unexpected(reader.fix_position(std::move(walked).error()));
  if (!closed) return std::unexpected(std::move(closed).error());
  // The field is checked before what follows the object, as the tag decides what the field is.
  auto event = make_event(*walked);
  if (!event) return event;
  if (auto end = reader.end(); !end) return std::unexpected(std::move(end).error());
  return event;
}

std::string debug_form(const Event& event) {
  struct Form {
    std::string operator()(const UpdateAvailable& e) const {
      return "UpdateAvailable { build_id: " + launcher_proto::debug_quoted(e.build_id) + " }";
    }
    std::string operator()(const MaintenanceStarted&) const { return "MaintenanceStarted"; }
    std::string operator()(const MaintenanceOver&) const { return "MaintenanceOver"; }
    std::string operator()(const LauncherUpdate& e) const {
      return "LauncherUpdate { version: " + launcher_proto::debug_quoted(e.version) + " }";
    }
  };
  return std::visit(Form{}, event);
}

}  // namespace tarn::events
