// No data folder for the life of the object: LOCALAPPDATA is unset, and so are the folders that
// POSIX systems fall back to (XDG_DATA_HOME, HOME).
#ifndef TARN_TESTS_SUPPORT_NO_DATA_FOLDER_HPP_
#define TARN_TESTS_SUPPORT_NO_DATA_FOLDER_HPP_

#include "support/temp_dir.hpp"

namespace tarn::test {

struct NoDataFolder {
  ScopedEnv local_app_data{"LOCALAPPDATA", nullptr};
  ScopedEnv xdg_data_home{"XDG_DATA_HOME", nullptr};
  ScopedEnv home{"HOME", nullptr};
};

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_NO_DATA_FOLDER_HPP_
