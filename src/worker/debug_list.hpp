// The debug form of a list of texts in log records: ["a", "b"].
#ifndef TARN_WORKER_DEBUG_LIST_HPP_
#define TARN_WORKER_DEBUG_LIST_HPP_

#include <span>
#include <string>

namespace tarn::worker {

[[nodiscard]] std::string debug_list(std::span<const std::string> items);

}  // namespace tarn::worker

#endif  // TARN_WORKER_DEBUG_LIST_HPP_
