/*
 * Joins the items' debug-quoted forms with ", " inside brackets; an empty span gives "[]".
 */
#include "worker/debug_list.hpp"

#include "proto/debug_quote.hpp"

namespace tarn::worker {

std::string debug_list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    launcher_proto::append_debug_quoted(out, items[i]);
  }
  out += ']';
  return out;
}

}  // namespace tarn::worker
