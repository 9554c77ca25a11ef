// Names the calling thread, so debuggers and system tools show what each thread is for.
#ifndef TARN_PLATFORM_THREAD_NAME_HPP_
#define TARN_PLATFORM_THREAD_NAME_HPP_

#include <string_view>

namespace tarn::platform {

// Best effort: a name the system refuses (too long, not allowed) leaves the thread unnamed.
void set_current_thread_name(std::string_view name);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_THREAD_NAME_HPP_
