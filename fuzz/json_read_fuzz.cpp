// Feeds arbitrary bytes to the JSON reader and checks what must hold for any input: no crash, no
// undefined behaviour, refusals positioned inside the text, and what is read writes back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "proto/json/read.hpp"
#include "proto/json/reader.hpp"
#include "proto/json/write.hpp"
#include "proto/records.hpp"
#include "proto/records_json.hpp"
#include "proto/text.hpp"

namespace {

using namespace tarn;

void check(bool condition) {
  if (!condition) std::abort();
}

void check_position(const json::Error& error, std::string_view text) {
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  check(error.line >= 1 && error.line <= lines);
  check(error.column <= text.size());
  check(!error.display().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto manifest = json::read<launcher_proto::BuildManifest>(text)) {
    auto again = json::read<launcher_proto::BuildManifest>(launcher_proto::write_pretty(*manifest));
    check(again.has_value() && *again == *manifest);
  } else {
    check_position(manifest.error(), text);
  }

  if (auto envelope = json::read<launcher_proto::Signed>(text); !envelope)
    check_position(envelope.error(), text);

  // Reading a value checks more than skipping one, so whatever reads also skips.
  json::Reader strict(text);
  auto value = strict.read_any();
  const bool read_whole = value && strict.end();
  json::Reader lenient(text);
  auto skipped = lenient.skip_value();
  if (!skipped) check_position(skipped.error(), text);
  if (read_whole) check(skipped && lenient.end());

  if (launcher_proto::valid_utf8(text)) {
    std::string quoted;
    json::append_string(quoted, text);
    auto back = json::read<std::string>(quoted);
    check(back.has_value() && *back == text);
  }
  return 0;
}
