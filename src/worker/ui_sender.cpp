/*
 * Delivers one message to the window and asks it to repaint.
 */
#include "worker/ui_sender.hpp"

#include <utility>

namespace tarn::worker {

void UiSender::send(UiMessage message) const {
  if (tx.send(std::move(message)) && repaint) repaint();
}

}  // namespace tarn::worker
