/*
 * Exercises the record reader on two levels. read<T> parses a whole text into a record described
 * by a Describe specialization, taking either an object keyed by field name or an array in field
 * order. Reader and Members expose the lower-level steps that an event reader combines by hand.
 * Refusals are compared as whole displayed strings, with message, line and column, so any change
 * to wording or to position counting fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "proto/json/read.hpp"
#include "proto/json/reader.hpp"
#include "proto/records.hpp"
#include "proto/records_json.hpp"

namespace tarn::json {
namespace {

using launcher_proto::ApiError;
using launcher_proto::BuildManifest;
using launcher_proto::FileEntry;
using launcher_proto::LauncherManifest;
using launcher_proto::Signed;

// A record with every field type the reader supports and an optional last field.
struct Sample {
  std::string name;
  std::uint32_t count = 0;
  std::vector<std::uint64_t> sizes;
  // The reads below expect false when "on" is absent, so this initializer is not what a missing
  // optional field yields.
  bool on = true;
};

// A record of one field, whose array form has a length of one element.
struct Single {
  // With one field, refusals must say "1 element" and not "1 elements".
  std::string only;
};

}  // namespace

// Specialized in tarn::json, outside the anonymous namespace, because it specializes the reader's
// own template. Array form follows this tuple's order.
template <>
struct Describe<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields =
      std::make_tuple(field("name", &Sample::name), field("count", &Sample::count),
                      field("sizes", &Sample::sizes), optional_field("on", &Sample::on));
};

template <>
struct Describe<Single> {
  // The name appears in refusals as "expected struct Single".
  static constexpr std::string_view name = "Single";
  static constexpr auto fields = std::make_tuple(field("only", &Single::only));
};

namespace {

// A 64-hex-digit text used as the sha256 of both file entries; the reader takes it as an ordinary
// string.
constexpr std::string_view kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Turns a read into one comparable string: "(accepted)" on success, otherwise the error's display
// including its position.
template <class T>
std::string refusal(std::string_view text) {
  auto result = read<T>(text);
  if (result) return "(accepted)";
  return result.error().display();
}

TEST(JsonRead, ManifestInEitherFormWithUnknownMembersAndEscapes) {
  // Mixes an unknown member with deep, varied content, members in non-declaration order, one file
  // entry as an object and one as an array, and a size equal to the largest u64 value.
  const std::string text = std::string(R"({
    "extra": {"deep": [1, -2.5e-3, "x", null, true, {"k": []}]},
    "files": [
      {"sha256": ")") + std::string(kDigest) +
                           R"(", "size": 18446744073709551615, "path": "bin/game.exe"},
      ["data/a\u00e9.pak", 0, ")" +
                           std::string(kDigest) + R"("]
    ],
    "notes": "line\nbreak \"quoted\" \\ \/ \ud83d\ude00 \u00e9",
    "build_id": "b-1", "version": "1.0", "channel": "stable", "created": 7, "exe": "bin/game.exe"
  }
  )";
  auto manifest = read<BuildManifest>(text);
  ASSERT_TRUE(manifest) << manifest.error().display();
  EXPECT_EQ(manifest->build_id, "b-1");
  EXPECT_EQ(manifest->created, 7u);
  // Escapes are decoded, including "\/" to "/", and the escaped surrogate pair becomes one
  // four-byte UTF-8 character.
  EXPECT_EQ(manifest->notes, "line\nbreak \"quoted\" \\ / \xF0\x9F\x98\x80 \xC3\xA9");
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0], (FileEntry{"bin/game.exe", UINT64_MAX, std::string(kDigest)}));
  EXPECT_EQ(manifest->files[1], (FileEntry{"data/a\xC3\xA9.pak", 0, std::string(kDigest)}));

  // Array form takes the fields in declaration order: build_id, version, channel, created, notes,
  // exe, files.
  auto array_form = read<BuildManifest>(R"(["b", "v", "c", 0, "", "game.exe", []])");
  ASSERT_TRUE(array_form) << array_form.error().display();
  EXPECT_EQ(*array_form, (BuildManifest{"b", "v", "c", 0, "", "game.exe", {}}));
}

TEST(JsonRead, OtherRecords) {
  EXPECT_EQ(read<LauncherManifest>(R"({"version":"0.1.0-abcdef12","size":3,"sha256":"ab"})").value(),
            (LauncherManifest{"0.1.0-abcdef12", 3, "ab"}));
  // The payload holds JSON text inside a string, and it is returned as raw text, not parsed.
  EXPECT_EQ(read<Signed>(R"(["{\"a\":1}", "00ff"])").value(), (Signed{R"({"a":1})", "00ff"}));
  // An escape inside a key is decoded before matching, so it still names payload. Hex digits may
  // be upper or lower case.
  EXPECT_EQ(read<Signed>(R"({"p\u0061yload":"\u00C9\u00e9","signature":"\uD83D\uDE00"})").value(),
            (Signed{"\xC3\x89\xC3\xA9", "\xF0\x9F\x98\x80"}));
  // White space may surround the value. The object's member order differs from the record's field
  // order {code, message}.
  EXPECT_EQ(read<ApiError>(" \t\r\n{\"message\":\"m\",\"code\":\"maintenance\"} \n ").value(),
            (ApiError{"maintenance", "m"}));
}

TEST(JsonRead, OptionalTrailingFieldAndSmallTypes) {
  // 4294967295 is the largest u32 value and is accepted.
  EXPECT_EQ(read<Sample>(R"({"name":"a","count":4294967295,"sizes":[1,2]})")->on, false);
  // Array form may leave out only the trailing optional element. Two elements are refused below,
  // even though three are accepted.
  EXPECT_EQ(read<Sample>(R"(["a",1,[]])")->on, false);
  EXPECT_EQ(read<Sample>(R"(["a",1,[],true])")->on, true);
  EXPECT_EQ(read<Sample>(R"({"on":true,"sizes":[],"count":0,"name":""})")->on, true);

  // Column points at the byte where reading stopped. In the out-of-range count the prefix through
  // the colon is 20 bytes, so the ten digits end at column 30.
  const std::pair<std::string_view, std::string_view> refusals[] = {
      {R"(["a",1])", "invalid length 2, expected struct Sample with 4 elements at line 1 column 7"},
      {R"([])", "invalid length 0, expected struct Sample with 4 elements at line 1 column 2"},
      {R"(["a",1,[],true,1])", "trailing characters at line 1 column 16"},
      {R"({"name":"a","count":4294967296,"sizes":[]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30"},
      {R"({"name":"a","count":-3,"sizes":[]})",
       "invalid value: integer `-3`, expected u32 at line 1 column 22"},
      {R"({"name":"a","count":1,"sizes":[],"on":"yes"})",
       R"(invalid type: string "yes", expected a boolean at line 1 column 43)"},
      {R"({"name":"a","count":1,"sizes":[],"on":nul)", "EOF while parsing a value at line 1 column 41"},
      {R"({"name":"a","count":1,"sizes":[],"on":trux})", "expected ident at line 1 column 42"},
      {R"({"name":"a","count":1,"sizes":[1,"2"]})",
       R"(invalid type: string "2", expected u64 at line 1 column 36)"},
      {R"({"name":"a","count":1,"sizes":{}})", "invalid type: map, expected a sequence at line 1 column 30"},
      {R"({"name":"a","count":1,"sizes":[1,]})", "trailing comma at line 1 column 34"},
      {R"({"name":"a","count":1,"sizes":[1 2]})", "expected `,` or `]` at line 1 column 34"},
  };
  // Each text is printed on failure so a mismatched position can be traced.
  for (const auto& [text, message] : refusals) EXPECT_EQ(refusal<Sample>(text), message) << text;

  // One field is one element, not "1 elements".
  EXPECT_EQ(read<Single>(R"(["x"])")->only, "x");
  // Column 2 is the closing bracket, where the missing element is noticed.
  EXPECT_EQ(refusal<Single>("[]"),
            "invalid length 0, expected struct Single with 1 element at line 1 column 2");
}

// Refusals, with the place where the reader stopped.
TEST(JsonRead, RefusalsArePositioned) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n\t ", "EOF while parsing a value at line 2 column 2"},
      {"null", "invalid type: null, expected struct Signed at line 1 column 4"},
      {R"("abc")", R"(invalid type: string "abc", expected struct Signed at line 1 column 5)"},
      {"  -12 ", "invalid type: integer `-12`, expected struct Signed at line 1 column 5"},
      {"true", "invalid type: boolean `true`, expected struct Signed at line 1 column 4"},
      {"1.5", "invalid type: floating point `1.5`, expected struct Signed at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {R"({"payload":"a","payload":"b","signature":"s"})", "duplicate field `payload` at line 1 column 24"},
      {R"({"payload":"a","payload" : "b"})", "duplicate field `payload` at line 1 column 25"},
      {R"({"signature":"s"})", "missing field `payload` at line 1 column 17"},
      {"{\n}", "missing field `payload` at line 2 column 1"},
      {R"(["a"])", "invalid length 1, expected struct Signed with 2 elements at line 1 column 5"},
      {R"(["a","b","c"])", "trailing characters at line 1 column 10"},
      {R"(["a","b",])", "trailing comma at line 1 column 10"},
      {R"(["a",])", "trailing comma at line 1 column 6"},
      {R"(["a"  "b"])", "expected `,` or `]` at line 1 column 7"},
      {R"(["a")", "EOF while parsing a list at line 1 column 4"},
      {R"({"payload":"a","signature":"b"} x)", "trailing characters at line 1 column 33"},
      {R"({"payload":"a","signature":"b"}{})", "trailing characters at line 1 column 32"},
      {R"({"payload":"a","signature":"b",})", "trailing comma at line 1 column 32"},
      {R"({"payload":"a" "signature":"b"})", "expected `,` or `}` at line 1 column 16"},
      {R"({"payload" "a"})", "expected `:` at line 1 column 12"},
      {R"({5:1})", "key must be a string at line 1 column 2"},
      {R"({"payload":"a")", "EOF while parsing an object at line 1 column 14"},
      {R"({"payload":)", "EOF while parsing a value at line 1 column 11"},
      {"{\n  \"payload\": 1\n}", "invalid type: integer `1`, expected a string at line 2 column 14"},
      {R"({"payload":[]})", "invalid type: sequence, expected a string at line 1 column 11"},
      {"{\"payload\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {"{\"payload\":\"\xff\"}", "invalid unicode code point at line 1 column 14"},
      {"{\"payload\":\"\xc3\xa9\xed\xa0\x80\"}", "invalid unicode code point at line 1 column 18"},
      {R"({"payload":"\q"})", "invalid escape at line 1 column 14"},
      {R"({"payload":"\u12x4"})", "invalid escape at line 1 column 18"},
      {R"({"payload":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 18"},
      {R"({"payload":"\ud800x"})", "unexpected end of hex escape at line 1 column 19"},
      {R"({"payload":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 24"},
      {R"({"payload":"\u00)", "EOF while parsing a string at line 1 column 16"},
      {R"({"payload":"abc)", "EOF while parsing a string at line 1 column 15"},
      // An unknown member's value is checked all the same.
      {R"({"x":[1,],"payload":"a","signature":"b"})", "expected value at line 1 column 9"},
      {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
      {R"({"x":{1:1}})", "key must be a string at line 1 column 7"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":1.})", "invalid number at line 1 column 8"},
      {R"({"x":1e})", "invalid number at line 1 column 8"},
      {R"({"x":-})", "invalid number at line 1 column 7"},
      {"{\"x\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
      {R"({"x":"\z"})", "invalid escape at line 1 column 8"},
      {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
      {R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
      {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
      // Keys are matched exactly, after unescaping; unknown keys may repeat.
      {R"({"Payload":"a","signature":"b"})", "missing field `payload` at line 1 column 31"},
      {R"({"p\u0061yload":"a","signature":"b"})", "(accepted)"},
      {R"({"payload":"a","p\u0061yload":"b","signature":"c"})",
       "duplicate field `payload` at line 1 column 29"},
      {R"({"x":1,"x":[2],"payload":"a","signature":"b","x":{}})", "(accepted)"},
      // A skipped string is UTF-8 all the same, as a key or as a value.
      {"{\"x\":\"\xff\",\"payload\":\"a\",\"signature\":\"b\"}",
       "invalid unicode code point at line 1 column 8"},
      {"{\"x\":{\"\xc3\":1},\"payload\":\"a\",\"signature\":\"b\"}",
       "invalid unicode code point at line 1 column 9"},
      // \u escapes take hexadecimal digits of either case.
      {R"({"x":"\u00C9\uD83D\uDE00\u00e9","payload":"a","signature":"b"})", "(accepted)"},
      // White space is space, tab, line feed and carriage return only.
      {"\f{\"payload\":\"a\",\"signature\":\"b\"}", "expected value at line 1 column 1"},
      {"{\"payload\":\"a\",\v\"signature\":\"b\"}", "key must be a string at line 1 column 16"},
      {"{\"payload\":\"a\",\"signature\":\"b\"}\v", "trailing characters at line 1 column 32"},
  };
  // Every case is read as Signed, so the expected type in the messages is always struct Signed.
  for (const auto& [text, message] : cases) EXPECT_EQ(refusal<Signed>(text), message) << text;
}

// A control character anywhere in a longer string is refused right after it.
TEST(JsonRead, ControlCharacterPositionAtEveryOffset) {
  // Offsets 0 through 23 place the control byte at many positions of a 50-byte-plus string.
  for (std::size_t offset = 0; offset < 24; ++offset) {
    // The control byte follows the opening quote and `offset` letters. For offset 0 it is byte 2,
    // so the expected column is offset + 2.
    const std::string text = "\"" + std::string(offset, 'a') + "\x01" + std::string(24, 'b') + "\"";
    EXPECT_EQ(read<std::string>(text).error().display(),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                  std::to_string(offset + 2));
  }
}

// Refusals raised inside nested records name the inner type, for example FileEntry, and keep the
// position within the whole text.
TEST(JsonRead, ManifestRefusals) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"build_id":"b","channel":"c","created":1,"exe":"e","files":[]})",
       "missing field `version` at line 1 column 63"},
      {R"(["b","v","c",1,"n","e"])",
       "invalid length 6, expected struct BuildManifest with 7 elements at line 1 column 23"},
      {R"(["b","v","c",1,"n","e",[],[]])", "trailing characters at line 1 column 27"},
      {R"(["b","v","c",1,"n","e",{}])", "invalid type: map, expected a sequence at line 1 column 23"},
      {R"(["b","v","c",1,"n","e",[["p",1]]])",
       "invalid length 2, expected struct FileEntry with 3 elements at line 1 column 31"},
      {R"(["b","v","c",1,"n","e",[{"path":"p","size":1}]])", "missing field `sha256` at line 1 column 45"},
      {R"(["b","v","c",1,"n","e",[5]])",
       "invalid type: integer `5`, expected struct FileEntry at line 1 column 25"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(refusal<BuildManifest>(text), message) << text;
}

// How an unsigned 64-bit field takes numbers, and how refused numbers are shown.
TEST(JsonRead, UnsignedNumbers) {
  // The prefix up to the colon is 22 bytes, so a number n bytes long ends at column 22 + n: "-1"
  // ends at 24 and the 20-digit value at 42.
  const auto size_of = [](std::string_view number) {
    return read<LauncherManifest>(R"({"version":"v","size":)" + std::string(number) + R"(,"sha256":"s"})");
  };
  EXPECT_EQ(size_of("0")->size, 0u);
  EXPECT_EQ(size_of("18446744073709551615")->size, UINT64_MAX);

  // A negative that fits a signed 64-bit integer is reported as an integer. Anything below that,
  // "-0", fractions, exponents and values above the u64 range are reported as floating point, in
  // exponent form for large and small magnitudes as listed. Only a double overflow such as 1e400
  // is "number out of range", while 1e-400 underflows to 0.0. A leading "+" is not the start of
  // any value.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
      {"-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected u64"},
      {"-0", "invalid type: floating point `-0.0`, expected u64"},
      {"1.0", "invalid type: floating point `1.0`, expected u64"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"1E+2", "invalid type: floating point `100.0`, expected u64"},
      {"0.5", "invalid type: floating point `0.5`, expected u64"},
      {"25e-5", "invalid type: floating point `0.00025`, expected u64"},
      {"1e-7", "invalid type: floating point `1e-7`, expected u64"},
      {"1e16", "invalid type: floating point `1e16`, expected u64"},
      {"1e15", "invalid type: floating point `1000000000000000.0`, expected u64"},
      {"1.5e300", "invalid type: floating point `1.5e300`, expected u64"},
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"123456789012345678901234.5", "invalid type: floating point `1.2345678901234567e23`, expected u64"},
      {"0.000000000000000000000000000001234567890123456789",
       "invalid type: floating point `1.2345678901234567e-30`, expected u64"},
      {"1e-400", "invalid type: floating point `0.0`, expected u64"},
      {"0e99999999999", "invalid type: floating point `0.0`, expected u64"},
      {"1e400", "number out of range"},
      {"1e99999999999", "number out of range"},
      {"\"5\"", "invalid type: string \"5\", expected u64"},
      {"null", "invalid type: null, expected u64"},
      {"01", "invalid number"},
      {"1.", "invalid number"},
      {"1.e5", "invalid number"},
      {"1e", "invalid number"},
      {"-", "invalid number"},
      {"+1", "expected value"},
  };
  for (const auto& [number, message] : refused) {
    auto result = size_of(number);
    ASSERT_FALSE(result) << number;
    // message excludes the position; the two checks below confirm display() appends it.
    EXPECT_EQ(result.error().message, message) << number;
  }
  EXPECT_EQ(size_of("-1").error().display(), "invalid value: integer `-1`, expected u64 at line 1 column 24");
  EXPECT_EQ(size_of("18446744073709551616").error().display(),
            "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 42");
}

// Each bracket is only a byte in the text, so the 100000-deep skip below builds no recursion.
TEST(JsonRead, DeepNesting) {
  // An unknown member may nest as deep as it likes: skipping it costs no stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The nested lists sit in an unknown member, so they are skipped and the record still reads.
  EXPECT_TRUE(read<Signed>(R"({"x":)" + deep + R"(,"payload":"p","signature":"s"})"));
  const std::string open = R"({"x":)" + std::string(100000, '[');
  // The text is 5 + 100000 bytes and ends unclosed, so EOF is reported at column 100005.
  EXPECT_EQ(refusal<Signed>(open), "EOF while parsing a list at line 1 column 100005");

  // Read as values, arrays and objects nest at most 127 deep.
  const auto any = [](const std::string& text) {
    Reader reader(text);
    auto value = reader.read_any();
    return value ? std::string("ok") : value.error().display();
  };
  EXPECT_EQ(any(std::string(127, '[') + std::string(127, ']')), "ok");
  // The 128th bracket is byte 128, where the limit trips, so 127 is the deepest read_any allows.
  EXPECT_EQ(any(std::string(128, '[') + std::string(128, ']')),
            "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += R"({"a":)";
  // Each {"a": opener is 5 bytes, so the 128th opening brace is byte 127 * 5 + 1 = 636.
  EXPECT_EQ(any(objects), "recursion limit exceeded at line 1 column 636");
}

// The pieces an event reader is built from: walking an object's members and describing its values.
TEST(JsonReader, WalksObjectsAndDescribesValues) {
  // The test drives the calls in a fixed order: skip_whitespace to see the object, enter, Members
  // to walk the keys, read_colon before each value, then leave, end_object and end.
  Reader reader(R"( {"build_id": "b\"1", "event": "update_available", "n": null, "f": -2.5e0, "big": 12,
                     "neg": -7, "list": [1, [2]], "map": {"a": {}}, "t": false} )");
  ASSERT_EQ(reader.skip_whitespace(), '{');
  ASSERT_TRUE(reader.enter());
  Members members(reader);
  std::string key;
  std::string described;
  // next_key gives true with the key filled while members remain, and false at the closing brace,
  // which ends the loop.
  while (members.next_key(key).value()) {
    ASSERT_TRUE(reader.read_colon());
    if (key == "event") {
      // The tag is read as a plain string, with a label that refusals quote as the expected type.
      EXPECT_EQ(reader.read_string("variant identifier").value(), "update_available");
      continue;
    }
    auto value = reader.read_any();
    ASSERT_TRUE(value) << value.error().display();
    // describe() gives the refusal wording of a value. Strings are quoted with their escapes kept,
    // numbers are in backticks with -2.5e0 shown as `-2.5`, and lists and objects are only named
    // sequence or map.
    described += key + "=" + value->describe() + ";";
  }
  reader.leave();
  EXPECT_TRUE(reader.end_object());
  // end succeeds with only a trailing space left after the object.
  EXPECT_TRUE(reader.end());
  EXPECT_EQ(described,
            "build_id=string \"b\\\"1\";n=null;f=floating point `-2.5`;big=integer `12`;neg=integer `-7`;"
            "list=sequence;map=map;t=boolean `false`;");

  Reader tag(R"({"event": 5})");
  tag.skip_whitespace();
  ASSERT_TRUE(tag.enter());
  Members tag_members(tag);
  ASSERT_TRUE(tag_members.next_key(key).value());
  ASSERT_TRUE(tag.read_colon());
  // The 5 is byte 11 of {"event": 5}, after the brace, key, colon and space.
  EXPECT_EQ(tag.read_string("variant identifier").error().display(),
            "invalid type: integer `5`, expected variant identifier at line 1 column 11");

  // Read as a value, a number must fit a double and a list may not end in a comma; skipped, the
  // number passes and the comma is a missing value.
  const std::tuple<std::string_view, std::string_view, std::string_view> strictness[] = {
      {"1e400", "number out of range at line 1 column 5", "ok"},
      {"[1,]", "trailing comma at line 1 column 4", "expected value at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8", "key must be a string at line 1 column 8"},
  };
  // Two readers on the same text compare read_any and skip_value. The skip passes a number too
  // large for a double, and for a trailing comma it reports a missing value or key at the same
  // column.
  for (const auto& [text, as_value, skipped] : strictness) {
    Reader strict(text);
    Reader lenient(text);
    auto value = strict.read_any();
    auto skip = lenient.skip_value();
    EXPECT_EQ(value ? "ok" : value.error().display(), as_value) << text;
    EXPECT_EQ(skip ? "ok" : skip.error().display(), skipped) << text;
  }
}

TEST(JsonReader, RefusalTexts) {
  const std::string_view tags[] = {"update_available", "maintenance_started", "maintenance_over",
                                   "launcher_update"};
  // Four or more tags are listed as "one of" with commas, two are joined by "or", and one stands
  // alone. Matching is case-sensitive, so the capitalized tag is unknown.
  EXPECT_EQ(unknown_variant("Update_available", tags).message,
            "unknown variant `Update_available`, expected one of `update_available`, `maintenance_started`, "
            "`maintenance_over`, `launcher_update`");
  EXPECT_EQ(unknown_variant("x", std::span(tags, 2)).message,
            "unknown variant `x`, expected `update_available` or `maintenance_started`");
  EXPECT_EQ(unknown_variant("x", std::span(tags, 1)).message,
            "unknown variant `x`, expected `update_available`");
  EXPECT_EQ(missing_field("event").display(), "missing field `event`");
  EXPECT_EQ(duplicate_field("version").display(), "duplicate field `version`");

  Unexpected text;
  text.kind = Unexpected::Kind::kString;
  text.string = "tab\there \"q\" \\ \x01 \x7f caf\xC3\xA9 nb\xC2\xA0sp";
  EXPECT_EQ(invalid_type(text, "a boolean").message,
            "invalid type: string \"tab\\there \\\"q\\\" \\\\ \\u{1} \\u{7f} caf\xC3\xA9 nb\\u{a0}sp\", "
            "expected a boolean");
}

}  // namespace
}  // namespace tarn::json
