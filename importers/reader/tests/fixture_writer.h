#pragma once
// Measurement files for the tests, the benchmarks and the fuzz seeds, written from the
// formats' layouts by the tests themselves (no file of another program is kept).
// TBytes places little-endian fields at byte offsets and grows as needed; each format
// family has its writers in fixtures_<family>.h and its seeds in a Seeds function there.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::tolu::fixture {

class TBytes {
 public:
  explicit TBytes(size_t Size = 0) : B(Size, 0) {}
  template <class T>
  TBytes& At(size_t Offset, T Value) {
    Grow(Offset + sizeof Value);
    std::memcpy(B.data() + Offset, &Value, sizeof Value);
    return *this;
  }
  template <class T>
  TBytes& Add(T Value) {
    return At(B.size(), Value);
  }
  TBytes& Text(size_t Offset, std::string_view S) {
    Grow(Offset + S.size());
    std::memcpy(B.data() + Offset, S.data(), S.size());
    return *this;
  }
  TBytes& AddText(std::string_view S) { return Text(B.size(), S); }
  // A length-prefixed text: its length byte, then its characters.
  TBytes& Counted(size_t Offset, std::string_view S) {
    At<uint8_t>(Offset, static_cast<uint8_t>(S.size()));
    return Text(Offset + 1, S);
  }
  TBytes& Resize(size_t Size) {
    B.resize(Size, 0);
    return *this;
  }
  size_t Size() const { return B.size(); }
  std::vector<uint8_t> B;

 private:
  void Grow(size_t Size) {
    if (B.size() < Size) B.resize(Size, 0);
  }
};

inline bool WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  const bool ok = Bytes.empty() || std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A seed of the fuzz target: the file's bytes and the extension it is read under.
struct TSeed {
  std::string Name;
  std::string Extension;
  std::vector<uint8_t> Bytes;
};

// Extensions the fuzz target gives its file: the first input byte picks one (modulo the
// count), the rest is the file. New formats add their extensions at the end.
inline constexpr const char* kFuzzExtensions[] = {
    ".tim", ".frq", ".bsd", ".unv", ".mls", ".fft", ".frs", ".imp", ".spe", ".rta", ".sin", ".sini",
    ".dat", ".wav", ".etm", ".efr", ".wmb", ".pir", ".spk", ".uff", ".txt", "", ".aif"};

inline std::vector<uint8_t> FuzzInput(const TSeed& Seed) {
  uint8_t index = 0;
  for (const char* e : kFuzzExtensions) {
    if (Seed.Extension == e) break;
    ++index;
  }
  std::vector<uint8_t> in(Seed.Bytes.size() + 1, index);
  if (!Seed.Bytes.empty()) std::memcpy(in.data() + 1, Seed.Bytes.data(), Seed.Bytes.size());
  return in;
}

// Cut and damaged variants of a seed: the fuzz target meets them from the start.
inline void AddDamaged(std::vector<TSeed>& Out, const TSeed& S) {
  TSeed cut = S;
  cut.Name += "_cut";
  cut.Bytes.resize(S.Bytes.size() / 2);
  Out.push_back(cut);
}

}  // namespace kelo::tolu::fixture
