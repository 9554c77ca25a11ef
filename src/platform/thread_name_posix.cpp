#include "platform/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace tarn::platform {

void set_current_thread_name(std::string_view name) {
  // Linux takes at most 15 bytes and refuses longer names outright, so cut rather than lose it.
  std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace tarn::platform
