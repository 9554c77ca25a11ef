// The worker's end of the message channel, with the window's repaint request.
#ifndef TARN_WORKER_UI_SENDER_HPP_
#define TARN_WORKER_UI_SENDER_HPP_

#include <functional>

#include "worker/channel.hpp"
#include "worker/ui_message.hpp"

namespace tarn::worker {

// Asks the window to draw a new frame. Supplied by the window; it must be safe to call from any
// thread at any time, also after the window has gone.
using RepaintRequest = std::function<void()>;

// A plain value: copies (the event thread's, each ProgressReporter's) send on the same channel
// and may be used from different threads at once.
struct UiSender {
  Sender<UiMessage> tx;
  RepaintRequest repaint;

  // Puts `message` on the channel, then asks for a repaint. When the window's end is gone the
  // message is dropped: no repaint, nothing logged, the caller is not told.
  void send(UiMessage message) const;
};

}  // namespace tarn::worker

#endif  // TARN_WORKER_UI_SENDER_HPP_
