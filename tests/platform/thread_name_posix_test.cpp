// Linux keeps at most 15 bytes of a thread's name.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

#include "platform/thread_name.hpp"

namespace tarn::platform {
namespace {

// Each case runs on a fresh thread, so only that thread is renamed. The 16-byte buffer holds the
// 15 name bytes Linux keeps plus the terminator, so the 25-byte name reads back as its first 15
// bytes.
TEST(SetCurrentThreadName, NamesTheThreadAndCutsLongNames) {
  const struct {
    std::string_view name;
    std::string_view shown;
  } cases[] = {
      {"worker", "worker"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"a much longer thread name", "a much longer t"},
  };
  for (const auto& c : cases) {
    std::string shown;
    std::thread([&] {
      set_current_thread_name(c.name);
      char buffer[16] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
      shown = buffer;
    }).join();
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace tarn::platform
