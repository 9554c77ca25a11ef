// The failure of a file step of the launcher's self-update.
#ifndef TARN_SELFUPDATE_ERROR_HPP_
#define TARN_SELFUPDATE_ERROR_HPP_

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace tarn::selfupdate {

struct SelfUpdateError {
  // "nothing to roll back to: {path} is missing"; `path` is the missing old executable.
  struct NothingToRollBack {
    std::filesystem::path path;

    friend bool operator==(const NothingToRollBack&, const NothingToRollBack&) = default;
  };
  // "{what} {path}: {error}"; `what` is a fixed lower-case text such as "writing" or
  // "renaming into", `error` the system's error.
  struct Io {
    std::filesystem::path path;
    std::string what;
    std::error_code error;

    friend bool operator==(const Io&, const Io&) = default;
  };

  std::variant<NothingToRollBack, Io> kind;

  [[nodiscard]] static SelfUpdateError io(std::string what, std::filesystem::path path,
                                          std::error_code error) {
    return {Io{std::move(path), std::move(what), error}};
  }

  // The display text above; paths appear as plain paths, not quoted.
  [[nodiscard]] std::string display() const;

  friend bool operator==(const SelfUpdateError&, const SelfUpdateError&) = default;
};

}  // namespace tarn::selfupdate

#endif  // TARN_SELFUPDATE_ERROR_HPP_
