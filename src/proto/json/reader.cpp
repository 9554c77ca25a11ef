#include "proto/json/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "platform/unicode.hpp"
#include "proto/debug_quote.hpp"
#include "proto/json/plain_run.hpp"
#include "proto/text.hpp"

namespace tarn::json {
namespace {

// Refusal texts used on more than one path, so that each condition gets the same wording wherever
// it is detected.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kOutOfRange = "number out of range";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";

using Kind = Unexpected::Kind;

// Limits for the overflow checks: the significand is kept in 64 unsigned bits and the exponent in
// a signed 32-bit int.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
unsigned digit_of(char c) {
  return static_cast<unsigned>(c - '0');
}

// Would `value * 10 + digit` exceed `max`?
template <class T>
bool overflows(T value, unsigned digit, T max) {
  // The digit is compared only when value equals max / 10. For u64, max / 10 is
  // 1844674407370955161 and max % 10 is 5, so from that value a digit of 5 still fits and a digit
  // of 6 overflows.
  return value >= max / 10 && (value > max / 10 || static_cast<T>(digit) > max % 10);
}

// 1e0 through 1e308, each the double nearest to the power.
const std::array<double, 309>& powers_of_ten() {
  // Built once on first use. Each entry is parsed from the text "1e<i>" by from_chars, which
  // yields the correctly rounded double.
  static const std::array<double, 309> table = [] {
    std::array<double, 309> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::string text = fmt::format("1e{}", i);
      std::from_chars(text.data(), text.data() + text.size(), t[i]);
    }
    return t;
  }();
  return table;
}

// Shortest text that reads back as `value`, laid out as Rust's ryu crate writes an f64:
// "1.0", "1000.0", "0.001", "1e-7", "1.8446744073709552e19".
std::string format_float(double value) {
  std::array<char, 64> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  // If to_chars fails the view is empty, and the function then returns an empty string through the
  // npos branch below.
  std::string_view sci(buffer.data(), ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  // Shortest scientific text looks like "1.25e+01": the digits are collected without the point,
  // and the exponent is parsed after its '+' is dropped (from_chars takes a leading '-').
  const std::size_t e = sci.find('e');
  if (e == std::string_view::npos) return out.append(sci);  // inf or nan; JSON numbers never are
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const auto length = static_cast<int>(digits.size());
  // kk is where the decimal point falls within the digit string. For 1000, to_chars gives "1e+03",
  // so digits is "1", exponent is 3, kk is 4 and k is 3.
  const int kk = exponent + 1;  // 10^(kk-1) <= |value| < 10^kk
  const int k = kk - length;
  // Whole numbers up to 16 digits are padded with zeros: "1" plus "000" plus ".0" gives "1000.0".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 12.5 has digits "125" and kk 2, giving "12.5".
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // Small magnitudes down to 1e-5 take leading zeros: 0.001 has kk -2, giving "0." then "00"
    // then "1".
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // Everything else is written in exponent form without a '+': 1e-7 has kk -6 and gives "1e-7";
    // 2^64 has 17 digits and kk 20 and gives "1.8446744073709552e19".
    out.push_back(digits.front());
    if (length > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    fmt::format_to(std::back_inserter(out), "e{}", kk - 1);
  }
  return out;
}

// The value of one hex digit of either case, or -1, which the caller treats as invalid.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character that a one-letter escape stands for; '\0' for a letter that is no escape.
char unescaped(char letter) {
  switch (letter) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '/':
      return '/';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return '\0';
  }
}

// An Unexpected of the given kind, with every other field left at its default.
Unexpected found(Kind kind) {
  Unexpected u;
  u.kind = kind;
  return u;
}

Unexpected found_bool(bool value) {
  Unexpected u = found(Kind::kBool);
  u.boolean = value;
  return u;
}

Unexpected found_string(std::string value) {
  Unexpected u = found(Kind::kString);
  u.string = std::move(value);
  return u;
}

Error positionless(std::string message) {
  return Error{std::move(message), 0, 0};
}

}  // namespace

