#pragma once
// CLIO 10 sinusoidal files made by the tests, and a reader of the stream-data blocks the
// plug-in writes. Every number tells where it came from: record r of block b holds the
// frequency 100 + r + b / 8, channel A (b * 100 + r, -(b * 100 + r) - 0.5) and channel B
// (1000 + b * 100 + r, -(1000 + b * 100 + r) - 0.5).
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelo::devices::testing {

struct TClio10Fixture {
  uint8_t Selection = 0;
  uint8_t QuantityA = 0;
  uint8_t QuantityB = 0;
  uint8_t RubBuzz = 0;     // head byte 868
  uint8_t Distortion = 0;  // head byte 869
  int32_t Points = 3;
  int32_t Blocks = 1;
  int64_t CutAt = -1;  // the file ends here when >= 0

  static float Freq(int b, int r) { return 100.0f + r + b / 8.0f; }
  static float ARe(int b, int r) { return static_cast<float>(b * 100 + r); }
  static float AIm(int b, int r) { return -static_cast<float>(b * 100 + r) - 0.5f; }
  static float BRe(int b, int r) { return static_cast<float>(1000 + b * 100 + r); }
  static float BIm(int b, int r) { return -static_cast<float>(1000 + b * 100 + r) - 0.5f; }

  std::string Bytes() const {
    static const uint8_t sig[28] = {0x0B, 'A', 'U', 'D', 'I', 'O', 'M', 'A', 'T', 'I', 'C', 'A', 0x04, 'C',
                                    'L',  'I', 'O', 0,   0,   0,   0,   0x05, '1', '0', '.', '0', '0', 0};
    std::string s(960, '\0');
    std::memcpy(s.data(), sig, 28);
    s[790] = static_cast<char>(Selection);
    s[813] = static_cast<char>(QuantityA);
    s[868] = static_cast<char>(RubBuzz);
    s[869] = static_cast<char>(Distortion);
    s[870] = static_cast<char>(QuantityB);
    Put32(s, 956, static_cast<uint32_t>(Points));
    for (int b = 0; b < Blocks; ++b)
      for (int r = 0; r < Points; ++r)
        for (float v : {Freq(b, r), ARe(b, r), AIm(b, r), BRe(b, r), BIm(b, r)}) {
          const uint32_t u = std::bit_cast<uint32_t>(v);
          for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(u >> (8 * i)));
        }
    if (CutAt >= 0 && CutAt < static_cast<int64_t>(s.size())) s.resize(static_cast<size_t>(CutAt));
    return s;
  }
  static void Put32(std::string& S, size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i) S[At + static_cast<size_t>(i)] = static_cast<char>(V >> (8 * i));
  }
};

// A folder of its own under the system's temporary folder, removed with the object.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& Tag)
      : FPath(std::filesystem::temp_directory_path() / ("kelo_" + Tag + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    const std::string p = (FPath / Name).string();
    std::ofstream(p, std::ios::binary) << Bytes;
    return p;
  }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// One curve of a written block.
struct TCurveOut {
  std::string Info;
  int32_t Count = 0;
  std::vector<float> Rows;  // frequency, re, im of each point
};
struct TBlockOut {
  std::string Ident;
  std::string Header;
  std::vector<TCurveOut> Curves;
  bool Ok = false;  // the block read to its end without a fault
};

inline TBlockOut ParseBlock(const uint8_t* P, size_t N) {
  TBlockOut out;
  size_t at = 0;
  const auto get32 = [&](int32_t& V) {
    if (N - at < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t{P[at + static_cast<size_t>(i)]} << (8 * i);
    V = static_cast<int32_t>(u);
    at += 4;
    return true;
  };
  const auto str = [&](std::string& S) {
    int32_t n = 0;
    if (!get32(n) || n < 0 || static_cast<size_t>(n) > N - at) return false;
    S.assign(reinterpret_cast<const char*>(P + at), static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    return true;
  };
  if (!str(out.Ident) || !str(out.Header)) return out;
  while (at < N) {
    TCurveOut c;
    std::string data, end;
    if (!str(c.Info) || !str(data) || data != "Data" || !get32(c.Count) || c.Count < 0 || c.Count % 12 != 0 ||
        static_cast<size_t>(c.Count) > N - at)
      return out;
    c.Rows.resize(static_cast<size_t>(c.Count) / 4);
    if (c.Count > 0) std::memcpy(c.Rows.data(), P + at, static_cast<size_t>(c.Count));
    at += static_cast<size_t>(c.Count);
    if (!str(end) || end != "Data_End") return out;
    out.Curves.push_back(std::move(c));
  }
  out.Ok = true;
  return out;
}

// The settings block the program writes at the start of a work buffer.
inline std::vector<uint8_t> SettingsBlock(const std::string& Text, size_t Size,
                                          const std::string& Ident = "KeloDeviceControlSettingsIdentifier") {
  std::vector<uint8_t> b(Size, 0);
  size_t at = 0;
  for (const std::string* s : {&Ident, &Text}) {
    const uint32_t n = static_cast<uint32_t>(s->size());
    for (int i = 0; i < 4; ++i) b.at(at++) = static_cast<uint8_t>(n >> (8 * i));
    for (char c : *s) b.at(at++) = static_cast<uint8_t>(c);
  }
  return b;
}

}  // namespace kelo::devices::testing
