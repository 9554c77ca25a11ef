#include "worker/service_failure.hpp"

#include "service/user_message.hpp"

namespace tarn::worker {

void send_service_failure(const UiSender& ui, const service::ServiceError& error) {
  if (const auto* refusal = error.service(); refusal != nullptr && refusal->code == "maintenance")
    ui.send(UiMessage{UiMessage::Maintenance{true}});
  ui.send(UiMessage{UiMessage::Error{service::user_message(error)}});
}

}  // namespace tarn::worker