// Produces the "found" half of the invalid type and invalid value messages, e.g. "integer `5`",
// "floating point `-0.0`", or a string in debug quotes.
std::string Unexpected::describe() const {
  switch (kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::kUnsigned:
      return fmt::format("integer `{}`", unsigned_value);
    case Kind::kSigned:
      return fmt::format("integer `{}`", signed_value);
    case Kind::kFloat:
      return fmt::format("floating point `{}`", format_float(float_value));
    case Kind::kString:
      return "string " + launcher_proto::debug_quoted(string);
    case Kind::kSequence:
      return "sequence";
    case Kind::kMap:
      return "map";
  }
  // Reached only for a kind outside the enumerators.
  return {};
}

// All three numeric fields are copied whatever the kind; describe reads only the one that matches
// it.
Unexpected Number::unexpected() const {
  Unexpected u = found(kind);
  u.unsigned_value = unsigned_value;
  u.signed_value = signed_value;
  u.float_value = float_value;
  return u;
}

Error invalid_type(const Unexpected& found_value, std::string_view expected) {
  return positionless(fmt::format("invalid type: {}, expected {}", found_value.describe(), expected));
}

Error invalid_value(const Unexpected& found_value, std::string_view expected) {
  return positionless(fmt::format("invalid value: {}, expected {}", found_value.describe(), expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return positionless(fmt::format("invalid length {}, expected {}", length, expected));
}

Error duplicate_field(std::string_view name) {
  return positionless(fmt::format("duplicate field `{}`", name));
}

Error missing_field(std::string_view name) {
  return positionless(fmt::format("missing field `{}`", name));
}

// Example: for `x` with three names a, b, c the message is "unknown variant `x`, expected one of
// `a`, `b`, `c`"; with two names it is "expected `a` or `b`".
Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  std::string message = fmt::format("unknown variant `{}`, ", variant);
  switch (expected.size()) {
    case 0:
      message += "there are no variants";
      break;
    case 1:
      message += fmt::format("expected `{}`", expected[0]);
      break;
    case 2:
      message += fmt::format("expected `{}` or `{}`", expected[0], expected[1]);
      break;
    default:
      message += "expected one of ";
      for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i > 0) message += ", ";
        message += fmt::format("`{}`", expected[i]);
      }
  }
  return positionless(std::move(message));
}

// --- position and single bytes ---

std::optional<char> Reader::skip_whitespace() {
  // Only the four JSON white space bytes are skipped. The first other byte is returned but not
  // consumed. At the end of the text the result is nullopt and the index equals the size.
  while (index_ < text_.size()) {
    const char c = text_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

std::optional<char> Reader::peek() const {
  if (index_ < text_.size()) return text_[index_];
  return std::nullopt;
}

// At the end of the text this gives '\0', which matches no digit or punctuation the callers test
// for, so the end stops a scan just as any other byte would.
char Reader::peek_or_null() const {
  return index_ < text_.size() ? text_[index_] : '\0';
}

Error Reader::error_at(std::size_t index, std::string message) const {
  const std::string_view before = text_.substr(0, index);
  const std::size_t newline = before.rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto lines = static_cast<std::size_t>(
      std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  return Error{std::move(message), 1 + lines, index - line_start};
}

Error Reader::error(std::string message) const {
  return error_at(index_, std::move(message));
}

// Counts the next unread byte as if it had been read, so the reported column is that byte's own
// 1-based column. The index is clamped to the end of the text.
Error Reader::peek_error(std::string message) const {
  return error_at(std::min(text_.size(), index_ + 1), std::move(message));
}

// An error that already has a line keeps it, so the innermost position wins when errors pass up
// through nested readers.
Error Reader::fix_position(Error e) const {
  if (e.line != 0) return e;
  return error(std::move(e.message));
}

// Each byte is consumed before it is compared, so a mismatch is reported at the mismatched byte:
// "nul!" fails at the '!'.
std::expected<void, Error> Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofValue)));
    if (text_[index_++] != expected) return std::unexpected(error("expected ident"));
  }
  return {};
}

// --- strings ---

