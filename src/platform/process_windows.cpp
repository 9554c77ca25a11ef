#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/process.hpp"
#include "platform/win32/error.hpp"
#include "platform/win32/text.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

std::error_code invalid_argument() {
  return std::make_error_code(std::errc::invalid_argument);
}

std::error_code no_such_file() {
  return std::make_error_code(std::errc::no_such_file_or_directory);
}

bool has_nul(std::wstring_view text) {
  return text.find(L'\0') != std::wstring_view::npos;
}

// UTF-16 for the system, refusing text with a NUL in it, which would cut it short.
std::expected<std::wstring, std::error_code> wide_text(std::string_view utf8) {
  auto wide = win32::to_utf16(utf8);
  if (wide && has_nul(*wide)) return std::unexpected(invalid_argument());
  return wide;
}

// Appends `argument` so that the C runtime's parser (and CommandLineToArgvW) gives it back
// unchanged: quoted when it is empty or holds blanks or quotes, a quote escaped with a backslash,
// and the backslashes before a quote or before the closing quote doubled.
void append_argument(std::wstring& line, std::wstring_view argument) {
  line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    line += c;
    backslashes = 0;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A bare name is looked up in the folders of PATH alone, with ".exe" when it has no extension
// of its own. CreateProcess's own search would look in the launcher's folder and the working
// folder first, where a planted program of that name would win.
std::expected<fs::path, std::error_code> find_in_path(const fs::path& name) {
  fs::path file = name;
  if (!file.has_extension()) file += L".exe";
  const wchar_t* path = _wgetenv(L"PATH");
  if (path == nullptr) return std::unexpected(no_such_file());
  std::wstring_view folders(path);
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(L';'), folders.size());
    std::wstring_view folder = folders.substr(0, end);
    folders.remove_prefix(std::min(end + 1, folders.size()));
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / file;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::unexpected(no_such_file());
}

// The name of an environment entry "NAME=value". Windows keeps hidden entries such as
// "=C:=C:\folder" whose name starts with the "=".
std::wstring_view entry_name(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// The launcher's environment with `extra` laid over it, as the block CreateProcessW takes:
// "NAME=value" entries, each ended by a NUL, and one more NUL at the end. Names are compared
// without regard to case, as Windows does.
std::expected<std::wstring, std::error_code> child_environment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : extra) {
    if (name.empty() || name.find('=') != std::string::npos) return std::unexpected(invalid_argument());
    auto wide_name = wide_text(name);
    if (!wide_name) return std::unexpected(wide_name.error());
    auto wide_value = wide_text(value);
    if (!wide_value) return std::unexpected(wide_value.error());
    std::erase_if(entries,
                  [&](const std::wstring& entry) { return same_name(entry_name(entry), *wide_name); });
    entries.push_back(*wide_name + L'=' + *wide_value);
  }
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Why CreateProcess failed. It names a missing working folder as an invalid folder name, and a
// folder given as the program differently from one Windows version (or Wine) to the next; those
// read as they do on POSIX.
std::error_code start_error(const fs::path& program, const std::optional<fs::path>& working_dir) {
  const DWORD error = GetLastError();
  std::error_code ec;
  if (error == ERROR_DIRECTORY && working_dir && !fs::exists(*working_dir, ec) && !ec) return no_such_file();
  if (fs::is_directory(program, ec)) return std::make_error_code(std::errc::permission_denied);
  return win32::error_of(error);
}

}  // namespace

std::expected<Process, std::error_code> start_process(const Command& command) {
  const std::wstring& program_text = command.program.native();
  if (program_text.empty()) return std::unexpected(no_such_file());
  if (has_nul(program_text) || program_text.find(L'"') != std::wstring::npos) {
    return std::unexpected(invalid_argument());
  }

  fs::path program;
  if (program_text.find_first_of(L"\\/:") == std::wstring::npos) {
    auto found = find_in_path(command.program);
    if (!found) return std::unexpected(found.error());
    program = std::move(*found);
  } else {
    std::error_code ec;
    program = fs::absolute(command.program, ec);
    if (ec) return std::unexpected(ec);
  }

  // The program's own name comes first, always quoted: the runtime reads it up to the next
  // quote, without escapes (and a Windows path holds no quote).
  std::wstring line = L'"' + program_text + L'"';
  for (const std::string& argument : command.arguments) {
    auto wide = wide_text(argument);
    if (!wide) return std::unexpected(wide.error());
    append_argument(line, *wide);
  }

  std::optional<std::wstring> environment;
  if (!command.environment.empty()) {
    auto block = child_environment(command.environment);
    if (!block) return std::unexpected(block.error());
    environment = std::move(*block);
  }

  std::optional<std::wstring> working_dir;
  if (command.working_dir) {
    std::error_code ec;
    working_dir = fs::absolute(*command.working_dir, ec).native();
    if (ec) return std::unexpected(ec);
    if (has_nul(*working_dir)) return std::unexpected(invalid_argument());
  }

  // No handle is inherited: no file or socket of the launcher lives on in the child. The only
  // flag says how the environment block is encoded.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                      environment ? CREATE_UNICODE_ENVIRONMENT : 0,
                      environment ? environment->data() : nullptr,
                      working_dir ? working_dir->c_str() : nullptr, &startup, &info)) {
    return std::unexpected(start_error(program, command.working_dir));
  }
  CloseHandle(info.hThread);
  return Process(info.dwProcessId, reinterpret_cast<std::intptr_t>(info.hProcess));
}

std::expected<std::optional<std::uint32_t>, std::error_code> Process::try_wait() {
  if (exit_code_) return exit_code_;
  if (handle_ == -1) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  const HANDLE process = reinterpret_cast<HANDLE>(handle_);
  switch (WaitForSingleObject(process, 0)) {
    case WAIT_TIMEOUT:
      return std::nullopt;
    case WAIT_OBJECT_0:
      break;
    default:
      return std::unexpected(win32::last_error());
  }
  // Only after the wait: a running process reads as STILL_ACTIVE (259), a valid exit code too.
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return std::unexpected(win32::last_error());
  CloseHandle(process);
  handle_ = -1;
  exit_code_ = code;
  return exit_code_;
}

void Process::release() noexcept {
  const std::intptr_t handle = std::exchange(handle_, -1);
  id_ = 0;
  exit_code_.reset();
  // Windows keeps no record of an ended process for its parent; closing the handle is all.
  if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace tarn::platform
