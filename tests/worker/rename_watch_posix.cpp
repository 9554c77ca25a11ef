/*
 * Places a rename before the C library's, found through dlsym with RTLD_NEXT, that hands each
 * successful rename to the one live RenameWatch. rename_seen clears that watch while the callback
 * runs, so the callback's own renames go unreported, and restores errno afterward.
 */
#include "rename_watch.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <utility>

namespace tarn::test {
namespace {

RenameWatch* active = nullptr;

}  // namespace

RenameWatch::RenameWatch(After after) : after_(std::move(after)) {
  active = this;
}

RenameWatch::~RenameWatch() {
  active = nullptr;
}

void rename_seen(const char* from, const char* to) {
  RenameWatch* watch = std::exchange(active, nullptr);
  if (watch == nullptr) return;
  const int saved = errno;
  watch->after_(from, to);
  errno = saved;
  active = watch;
}

}  // namespace tarn::test

// Found before the C library's, also by std::filesystem::rename inside the C++ library.
extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  if (result == 0) tarn::test::rename_seen(from, to);
  return result;
}