// After the opening quote. With `out` the content is decoded into it; without, the string is only
// checked (escapes are not decoded, so a lone surrogate escape passes, as for any skipped value).
std::expected<void, Error> Reader::scan_string(std::string* out) {
  // start is the first content byte, after the opening quote. run marks the start of the plain
  // stretch that has not yet been copied to out.
  const std::size_t start = index_;
  std::size_t run = index_;
  const std::size_t n = text_.size();
  for (;;) {
    // Skips plain bytes in bulk and stops at a quote, a backslash, a control byte or the end.
    index_ = detail::plain_run_end(text_, index_);
    if (index_ == n) return std::unexpected(error(std::string(kEofString)));
    const char c = text_[index_];
    if (c == '"') {
      if (out != nullptr) out->append(text_.substr(run, index_ - run));
      const std::string_view raw = text_.substr(start, index_ - start);
      ++index_;
      // Escapes are ASCII, so the raw text is UTF-8 exactly when the decoded one is.
      if (!launcher_proto::valid_utf8(raw)) return std::unexpected(error("invalid unicode code point"));
      return {};
    }
    if (c == '\\') {
      if (out != nullptr) out->append(text_.substr(run, index_ - run));
      // Steps over the backslash. parse_escape appends the decoded character, and copying resumes
      // after the escape.
      ++index_;
      if (auto escaped = parse_escape(out); !escaped) return escaped;
      run = index_;
      continue;
    }
    // A decoding read counts the control character as read, a skipping one stops before it.
    if (out != nullptr) ++index_;
    return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

// Called just after a backslash. A backslash at the very end reports an unfinished string, and a
// letter outside the table reports invalid escape.
std::expected<void, Error> Reader::parse_escape(std::string* out) {
  if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofString)));
  const char letter = text_[index_++];
  if (letter == 'u') {
    if (out != nullptr) return parse_unicode_escape(*out);
    // When only checking, the four hex digits are still verified, but surrogates are not paired.
    auto unit = decode_hex_escape();
    if (!unit) return std::unexpected(std::move(unit).error());
    return {};
  }
  const char c = unescaped(letter);
  if (c == '\0') return std::unexpected(error(std::string(kInvalidEscape)));
  if (out != nullptr) out->push_back(c);
  return {};
}

std::expected<std::uint16_t, Error> Reader::decode_hex_escape() {
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return std::unexpected(error(std::string(kEofString)));
  }
  unsigned value = 0;
  bool ok = true;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[index_ + i]);
    ok = ok && digit >= 0;
    value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
  }
  index_ += 4;
  if (!ok) return std::unexpected(error(std::string(kInvalidEscape)));
  return static_cast<std::uint16_t>(value);
}

std::expected<void, Error> Reader::parse_unicode_escape(std::string& out) {
  auto first = decode_hex_escape();
  if (!first) return std::unexpected(std::move(first).error());
  const std::uint16_t n1 = *first;
  // A trailing surrogate cannot stand first.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return std::unexpected(error(std::string(kLoneSurrogate)));
  // A code unit outside both surrogate ranges is already a whole code point and is appended
  // directly.
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    platform::append_utf8(out, n1);
    return {};
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (char expected : {'\\', 'u'}) {
    if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofString)));
    if (text_[index_++] != expected) return std::unexpected(error("unexpected end of hex escape"));
  }
  auto second = decode_hex_escape();
  if (!second) return std::unexpected(std::move(second).error());
  const std::uint16_t n2 = *second;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error(std::string(kLoneSurrogate)));
  platform::append_utf8(out, ((static_cast<std::uint32_t>(n1 - 0xD800) << 10) | static_cast<std::uint32_t>(n2 - 0xDC00)) +
                     0x10000);
  return {};
}

// A non-string value is read in full by invalid_type_here, so the refusal names it and stands
// after it.
std::expected<std::string, Error> Reader::read_string(std::string_view expected) {
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*next != '"') return std::unexpected(invalid_type_here(expected));
  eat();
  std::string out;
  if (auto scanned = scan_string(&out); !scanned) return std::unexpected(std::move(scanned).error());
  return out;
}

// --- numbers ---

