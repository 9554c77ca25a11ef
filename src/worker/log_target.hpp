// The log target of the worker's records.
#ifndef TARN_WORKER_LOG_TARGET_HPP_
#define TARN_WORKER_LOG_TARGET_HPP_

#include <string_view>

namespace tarn::worker {

inline constexpr std::string_view kLogTarget = "tarn_launcher::worker";

}  // namespace tarn::worker

#endif  // TARN_WORKER_LOG_TARGET_HPP_
