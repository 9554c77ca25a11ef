/*
 * Checks the writing side against the reader. json::quoted escapes bytes into a JSON string
 * literal, and write_pretty lays out a BuildManifest with two-space indentation in field order.
 * The round-trip tests feed the writer's output back through json::read and require the same bytes
 * or record, so writer and reader must agree on every escape.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "proto/json/read.hpp"
#include "proto/json/write.hpp"
#include "proto/records.hpp"
#include "proto/records_json.hpp"

namespace tarn::launcher_proto {
namespace {

TEST(JsonWrite, StringEscapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", R"("")"},
      {"plain / text \x7f", "\"plain / text \x7f\""},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\0\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(json::quoted(text), expected) << text;
}

// Special characters at every offset of a longer text, so that each lands in every place of a
// machine word the escaper scans at once.
TEST(JsonWrite, StringsRoundTripWithSpecialsAtEveryOffset) {
  const std::string_view specials[] = {"\"",   "\\",      "\n", "\x1f", std::string_view("\0", 1),
                                       "\x7f", "\xC3\xA9"};
  for (std::string_view special : specials) {
    for (std::size_t offset = 0; offset < 20; ++offset) {
      // The text is offset letters, the special, then 19 - offset letters, so the special moves
      // through positions 0 to 19 of an otherwise fixed-length text.
      const std::string text =
          std::string(offset, 'a') + std::string(special) + std::string(19 - offset, 'b');
      const std::string quoted = json::quoted(text);
      // No byte below 0x20 may reach the output. Read as unsigned, UTF-8 bytes are above 0x80 and
      // pass this check.
      for (char c : quoted) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << offset;
      auto back = json::read<std::string>(quoted);
      ASSERT_TRUE(back) << back.error().display();
      EXPECT_EQ(*back, text) << offset;
    }
  }
}

TEST(JsonWrite, PrettyManifestLayout) {
  const BuildManifest manifest{"b-2",
                               "2.0",
                               "beta",
                               1700000000,
                               "notes",
                               "bin/game.exe",
                               {{"bin/game.exe", 10, "aa"}, {"data/x.pak", 0, "bb"}}};
  EXPECT_EQ(write_pretty(manifest),
            "{\n"
            "  \"build_id\": \"b-2\",\n"
            "  \"version\": \"2.0\",\n"
            "  \"channel\": \"beta\",\n"
            "  \"created\": 1700000000,\n"
            "  \"notes\": \"notes\",\n"
            "  \"exe\": \"bin/game.exe\",\n"
            "  \"files\": [\n"
            "    {\n"
            "      \"path\": \"bin/game.exe\",\n"
            "      \"size\": 10,\n"
            "      \"sha256\": \"aa\"\n"
            "    },\n"
            "    {\n"
            "      \"path\": \"data/x.pak\",\n"
            "      \"size\": 0,\n"
            "      \"sha256\": \"bb\"\n"
            "    }\n"
            "  ]\n"
            "}");

  const BuildManifest empty{"b", "v", "c", 0, "", "e", {}};
  // An empty files list is written inline as [], with no line breaks inside.
  EXPECT_EQ(write_pretty(empty),
            "{\n  \"build_id\": \"b\",\n  \"version\": \"v\",\n  \"channel\": \"c\",\n  \"created\": 0,\n"
            "  \"notes\": \"\",\n  \"exe\": \"e\",\n  \"files\": []\n}");
}

TEST(JsonWrite, PrettyManifestReadsBackEqual) {
  // Quotes, control bytes, non-ASCII text, a backslash in a path, an empty digest and the largest
  // u64 value all have to survive the round trip.
  const BuildManifest manifest{"b_1.0+x",
                               "1.0 \"beta\"",
                               "stable",
                               UINT64_MAX,
                               "line one\nline \"two\"\t\\ caf\xC3\xA9 \xF0\x9F\x98\x80 \x01\x7f /",
                               "bin/g\xC3\xA4me.exe",
                               {{"bin/g\xC3\xA4me.exe", 123, std::string(64, 'a')}, {"x\\y", 0, ""}}};
  const std::string text = write_pretty(manifest);
  // Checks that the short escapes actually appear in the output, not only that the text reads
  // back.
  EXPECT_NE(text.find(R"("notes": "line one\nline \"two\"\t\\ caf)"), std::string::npos) << text;
  auto back = json::read<BuildManifest>(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, manifest);
}

}  // namespace
}  // namespace tarn::launcher_proto
