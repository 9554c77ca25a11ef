/*
 * Renders a Record as one log line: UTC time to the microsecond, a five-character level label, the
 * target, the message and name=value fields, ending in a line feed. Messages and display fields go
 * through append_display, which escapes control characters so that nothing in them can start a
 * line of its own. Text fields are quoted, switching to the proto debug quoting when they hold
 * anything but printable ASCII without quotes or backslashes. append_line appends to a caller's
 * buffer so that it can be reused; format_line wraps it.
 */
#include "logging/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>

#include "proto/debug_quote.hpp"

namespace tarn::logging {
namespace {

template <class T>
void append_decimal(std::string& out, T value) {
  // 24 bytes hold any 64-bit value in decimal, sign included.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

// Writes `value` as exactly `width` digits, most significant first.
char* put_digits(char* p, std::uint32_t value, int width) {
  // Fills from the right, zero-padding: 7 at width 2 gives "07". Digits beyond the width are
  // dropped.
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

std::string_view level_label(Level level) {
  switch (level) {
    case Level::kError:
      return "ERROR";
    case Level::kWarn:
      // The leading space pads to five characters so that targets line up.
      return " WARN";
    case Level::kInfo:
      return " INFO";
    case Level::kDebug:
      return "DEBUG";
    case Level::kTrace:
      return "TRACE";
  }
  return "?????";
}

// Text values are mostly versions and ids: plain ASCII, which quotes as it stands.
void append_text_value(std::string& out, std::string_view text) {
  const bool plain =
      std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (!plain) {
    launcher_proto::append_debug_quoted(out, text, launcher_proto::Nul::kCodePoint);
    return;
  }
  out.push_back('"');
  out += text;
  out.push_back('"');
}

// Could this byte start a control character: C0, DEL, or the lead byte of a C1 control in UTF-8?
bool may_start_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // 0xc2 leads U+0080 to U+00BF, which includes the C1 controls; the loop below copies any other
  // 0xc2 sequence unchanged.
  return byte < 0x20 || byte == 0x7f || byte == 0xc2;
}

// Messages and display texts as they stand, except for control characters: a line feed from the
// service's text must not start a record of its own. Backslashes stay as they are (paths).
void append_display(std::string& out, std::string_view text) {
  if (std::ranges::none_of(text, may_start_control)) {
    out += text;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", byte);
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
    } else {
      // This also covers a 0xc2 at the end of the text or before a byte outside 0x80 to 0x9f.
      out.push_back(c);
    }
  }
}

}  // namespace

void append_value(std::string& out, const Field& field) {
  switch (field.kind) {
    case Field::Kind::kText:
      append_text_value(out, field.text());
      break;
    case Field::Kind::kDisplay:
    case Field::Kind::kDebug:
      append_display(out, field.text());
      break;
    case Field::Kind::kSigned:
      append_decimal(out, field.signed_value);
      break;
    case Field::Kind::kUnsigned:
      append_decimal(out, field.unsigned_value);
      break;
    case Field::Kind::kBool:
      out += field.bool_value ? "true" : "false";
      break;
  }
}

void append_utc_time(std::string& out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds toward the past, so times before the epoch still land on their own day and the
  // time of day stays non-negative.
  const auto micros = floor<microseconds>(time);
  const auto day = floor<days>(micros);
  const year_month_day date{day};
  const hh_mm_ss clock{micros - day};

  const int year = static_cast<int>(date.year());
  if (year < 0 || year > 9999) {
    // Four digits cover every clock this program meets; anything else still gets a readable date.
    append_decimal(out, year);
    out.push_back('-');
  } else {
    std::array<char, 5> y{};
    put_digits(y.data(), static_cast<std::uint32_t>(year), 4);
    y[4] = '-';
    out.append(y.data(), y.size());
  }
  // "MM-DDTHH:MM:SS.ffffffZ" takes 22 bytes, which fits in 23.
  std::array<char, 23> rest{};
  char* p = rest.data();
  p = put_digits(p, static_cast<unsigned>(date.month()), 2);
  *p++ = '-';
  p = put_digits(p, static_cast<unsigned>(date.day()), 2);
  *p++ = 'T';
  p = put_digits(p, static_cast<std::uint32_t>(clock.hours().count()), 2);
  *p++ = ':';
  p = put_digits(p, static_cast<std::uint32_t>(clock.minutes().count()), 2);
  *p++ = ':';
  p = put_digits(p, static_cast<std::uint32_t>(clock.seconds().count()), 2);
  *p++ = '.';
  p = put_digits(p, static_cast<std::uint32_t>(clock.subseconds().count()), 6);
  *p++ = 'Z';
  out.append(rest.data(), p);
}

void append_line(std::string& line, const Record& record) {
  // A size guess: 64 bytes for the time, label and separators, plus 24 for each field.
  line.reserve(line.size() + 64 + record.target.size() + record.message.size() + 24 * record.fields.size());
  append_utc_time(line, record.time);
  line.push_back(' ');
  line += level_label(record.level);
  line.push_back(' ');
  line += record.target;
  line += ": ";
  append_display(line, record.message);
  for (const Field& f : record.fields) {
    line.push_back(' ');
    line += f.name;
    line.push_back('=');
    append_value(line, f);
  }
  line.push_back('\n');
}

std::string format_line(const Record& record) {
  std::string line;
  append_line(line, record);
  return line;
}

}  // namespace tarn::logging