std::expected<Number, Error> Reader::parse_integer(bool positive) {
  // Called after any '-' has been consumed; positive carries the sign.
  if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofValue)));
  const char first = text_[index_++];
  if (first == '0') {
    // Only one leading zero.
    if (is_digit(peek_or_null())) return std::unexpected(peek_error(std::string(kInvalidNumber)));
    return parse_number(positive, 0);
  }
  if (first < '1' || first > '9') return std::unexpected(error(std::string(kInvalidNumber)));
  // Digits are accumulated in 64 bits while they fit.
  std::uint64_t significand = digit_of(first);
  for (;;) {
    const char c = peek_or_null();
    if (!is_digit(c)) return parse_number(positive, significand);
    // Too large for 64 bits: carry on as floating point.
    if (overflows(significand, digit_of(c), kU64Max)) {
      // Example: 18446744073709551616 stops at significand 1844674407370955161 with the final '6'
      // unread. parse_long_integer then raises the exponent once for that digit without adding its
      // value.
      auto f = parse_long_integer(positive, significand);
      if (!f) return std::unexpected(std::move(f).error());
      Number number;
      number.kind = Kind::kFloat;
      number.float_value = *f;
      return number;
    }
    ++index_;
    significand = significand * 10 + digit_of(c);
  }
}

// Picks the kind once the integer part is done: a '.' or an exponent makes it floating point,
// otherwise the sign decides.
std::expected<Number, Error> Reader::parse_number(bool positive, std::uint64_t significand) {
  Number number;
  const char c = peek_or_null();
  if (c == '.' || c == 'e' || c == 'E') {
    auto f = c == '.' ? parse_decimal(positive, significand, 0) : parse_exponent(positive, significand, 0);
    if (!f) return std::unexpected(std::move(f).error());
    number.kind = Kind::kFloat;
    number.float_value = *f;
  } else if (positive) {
    number.kind = Kind::kUnsigned;
    number.unsigned_value = significand;
  } else if (significand == 0 || significand > std::uint64_t{1} << 63) {
    // "-0" and negatives beyond 64 bits are floating point.
    number.kind = Kind::kFloat;
    // "-0" becomes -0.0, so a signed zero survives.
    number.float_value = -static_cast<double>(significand);
  } else {
    number.kind = Kind::kSigned;
    // ~s + 1 is -s modulo 2^64, so s = 5 gives -5 and s = 2^63 gives INT64_MIN, which is why 2^63
    // itself stays signed.
    number.signed_value = static_cast<std::int64_t>(~significand + 1);
  }
  return number;
}

// exponent counts the integer digits that did not fit, each of which scales the significand by
// ten.
std::expected<double, Error> Reader::parse_long_integer(bool positive, std::uint64_t significand) {
  std::int32_t exponent = 0;
  for (;;) {
    const char c = peek_or_null();
    if (is_digit(c)) {
      ++index_;
      ++exponent;
    } else if (c == '.') {
      return parse_decimal(positive, significand, exponent);
    } else if (c == 'e' || c == 'E') {
      return parse_exponent(positive, significand, exponent);
    } else {
      return f64_from_parts(positive, significand, exponent);
    }
  }
}

// exponent_after falls by one for each fraction digit taken: "1.25" gives significand 125 and
// exponent -2.
std::expected<double, Error> Reader::parse_decimal(bool positive, std::uint64_t significand,
                                                   std::int32_t exponent_before) {
  ++index_;  // '.'
  std::int32_t exponent_after = 0;
  while (is_digit(peek_or_null())) {
    const unsigned digit = digit_of(text_[index_]);
    if (overflows(significand, digit, kU64Max)) {
      return parse_decimal_overflow(positive, significand, exponent_before + exponent_after);
    }
    ++index_;
    significand = significand * 10 + digit;
    --exponent_after;
  }
  // At least one digit after the point.
  if (exponent_after == 0) {
    // "1." at the end of the text reports an unfinished value; "1.x" reports invalid number at the
    // 'x'.
    return std::unexpected(peek_error(std::string(peek() ? kInvalidNumber : kEofValue)));
  }
  const std::int32_t exponent = exponent_before + exponent_after;
  const char c = peek_or_null();
  if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent);
  return f64_from_parts(positive, significand, exponent);
}

std::expected<double, Error> Reader::parse_decimal_overflow(bool positive, std::uint64_t significand,
                                                            std::int32_t exponent) {
  // Further digits no longer change the value.
  while (is_digit(peek_or_null())) ++index_;
  const char c = peek_or_null();
  if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent);
  return f64_from_parts(positive, significand, exponent);
}

