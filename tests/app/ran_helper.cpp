// Stands in for a launcher that the code under test starts. It records that it ran, with its
// argument count and working folder, in the file that TARN_TEST_RAN_FILE names; the record
// appears whole, through a rename.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** /*argv*/) {
  const char* record = std::getenv("TARN_TEST_RAN_FILE");
  if (record == nullptr) return 2;
  const std::string temporary = std::string(record) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "arguments " << argc - 1 << "\ncwd " << std::filesystem::current_path().string() << "\n";
    if (!out) return 3;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, record, ec);
  return ec ? 4 : 0;
}
