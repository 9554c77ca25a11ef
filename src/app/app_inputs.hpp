// What the start-up hands to the window, and through it to the app creator.
#ifndef TARN_APP_APP_INPUTS_HPP_
#define TARN_APP_APP_INPUTS_HPP_

#include <filesystem>
#include <optional>

#include "service/service_client.hpp"

namespace tarn::app {

// Moved whole into create_app, which hands its pieces on to the worker.
struct AppInputs {
  service::ServiceClient client;
  // The launcher folder; absent when the data folder is not available.
  std::optional<std::filesystem::path> launcher_dir;
  // This start is a fresh launcher update that the worker confirms once the service answers.
  bool just_updated = false;
};

}  // namespace tarn::app

#endif  // TARN_APP_APP_INPUTS_HPP_