std::expected<double, Error> Reader::parse_exponent(bool positive, std::uint64_t significand,
                                                    std::int32_t starting_exp) {
  // An optional sign follows the 'e'; after it at least one digit is required.
  ++index_;  // 'e' or 'E'
  bool positive_exp = true;
  if (peek_or_null() == '+') {
    ++index_;
  } else if (peek_or_null() == '-') {
    ++index_;
    positive_exp = false;
  }
  if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofValue)));
  const char first = text_[index_++];
  if (!is_digit(first)) return std::unexpected(error(std::string(kInvalidNumber)));
  auto exp = static_cast<std::int32_t>(digit_of(first));
  while (is_digit(peek_or_null())) {
    const unsigned digit = digit_of(text_[index_]);
    ++index_;
    // The digit has already been consumed, so any remaining digits are left to
    // parse_exponent_overflow.
    if (overflows(exp, digit, kI32Max))
      return parse_exponent_overflow(positive, significand == 0, positive_exp);
    exp = exp * 10 + static_cast<std::int32_t>(digit);
  }
  // The sum is formed in 64 bits and clamped, so an exponent that already counts long-integer
  // digits cannot wrap when a near-limit written exponent is added. A clamped large value is then
  // refused or gives zero in f64_from_parts.
  const std::int64_t wide =
      positive_exp ? std::int64_t{starting_exp} + exp : std::int64_t{starting_exp} - exp;
  const auto final_exp = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(wide, std::numeric_limits<std::int32_t>::min(), kI32Max));
  return f64_from_parts(positive, significand, final_exp);
}

// A negative exponent this large underflows, and a zero significand stays zero. Either way the
// result is a zero of the value's sign once the remaining digits are consumed.
std::expected<double, Error> Reader::parse_exponent_overflow(bool positive, bool zero_significand,
                                                             bool positive_exp) {
  // Refused rather than read as infinity.
  if (!zero_significand && positive_exp) return std::unexpected(error(std::string(kOutOfRange)));
  while (is_digit(peek_or_null())) ++index_;
  return positive ? 0.0 : -0.0;
}

// The value serde_json computes without its exact float parsing, so that the numbers quoted in
// refusals match: the significand scaled by a power of ten, in steps of 1e308 beyond the table.
std::expected<double, Error> Reader::f64_from_parts(bool positive, std::uint64_t significand,
                                                    std::int32_t exponent) {
  // Example: significand 125 with exponent -2 gives 125 / 1e2 = 1.25. Exponent -400 lies beyond
  // the table, so f is divided by 1e308 and then by 1e92. A positive exponent beyond the table is
  // refused unless f is zero.
  const auto& pow10 = powers_of_ten();
  auto f = static_cast<double>(significand);
  std::int64_t exp = exponent;
  for (;;) {
    const std::uint64_t magnitude =
        exp < 0 ? static_cast<std::uint64_t>(-exp) : static_cast<std::uint64_t>(exp);
    if (magnitude < pow10.size()) {
      if (exp >= 0) {
        f *= pow10[magnitude];
        if (f == std::numeric_limits<double>::infinity())
          return std::unexpected(error(std::string(kOutOfRange)));
      } else {
        f /= pow10[magnitude];
      }
      break;
    }
    if (f == 0.0) break;
    if (exp >= 0) return std::unexpected(error(std::string(kOutOfRange)));
    f /= 1e308;
    exp += 308;
  }
  return positive ? f : -f;
}

// Example for u32: "4294967296" is unsigned but above max, so it gives "invalid value: integer
// `4294967296`, expected u32". "-1" is signed and also gives invalid value. "1.5" and "-0" are
// floating point and give invalid type. The position is where the number ended.
std::expected<std::uint64_t, Error> Reader::read_unsigned(std::uint64_t max, std::string_view expected) {
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofValue)));
  std::expected<Number, Error> number;
  if (*next == '-') {
    eat();
    number = parse_integer(false);
  } else if (is_digit(*next)) {
    number = parse_integer(true);
  } else {
    return std::unexpected(invalid_type_here(expected));
  }
  if (!number) return std::unexpected(std::move(number).error());
  switch (number->kind) {
    case Kind::kUnsigned:
      if (number->unsigned_value <= max) return number->unsigned_value;
      return std::unexpected(fix_position(invalid_value(number->unexpected(), expected)));
    case Kind::kSigned:
      return std::unexpected(fix_position(invalid_value(number->unexpected(), expected)));
    default:
      return std::unexpected(fix_position(invalid_type(number->unexpected(), expected)));
  }
}

