// "Open data folder" in the Settings menu.
#ifndef TARN_APP_OPEN_FOLDER_HPP_
#define TARN_APP_OPEN_FOLDER_HPP_

namespace tarn::app {

// Resolves the data folder (creating it when missing) and shows it in the system's file browser,
// which is let go at once. A failure of either step is logged as an error; the player is shown
// nothing. Window thread.
void open_data_folder();

}  // namespace tarn::app

#endif  // TARN_APP_OPEN_FOLDER_HPP_
