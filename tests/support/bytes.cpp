/*
 * Bytes derived from each index, so content depends on its position.
 */
#include "support/bytes.hpp"

namespace tarn::test {

std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
  return out;
}

}  // namespace tarn::test