// Checks a number's grammar without computing it, so very long digit runs cannot overflow. The
// first byte is consumed even when it is wrong, so the error points at it.
std::expected<void, Error> Reader::ignore_integer() {
  const char first = peek_or_null();
  if (index_ < text_.size()) ++index_;
  if (first == '0') {
    if (is_digit(peek_or_null())) return std::unexpected(peek_error(std::string(kInvalidNumber)));
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek_or_null())) ++index_;
  } else {
    return std::unexpected(error(std::string(kInvalidNumber)));
  }
  // A fraction or an exponent may follow the integer part, with the same rules as parse_number.
  const char c = peek_or_null();
  if (c == '.') return ignore_decimal();
  if (c == 'e' || c == 'E') return ignore_exponent();
  return {};
}

std::expected<void, Error> Reader::ignore_decimal() {
  ++index_;  // '.'
  bool any = false;
  while (is_digit(peek_or_null())) {
    ++index_;
    any = true;
  }
  if (!any) return std::unexpected(peek_error(std::string(kInvalidNumber)));
  const char c = peek_or_null();
  if (c == 'e' || c == 'E') return ignore_exponent();
  return {};
}

// The byte after the optional sign is consumed before it is checked, so a missing exponent digit
// is reported at that byte.
std::expected<void, Error> Reader::ignore_exponent() {
  ++index_;  // 'e' or 'E'
  if (peek_or_null() == '+' || peek_or_null() == '-') ++index_;
  const char first = peek_or_null();
  if (index_ < text_.size()) ++index_;
  if (!is_digit(first)) return std::unexpected(error(std::string(kInvalidNumber)));
  while (is_digit(peek_or_null())) ++index_;
  return {};
}

// --- other values ---

std::expected<bool, Error> Reader::read_bool(std::string_view expected) {
  // Accepts only the literals true and false. Any other value is read for the invalid type
  // message.
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*next != 't' && *next != 'f') return std::unexpected(invalid_type_here(expected));
  eat();
  if (auto ident = parse_ident(*next == 't' ? "rue" : "alse"); !ident) {
    return std::unexpected(std::move(ident).error());
  }
  return *next == 't';
}

// next is the first byte, still unread: 'n', 't' or 'f'. It is consumed here, and parse_ident
// checks the rest.
std::expected<Unexpected, Error> Reader::read_literal(char next) {
  eat();
  if (auto ident = parse_ident(next == 'n' ? "ull" : next == 't' ? "rue" : "alse"); !ident) {
    return std::unexpected(std::move(ident).error());
  }
  return next == 'n' ? found(Kind::kNull) : found_bool(next == 't');
}

// Reads one non-container value in full into an Unexpected. Any other leading byte gives "expected
// value" at that byte.
std::expected<Unexpected, Error> Reader::read_scalar(char next) {
  switch (next) {
    case 'n':
    case 't':
    case 'f':
      return read_literal(next);
    case '"': {
      eat();
      std::string text;
      if (auto scanned = scan_string(&text); !scanned) return std::unexpected(std::move(scanned).error());
      return found_string(std::move(text));
    }
    default: {
      if (next != '-' && !is_digit(next)) return std::unexpected(peek_error(std::string(kExpectedValue)));
      if (next == '-') eat();
      auto number = parse_integer(next != '-');
      if (!number) return std::unexpected(std::move(number).error());
      return number->unexpected();
    }
  }
}

// Containers are named from their bracket without being read. Scalars are read in full so the
// message can quote them. A scalar that is itself malformed yields its own error instead.
Error Reader::invalid_type_here(std::string_view expected) {
  const char next = peek_or_null();
  std::expected<Unexpected, Error> value = next == '['   ? found(Kind::kSequence)
                                           : next == '{' ? found(Kind::kMap)
                                                         : read_scalar(next);
  if (!value) return std::move(value).error();
  return fix_position(invalid_type(*value, expected));
}

