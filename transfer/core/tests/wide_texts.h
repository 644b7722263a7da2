#pragma once
// Texts of very many items on few lines, for the tests of what an import may take.
#include <cstdint>
#include <string>

namespace kelo::testing {

// One line of Items one-letter words.
inline std::string WordsLine(int32_t Items) {
  std::string s;
  s.reserve(2 * static_cast<size_t>(Items));
  for (int32_t i = 0; i < Items; ++i) {
    s += static_cast<char>('a' + i % 26);
    s += ' ';
  }
  return s;
}

// Two rows of a million one-digit columns (each column a curve).
inline std::string MillionColumns() {
  std::string s;
  for (int row = 0; row < 2; ++row)
    for (int32_t c = 0; c < 1000000; ++c) {
      s += static_cast<char>('0' + (c + row) % 10);
      s += c + 1 < 1000000 ? ' ' : '\n';
    }
  return s;
}

// A heading of 50 000 curve names over two rows of values, as users' wide tables come.
inline std::string FiftyThousandColumns() {
  std::string s = "Freq", row1 = "1000", row2 = "2000";
  for (int32_t c = 0; c < 50000; ++c) {
    s += " C" + std::to_string(c);
    row1 += " " + std::to_string(80 + c % 17) + ".25";
    row2 += " " + std::to_string(81 + c % 13) + ".5";
  }
  return s + "\n" + row1 + "\n" + row2 + "\n";
}

}  // namespace kelo::testing
