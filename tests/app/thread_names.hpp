// The names that this process's threads carry, as the system's tools show them.
#ifndef TARN_TESTS_APP_THREAD_NAMES_HPP_
#define TARN_TESTS_APP_THREAD_NAMES_HPP_

#include <string>
#include <vector>

namespace tarn::test {

// One entry per thread that the system tells a name of (an unnamed thread may read as "").
[[nodiscard]] std::vector<std::string> thread_names();

}  // namespace tarn::test

#endif  // TARN_TESTS_APP_THREAD_NAMES_HPP_
