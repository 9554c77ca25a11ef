// The sentence the player sees for a failed service call.
#ifndef TARN_WORKER_USER_MESSAGE_HPP_
#define TARN_WORKER_USER_MESSAGE_HPP_

#include <string>

#include "service/service_error.hpp"

namespace tarn::service {

// Decided by the kind of failure and, for a refusal, by its code alone (compared exactly); the
// status is not consulted.
[[nodiscard]] std::string user_message(const ServiceError& error);

}  // namespace tarn::service

#endif  // TARN_WORKER_USER_MESSAGE_HPP_
