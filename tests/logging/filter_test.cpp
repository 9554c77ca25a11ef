/*
 * Tests the TARN_LOG filter. A table of values, each with the verdicts admits() must give for
 * pairs of level and target, runs as one parameterized test per value, and a second test checks
 * max_level(). The table shows the rules. The longest matching target prefix decides, and prefixes
 * compare as plain text. A later directive for the same target wins, and blanks and empty
 * directives are ignored. Any malformed directive or non-UTF-8 byte drops the whole value back to
 * the unset default of info, while an empty value admits nothing.
 */
#include "logging/filter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarn::logging {
namespace {

using enum Level;

// One expected answer: whether a record of this level from this target is admitted.
struct Verdict {
  Level level;
  const char* target;
  bool admitted;
};

struct FilterCase {
  const char* name;
  const char* value;  // TARN_LOG; nullptr: unset
  std::vector<Verdict> verdicts;
};

// Names the case in test output instead of dumping its bytes (pointers differ from run to run).
void PrintTo(const FilterCase& c, std::ostream* out) {
  *out << c.name;
}

// Parameterized over FilterCase, and each instantiation parses its own value.
class FilterFromEnv : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterFromEnv, AdmitsExactlyWhatTheDirectivesSay) {
  const Filter filter = Filter::from_env_value(GetParam().value);
  for (const Verdict& v : GetParam().verdicts) {
    EXPECT_EQ(filter.admits(v.level, v.target), v.admitted)
        << "level " << static_cast<int>(v.level) << " target " << v.target;
  }
}

// The verdicts of the single directive "info".
const std::vector<Verdict> kInfoVerdicts{
    {kError, "tarn_launcher", true},           {kWarn, "tarn_launcher::worker", true},
    {kInfo, "tarn_launcher::install", true},   {kInfo, "curl", true},
    {kDebug, "tarn_launcher::install", false}, {kTrace, "tarn_launcher", false},
};

// The last argument names each test after its case, so a failure shows, for example,
// LongestPrefixDecides. In that case tarn_launcher::fetch=off outranks tarn_launcher=debug for
// fetch, while curl, which matches no target, falls to the bare warn.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterFromEnv,
    testing::Values(
        FilterCase{"Unset", nullptr, kInfoVerdicts},
        FilterCase{"Empty", "", {{kError, "tarn_launcher", false}, {kError, "curl", false}}},
        FilterCase{"OnlyBlanksAndCommas", " , ", {{kError, "tarn_launcher", false}}},
        FilterCase{
            "BareLevel", "debug", {{kDebug, "tarn_launcher::fetch", true}, {kTrace, "tarn_launcher", false}}},
        FilterCase{"LevelNamesIgnoreCase",
                   "WaRn",
                   {{kWarn, "tarn_launcher", true}, {kInfo, "tarn_launcher", false}}},
        FilterCase{"Off", "off", {{kError, "tarn_launcher", false}}},
        FilterCase{"TargetOnly",
                   "tarn_launcher::install=trace",
                   {{kTrace, "tarn_launcher::install", true}, {kError, "tarn_launcher::worker", false}}},
        FilterCase{"LongestPrefixDecides",
                   "tarn_launcher=debug,warn,tarn_launcher::fetch=off",
                   {{kDebug, "tarn_launcher::worker", true},
                    {kTrace, "tarn_launcher::worker", false},
                    {kError, "tarn_launcher::fetch", false},
                    {kWarn, "curl", true},
                    {kInfo, "curl", false}}},
        FilterCase{"PrefixIsPlainText",
                   "error,tarn_launcher::work=debug",
                   {{kDebug, "tarn_launcher::worker", true}, {kDebug, "tarn_launcher::app", false}}},
        FilterCase{"LaterDirectiveForSameTargetHolds",
                   "curl=trace,info,curl=warn",
                   {{kInfo, "curl", false}, {kWarn, "curl", true}}},
        FilterCase{"BlanksAndEmptyDirectivesIgnored",
                   " debug ,, curl = off ,",
                   {{kDebug, "tarn_launcher", true}, {kError, "curl", false}}},
        FilterCase{"OneUnknownLevelDiscardsAll", "debug,tarn_launcher=loud", kInfoVerdicts},
        FilterCase{"BareWordThatIsNoLevel", "verbose", kInfoVerdicts},
        FilterCase{"MissingTarget", "=debug", kInfoVerdicts},
        FilterCase{"MissingLevel", "trace,curl=", kInfoVerdicts},
        FilterCase{"SpanSyntax", "tarn_launcher[job]=trace", kInfoVerdicts},
        FilterCase{"TwoEqualsSigns", "curl=debug=trace", kInfoVerdicts},
        FilterCase{"NotUtf8", "debug,\xff", kInfoVerdicts},
        FilterCase{"NotUtf8EvenIfReadable", "trace\xc0\xaf", kInfoVerdicts}),
    [](const testing::TestParamInfo<FilterCase>& param) { return std::string(param.param.name); });

TEST(Filter, MaxLevelIsTheMostVerboseAdmitted) {
  struct Case {
    const char* value;
    std::optional<Level> max;
  };
  // max_level is the most verbose level any directive admits, or none when nothing is admitted.
  // Warn with one target at trace gives trace, debug with curl=error gives debug, and unset gives
  // the default info.
  for (const Case& c : {Case{nullptr, kInfo}, Case{"", std::nullopt}, Case{"off,curl=off", std::nullopt},
                        Case{"warn,tarn_launcher::worker=trace", kTrace}, Case{"debug,curl=error", kDebug}}) {
    EXPECT_EQ(Filter::from_env_value(c.value).max_level(), c.max) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace tarn::logging