// Reads any value completely and returns only its kind, plus the value for a scalar. Nested
// containers recurse through read_any, one enter per level.
std::expected<Unexpected, Error> Reader::read_any() {
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofValue)));
  switch (*next) {
    case '[':
    case '{': {
      if (auto entered = enter(); !entered) return std::unexpected(std::move(entered).error());
      std::expected<void, Error> body;
      if (*next == '[') {
        Elements elements(*this);
        for (;;) {
          auto more = elements.next();
          if (!more || !*more) {
            if (!more) body = std::unexpected(std::move(more).error());
            break;
          }
          if (auto element = read_any(); !element) {
            body = std::unexpected(std::move(element).error());
            break;
          }
        }
      } else {
        Members members(*this);
        std::string key;
        for (;;) {
          auto more = members.next_key(key);
          if (!more || !*more) {
            if (!more) body = std::unexpected(std::move(more).error());
            break;
          }
          if (auto colon = read_colon(); !colon) {
            body = std::move(colon);
            break;
          }
          if (auto member = read_any(); !member) {
            body = std::unexpected(std::move(member).error());
            break;
          }
        }
      }
      // The depth is restored and the close is read even after a failed body. The body's error
      // takes precedence, and it gets the position the reader reached.
      leave();
      auto closed = *next == '[' ? end_array() : end_object();
      if (!body) return std::unexpected(fix_position(std::move(body).error()));
      if (!closed) return std::unexpected(std::move(closed).error());
      return found(*next == '[' ? Kind::kSequence : Kind::kMap);
    }
    default:
      return read_scalar(*next);
  }
}

// Iterative, with the open brackets kept in a string, so deep nesting costs no stack.
std::expected<void, Error> Reader::skip_value() {
  // open stacks the outer containers; enclosing holds the one the current value sits in. Trace for
  // [1,{"a":[]}]: '[' opens and 1 is skipped. The comma leads to '{', which pushes '[' and reads
  // "a":. The next '[' pushes '{' and is closed at once, and each following close pops one level
  // until open is empty.
  std::string open;               // enclosing brackets, innermost last
  std::optional<char> enclosing;  // the bracket just opened or just left a value in
  for (;;) {
    const std::optional<char> next = skip_whitespace();
    if (!next) return std::unexpected(peek_error(std::string(kEofValue)));
    std::optional<char> frame;
    switch (*next) {
      case 'n':
      case 't':
      case 'f': {
        if (auto literal = read_literal(*next); !literal) return std::unexpected(std::move(literal).error());
        break;
      }
      case '"': {
        eat();
        if (auto scanned = scan_string(nullptr); !scanned) return scanned;
        break;
      }
      case '[':
      case '{': {
        // The container being left becomes an outer one while the new one is walked.
        if (enclosing) open.push_back(*enclosing);
        enclosing.reset();
        eat();
        frame = *next;
        break;
      }
      default: {
        if (*next != '-' && !is_digit(*next)) return std::unexpected(peek_error(std::string(kExpectedValue)));
        if (*next == '-') eat();
        if (auto number = ignore_integer(); !number) return number;
      }
    }

    bool accept_comma = false;
    char current = 0;
    // A container just opened: a comma cannot come next, only its close or its first value.
    if (frame) {
      current = *frame;
    } else if (enclosing) {
      // A value inside a container has just ended: a comma or that container's close must follow.
      accept_comma = true;
      current = *enclosing;
      enclosing.reset();
    } else if (!open.empty()) {
      accept_comma = true;
      current = open.back();
      open.pop_back();
    } else {
      // A top-level scalar is complete on its own.
      return {};
    }

    // Close every bracket that ends here, until a value is due.
    for (;;) {
      const std::optional<char> c = skip_whitespace();
      if (!c) return std::unexpected(peek_error(std::string(current == '[' ? kEofList : kEofObject)));
      if (*c == ',' && accept_comma) {
        eat();
        break;
      }
      // A close of the other kind, such as ']' inside an object, does not count as a close.
      const bool closes = (*c == ']' && current == '[') || (*c == '}' && current == '{');
      if (!closes) {
        if (accept_comma) {
          return std::unexpected(peek_error(current == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
        }
        // Only for a container just opened: its first value is due.
        break;
      }
      eat();
      // The outermost container has closed, and the skipped value ends here.
      if (open.empty()) return {};
      current = open.back();
      open.pop_back();
      accept_comma = true;
    }

    // Each value in an object, the first included, is preceded by a string key and a colon.
    if (current == '{') {
      const std::optional<char> c = skip_whitespace();
      if (!c) return std::unexpected(peek_error(std::string(kEofObject)));
      if (*c != '"') return std::unexpected(peek_error("key must be a string"));
      eat();
      if (auto scanned = scan_string(nullptr); !scanned) return scanned;
      if (auto colon = read_colon(); !colon) return colon;
    }
    enclosing = current;
  }
}

// --- arrays and objects ---

std::expected<void, Error> Reader::enter() {
  // depth_ counts down. Reaching zero is refused and the step undone, so repeated refusals leave
  // the counter unchanged. The bracket is consumed only on success.
  if (--depth_ == 0) {
    ++depth_;
    return std::unexpected(peek_error("recursion limit exceeded"));
  }
  eat();
  return {};
}

std::expected<void, Error> Reader::read_colon() {
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofObject)));
  if (*next != ':') return std::unexpected(peek_error("expected `:`"));
  eat();
  return {};
}

