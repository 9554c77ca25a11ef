/*
 * Lists this process's thread names on Linux: it reads the first line of each thread's comm file
 * under /proc/self/task.
 */
#include <filesystem>
#include <fstream>

#include "app/thread_names.hpp"

namespace tarn::test {

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

}  // namespace tarn::test
