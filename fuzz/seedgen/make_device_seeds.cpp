// Writes the seed corpora of fuzz_device_convert and fuzz_device_support: CLIO 10
// sinusoidal files of each channel selection with and without their extra blocks, settings
// texts that ask for them, and files next to the valid ones (cut, negative counts).
// Usage: fuzz_make_device_seeds <fuzz folder>
#include <filesystem>
#include <fstream>
#include <string>

#include "importers/devices/tests/clio10_fixture.h"

namespace fs = std::filesystem;
using kelo::devices::testing::TClio10Fixture;

namespace {

// Turns a table of device files into seeds for two targets. Each entry describes a file, a
// settings text and a buffer size. The convert target gets all three packed into one input, while
// the support target gets the bare file bytes. Both use the same seed name, to which .bin is added
// here.
void put(const fs::path& Dir, const std::string& Name, const std::string& Bytes) {
  fs::create_directories(Dir);
  std::ofstream(Dir / (Name + ".bin"), std::ios::binary) << Bytes;
}

// [u16 buffer size][u16 settings length][settings][file]
std::string convertInput(size_t BufferSize, const std::string& Settings, const std::string& File) {
  std::string s;
  // Both sizes are written low byte first: 4096 becomes 00 10 and 300 becomes 2C 01. Only 16 bits
  // are kept, so neither may exceed 65535.
  for (size_t v : {BufferSize, Settings.size()}) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
  }
  return s + Settings + File;
}

// Builds an INI text with CRLF line ends. The first two numbers go to the General section and the
// other three to Clio_10, so settings(0, 0, 0, 1, 2) asks for THD and two harmonics but no
// RubBuzz.
std::string settings(int Last, int PreSel, int RubBuzz, int THD, int Harmonics) {
  return "[General]\r\nLastFileCode=" + std::to_string(Last) + "\r\nPreSelGraphTyp=" + std::to_string(PreSel) +
         "\r\n[Clio_10]\r\nRubBuzz=" + std::to_string(RubBuzz) + "\r\nTHD=" + std::to_string(THD) +
         "\r\nHarmonics=" + std::to_string(Harmonics) + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const fs::path convert = fs::path(argv[1]) / "corpus" / "device_convert";
  const fs::path support = fs::path(argv[1]) / "corpus" / "device_support";
  // Name becomes the file name in both corpora, so it must be unique in the table.
  struct Seed {
    const char* Name;
    TClio10Fixture File;
    std::string Settings;
    size_t Buffer;
  };
  // Fixture fields not named in an entry keep their defaults. Empty settings give a stored length
  // of 0, and the file then starts right after the four size bytes.
  const Seed seeds[] = {
      {"channel_a", {.QuantityA = 3, .Points = 4}, "", 4096},
      {"channel_b_distortion", {.Selection = 1, .QuantityA = 5, .QuantityB = 3, .Distortion = 1, .Points = 4, .Blocks = 4},
       settings(0, 0, 0, 1, 2), 4096},
      {"both_all_extras", {.Selection = 2, .QuantityA = 3, .QuantityB = 11, .RubBuzz = 1, .Distortion = 1, .Points = 3, .Blocks = 6},
       settings(1, 0, 1, 1, 3), 8192},
      {"both_main_only", {.Selection = 2, .QuantityA = 14, .RubBuzz = 1, .Points = 3, .Blocks = 2},
       settings(0, 3, 1, 1, 3), 4096},
      {"no_points", {.Selection = 2, .Points = 0, .Blocks = 0}, settings(0, 0, 1, 1, 9), 2048},
      {"selection_7", {.Selection = 7, .Points = 2}, "", 1024},
      {"small_buffer", {.QuantityA = 10, .Points = 8}, "", 300},
      {"tiny_buffer", {.Points = 1}, "", 34},
      {"cut_block", {.Points = 5, .CutAt = 1000}, "", 4096},
      {"missing_thd", {.Distortion = 1, .Points = 2, .Blocks = 1}, settings(0, 0, 0, 1, 0), 4096},
      {"negative_points", {.Points = -3, .Blocks = 0}, "", 4096},
  };
  for (const Seed& s : seeds) {
    put(convert, s.Name, convertInput(s.Buffer, s.Settings, s.File.Bytes()));
    put(support, s.Name, s.File.Bytes());
  }
  // Two prefixes of the same file, one byte apart in length, for the support target only.
  put(support, "head_220", TClio10Fixture{.Points = 0, .Blocks = 0}.Bytes().substr(0, 220));
  put(support, "head_221", TClio10Fixture{.Points = 0, .Blocks = 0}.Bytes().substr(0, 221));
  return 0;
}
