// tarn-close-window WINDOW_ID: asks an X window to close as a window manager would, with a
// WM_DELETE_WINDOW client message. (Without a window manager, destroying the window instead
// kills the toolkit with an X error.)
#include <X11/Xlib.h>

#include <charconv>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  unsigned long window = 0;
  const std::string_view text = argc == 2 ? argv[1] : "";
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), window);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    std::fputs("usage: tarn-close-window WINDOW_ID (decimal, as xdotool prints it)\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("tarn-close-window: cannot open the display\n", stderr);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}
