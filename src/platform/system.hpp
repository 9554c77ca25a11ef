// Which system the program is built for, for the few rules that must follow that system's own.
#ifndef TARN_PLATFORM_SYSTEM_HPP_
#define TARN_PLATFORM_SYSTEM_HPP_

namespace tarn::platform {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_SYSTEM_HPP_
