// How the window learns of a failed service call.
#ifndef TARN_WORKER_SERVICE_FAILURE_HPP_
#define TARN_WORKER_SERVICE_FAILURE_HPP_

#include "service/service_error.hpp"
#include "worker/ui_sender.hpp"

namespace tarn::worker {

// Sends Maintenance(true) when the service refused with the code "maintenance", then the Error
// that the player reads for `error`. Returns whether it sent Maintenance(true).
bool send_service_failure(const UiSender& ui, const service::ServiceError& error);

}  // namespace tarn::worker

#endif  // TARN_WORKER_SERVICE_FAILURE_HPP_
