/*
 * Turns curl's verbose output into log records of the curl target. log_transfer installs on_debug,
 * which splits each chunk into lines and logs informational text at debug level and sent or
 * received header lines at trace level, marked "> " or "< ". Header lines go through
 * loggable_header, which masks authorization values, and every logged line loses its token query
 * values through without_query_token; bodies and TLS data are dropped.
 */
#include "http/curl_log.hpp"

#include <algorithm>
#include <cctype>

#include "logging/log.hpp"

namespace tarn::http::detail {
namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Calls `each` with every non-empty line of `text`, without its line end.
template <class Each>
void for_each_line(std::string_view text, Each each) {
  while (!text.empty()) {
    // With no newline left, find gives npos and the min clamps it, so a last line without a line
    // end is still taken whole.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) each(line);
    // Skips the newline; after a last unterminated line the min empties text and ends the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

int on_debug(CURL* /*handle*/, curl_infotype type, char* data, std::size_t size, void* /*user*/) {
  const std::string_view text(data, size);
  switch (type) {
    case CURLINFO_TEXT:
      for_each_line(text, [](std::string_view line) {
        // A line of only blanks becomes empty here and is then skipped.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));  // curl indents some texts
        if (!line.empty()) TARN_LOG_DEBUG(kCurlLogTarget, without_query_token(line));
      });
      break;
    case CURLINFO_HEADER_OUT:
      for_each_line(
          text, [](std::string_view line) { TARN_LOG_TRACE(kCurlLogTarget, "> " + loggable_header(line)); });
      break;
    case CURLINFO_HEADER_IN:
      for_each_line(
          text, [](std::string_view line) { TARN_LOG_TRACE(kCurlLogTarget, "< " + loggable_header(line)); });
      break;
    default:
      break;  // bodies and TLS records are neither cheap nor safe to log
  }
  // curl expects 0 from a debug callback.
  return 0;
}

}  // namespace

std::string loggable_header(std::string_view line) {
  for (std::string_view secret : {"authorization:", "proxy-authorization:"}) {
    // The name keeps the case it was sent in: "Authorization: Bearer x" becomes "Authorization:
    // [redacted]".
    if (starts_with_nocase(line, secret)) return std::string(line.substr(0, secret.size())) + " [redacted]";
  }
  return without_query_token(line);
}

std::string without_query_token(std::string_view line) {
  constexpr std::string_view kName = "token=";
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = line.find_first_of("?&"); at != std::string_view::npos;
       at = line.find_first_of("?&", at + 1)) {
    if (!starts_with_nocase(line.substr(at + 1), kName)) continue;
    const std::size_t value = at + 1 + kName.size();
    // A request line ends its address with a blank; a fragment is not part of the query.
    const std::size_t end = std::min(line.find_first_of("& #", value), line.size());
    out.append(line.substr(copied, value - copied)).append("[redacted]");
    copied = end;
    // The loop's at + 1 then resumes the search at end, which may itself be the next "&".
    at = end - 1;
  }
  out.append(line.substr(copied));
  return out;
}

void log_transfer(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &on_debug);
  // curl calls the debug function only while verbose is on.
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
}

}  // namespace tarn::http::detail
