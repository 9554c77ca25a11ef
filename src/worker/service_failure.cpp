/*
 * Turns a failed service call into window messages. Maintenance(true) is sent only for a service
 * refusal whose code is "maintenance", and the Error for the player is sent in every case.
 */
#include "worker/service_failure.hpp"

#include "service/user_message.hpp"

namespace tarn::worker {

bool send_service_failure(const UiSender& ui, const service::ServiceError& error) {
  const auto* refusal = error.service();
  const bool maintenance = refusal != nullptr && refusal->code == "maintenance";
  if (maintenance) ui.send(UiMessage{UiMessage::Maintenance{true}});
  ui.send(UiMessage{UiMessage::Error{service::user_message(error)}});
  return maintenance;
}

}  // namespace tarn::worker
