// A strict JSON tokenizer that knows where it stands (line and column, both from 1).
//
// Its refusals carry serde_json's wording and positions, because the launcher's logs and error
// texts quote them: the position is where the reader stopped, the column being the number of
// bytes consumed on the current line. Record readers (read.hpp) and the event reader are built
// from these pieces.
#ifndef TARN_PROTO_JSON_READER_HPP_
#define TARN_PROTO_JSON_READER_HPP_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "proto/json/error.hpp"

namespace tarn::json {

// A value found where something else was expected, described as in "invalid type: {}, expected {}":
// `null`, `boolean \`true\``, `integer \`5\``, `floating point \`1.0\``, `string "abc"`, `sequence`, `map`.
struct Unexpected {
  enum class Kind { kNull, kBool, kUnsigned, kSigned, kFloat, kString, kSequence, kMap };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;  // always negative
  double float_value = 0;
  std::string string;

  [[nodiscard]] std::string describe() const;
};

// A JSON number: a non-negative integer that fits 64 bits, a negative one that fits 64 bits, or
// anything else (fraction, exponent, too many digits, "-0") as floating point.
struct Number {
  Unexpected::Kind kind = Unexpected::Kind::kUnsigned;  // kUnsigned, kSigned or kFloat
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;

  [[nodiscard]] Unexpected unexpected() const;
};

// Refusals without a position; the reader gives them one (Reader::fix_position) where they surface.
[[nodiscard]] Error invalid_type(const Unexpected& found, std::string_view expected);
[[nodiscard]] Error invalid_value(const Unexpected& found, std::string_view expected);
[[nodiscard]] Error invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] Error duplicate_field(std::string_view name);
[[nodiscard]] Error missing_field(std::string_view name);
// "unknown variant `x`, expected one of `a`, `b`" ("expected `a`", "expected `a` or `b`" for one or two).
[[nodiscard]] Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

class Reader {
 public:
  // Nesting deeper than this many arrays and objects is refused with "recursion limit exceeded".
  static constexpr int kDepthLimit = 128;

  explicit Reader(std::string_view text) : text_(text) {}

  // Skips space, tab, line feed and carriage return; returns the next byte without consuming it.
  std::optional<char> skip_whitespace();
  [[nodiscard]] std::optional<char> peek() const;
  void eat() { ++index_; }
  [[nodiscard]] std::size_t offset() const { return index_; }

  // A refusal positioned where the reader stopped, or at the byte it is looking at.
  [[nodiscard]] Error error(std::string message) const;
  [[nodiscard]] Error peek_error(std::string message) const;
  // Gives a refusal that has no position yet the place where the reader stopped.
  [[nodiscard]] Error fix_position(Error error) const;

  // Values. Each skips white space first; a value of another kind is refused with
  // "invalid type: {found}, expected {expected}".
  std::expected<std::string, Error> read_string(std::string_view expected = "a string");
  std::expected<bool, Error> read_bool(std::string_view expected = "a boolean");
  // An integer from 0 to `max`; `expected` names the type ("u64", "u32").
  std::expected<std::uint64_t, Error> read_unsigned(std::uint64_t max, std::string_view expected);
  // Any value, fully checked (numbers in range, nesting depth), described for an error message.
  std::expected<Unexpected, Error> read_any();
  // Skips one well-formed value without keeping it, as for an unknown key; nesting costs no stack.
  std::expected<void, Error> skip_value();
  // Reads the value ahead and returns the refusal "invalid type: ..., expected {expected}" for it
  // (or the syntax error that stopped the reading).
  [[nodiscard]] Error invalid_type_here(std::string_view expected);

  // Arrays and objects. After skip_whitespace() has found "[" or "{", enter() consumes it and counts
  // the nesting depth; leave() undoes the count. Then Elements / Members walk the content, and
  // end_array() / end_object() consume the closing bracket.
  std::expected<void, Error> enter();
  void leave() { ++depth_; }
  std::expected<void, Error> read_colon();
  std::expected<void, Error> end_array();
  std::expected<void, Error> end_object();
  // Only white space may be left; anything else is "trailing characters".
  std::expected<void, Error> end();

 private:
  friend class Elements;
  friend class Members;

  [[nodiscard]] Error error_at(std::size_t index, std::string message) const;
  std::expected<bool, Error> next_entry(char close, bool& first);
  [[nodiscard]] char peek_or_null() const;
  std::expected<void, Error> parse_ident(std::string_view rest);
  // null, true or false, from its first letter `next` (peeked, not yet consumed).
  std::expected<Unexpected, Error> read_literal(char next);
  // A literal, string or number from its first byte `next`; anything else is "expected value".
  std::expected<Unexpected, Error> read_scalar(char next);
  std::expected<void, Error> scan_string(std::string* out);
  // After the backslash; decodes into `out` unless it is null (then \u escapes are only checked).
  std::expected<void, Error> parse_escape(std::string* out);
  std::expected<std::uint16_t, Error> decode_hex_escape();
  std::expected<void, Error> parse_unicode_escape(std::string& out);
  std::expected<Number, Error> parse_integer(bool positive);
  std::expected<Number, Error> parse_number(bool positive, std::uint64_t significand);
  std::expected<double, Error> parse_long_integer(bool positive, std::uint64_t significand);
  std::expected<double, Error> parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent);
  std::expected<double, Error> parse_decimal_overflow(bool positive, std::uint64_t significand,
                                                      std::int32_t exponent);
  std::expected<double, Error> parse_exponent(bool positive, std::uint64_t significand,
                                              std::int32_t exponent);
  std::expected<double, Error> parse_exponent_overflow(bool positive, bool zero_significand,
                                                       bool positive_exp);
  std::expected<double, Error> f64_from_parts(bool positive, std::uint64_t significand,
                                              std::int32_t exponent);
  std::expected<void, Error> ignore_integer();
  std::expected<void, Error> ignore_decimal();
  std::expected<void, Error> ignore_exponent();

  std::string_view text_;
  std::size_t index_ = 0;
  int depth_ = kDepthLimit;
};

// The elements of an array whose "[" Reader::enter() has consumed.
class Elements {
 public:
  explicit Elements(Reader& reader) : reader_(reader) {}
  // True when an element follows (white space skipped, ready to be read); false at "]", which is left
  // for Reader::end_array(). Refuses "trailing comma" and a missing ",".
  std::expected<bool, Error> next();

 private:
  Reader& reader_;
  bool first_ = true;
};

// The members of an object whose "{" Reader::enter() has consumed.
class Members {
 public:
  explicit Members(Reader& reader) : reader_(reader) {}
  // Reads the next key (unescaped) into `key` and returns true; returns false at "}", which is left
  // for Reader::end_object(). The caller then calls Reader::read_colon() and reads or skips the value.
  std::expected<bool, Error> next_key(std::string& key);

 private:
  Reader& reader_;
  bool first_ = true;
};

}  // namespace tarn::json

#endif  // TARN_PROTO_JSON_READER_HPP_