// A ',' followed by ']' is a trailing comma. Any other leftover byte gives "trailing characters".
std::expected<void, Error> Reader::end_array() {
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofList)));
  if (*next == ']') {
    eat();
    return {};
  }
  if (*next == ',') {
    eat();
    const std::optional<char> after = skip_whitespace();
    return std::unexpected(peek_error(std::string(after == ']' ? kTrailingComma : kTrailingCharacters)));
  }
  return std::unexpected(peek_error(std::string(kTrailingCharacters)));
}

std::expected<void, Error> Reader::end_object() {
  const std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(kEofObject)));
  if (*next == '}') {
    eat();
    return {};
  }
  // Stray bytes before the '}' are refused the same way; a comma there is a trailing comma.
  return std::unexpected(peek_error(std::string(*next == ',' ? kTrailingComma : kTrailingCharacters)));
}

std::expected<void, Error> Reader::end() {
  // Only white space may follow the top-level value.
  if (skip_whitespace()) return std::unexpected(peek_error(std::string(kTrailingCharacters)));
  return {};
}

// Steps to the next entry of an array or object: false at `close`, which is left unread; true when
// an entry follows, white space skipped. Refuses a missing and a trailing comma.
std::expected<bool, Error> Reader::next_entry(char close, bool& first) {
  // first is true until the first entry has been returned. "[1 2]" is refused at the '2' for a
  // missing comma, and "[1,]" at the ']' as a trailing comma. The close is left unread for
  // end_array or end_object.
  const bool list = close == ']';
  std::optional<char> next = skip_whitespace();
  if (!next) return std::unexpected(peek_error(std::string(list ? kEofList : kEofObject)));
  if (*next == close) return false;
  if (!first) {
    if (*next != ',')
      return std::unexpected(peek_error(list ? "expected `,` or `]`" : "expected `,` or `}`"));
    eat();
    next = skip_whitespace();
  }
  first = false;
  if (!next) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*next == close) return std::unexpected(peek_error(std::string(kTrailingComma)));
  return true;
}

// Steps to the next array element, leaving the reader at its first byte.
std::expected<bool, Error> Elements::next() {
  return reader_.next_entry(']', first_);
}

// The key is cleared and decoded, and the reader is left just past its closing quote; the caller
// must read the colon next.
std::expected<bool, Error> Members::next_key(std::string& key) {
  auto more = reader_.next_entry('}', first_);
  if (!more || !*more) return more;
  const char next = reader_.peek_or_null();
  if (next != '"') return std::unexpected(reader_.peek_error("key must be a string"));
  reader_.eat();
  key.clear();
  if (auto scanned = reader_.scan_string(&key); !scanned) return std::unexpected(std::move(scanned).error());
  return true;
}

}  // namespace tarn::json
