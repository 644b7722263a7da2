#pragma once
// RIFF WAVE files as measuring and recording programs write them: integer samples of 8 to
// 32 bits, IEEE floats, the extensible format, chunks around "fmt " and "data", data chunks
// whose size a streaming recorder left open, any channel count; big-endian RIFX files, and
// ID3v2 tags before a file as taggers put them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

// A chunk placed around "fmt " and "data"; an odd size gets its pad byte unless Padless.
struct TRiffChunk {
  std::string Id;
  std::vector<uint8_t> Body;
  bool Padless = false;  // as some writers leave it
};

struct TWave {
  int16_t Channels = 1;
  int32_t Rate = 48000;
  bool Float = false;  // IEEE float samples, else integers
  int Bits = 0;        // bits of the sample container; 0: 32 for floats, else 16
  int ValidBits = 0;   // extensible only: the valid bits; 0: all of the container
  bool Extensible = false;
  bool CbSize = false;  // plain formats: the 18-byte "fmt " with its extension size 0
  int64_t Frames = 16;
  int64_t ClaimedFrames = -1;           // the frames the data chunk claims; -1: Frames
  std::optional<uint32_t> DataSize;     // the data chunk's size field as written
  std::optional<uint32_t> RiffSize;     // the RIFF size field as written
  std::vector<TRiffChunk> BeforeFmt, BeforeData, AfterData;
  int64_t CutBytes = 0;                 // bytes cut off the end of the file
  bool FmtAfterData = false;            // "fmt " after "data" (and its pad byte), before AfterData
  int FmtBits = 0;                      // plain formats: the bits field where it is less than the container
  std::string Magic = "RIFF";           // "RF64", "BW64": a "ds64" chunk first, the 32-bit sizes all ones;
                                        // "RIFX": every field and sample big-endian
  std::optional<uint32_t> ChannelMask;  // extensible only; none: front left and right for stereo, else 0
  uint32_t Id3Bytes = 0;                // an ID3v2.4 tag of that many bytes before the file (WithId3)
  bool Id3Footer = false;
  std::optional<uint64_t> Ds64DataSize;  // the data size in "ds64"; none: the samples' bytes
  // Sample of channel c at frame i, in [-1, 1).
  std::function<double(int64_t i, int c)> Sample = [](int64_t i, int c) {
    return ((i * 7 + c * 3) % 64 - 32) / 64.0;
  };
  int ContainerBits() const { return Bits ? Bits : Float ? 32 : 16; }
};

// Reverses the Width bytes at At: a little-endian field made big-endian.
inline void Flip(std::vector<uint8_t>& B, size_t At, size_t Width) {
  std::reverse(B.begin() + static_cast<std::ptrdiff_t>(At), B.begin() + static_cast<std::ptrdiff_t>(At + Width));
}

inline void AddChunk(TBytes& B, const TRiffChunk& C, bool Big = false) {
  B.AddText(C.Id.substr(0, 4)).Add(static_cast<uint32_t>(C.Body.size()));
  if (Big) Flip(B.B, B.Size() - 4, 4);
  B.B.insert(B.B.end(), C.Body.begin(), C.Body.end());
  if (C.Body.size() % 2 && !C.Padless) B.Add<uint8_t>(0);
}

// One sample in its container: integers scaled by 2^(valid bits - 1) and left-justified.
inline void AddSample(TBytes& B, const TWave& W, double V) {
  const int bits = W.ContainerBits();
  if (W.Float) {
    if (bits == 64)
      B.Add(V);
    else
      B.Add(static_cast<float>(V));
    return;
  }
  const int valid = W.ValidBits ? W.ValidBits : bits;
  const double scaled = std::floor(std::ldexp(V, valid - 1));
  if (bits == 8) {
    B.Add(static_cast<uint8_t>(static_cast<int>(scaled) + 128));
    return;
  }
  const uint32_t s = static_cast<uint32_t>(static_cast<int64_t>(scaled)) << (bits - valid);
  for (int k = 0; k < bits / 8; ++k) B.Add(static_cast<uint8_t>(s >> (8 * k)));
}

// An ID3v2 tag as taggers put it before a WAVE or FLAC file: the header, a title frame and
// zero padding to Bytes in all (the size a syncsafe integer, seven bits a byte), or with
// Footer (ID3v2.4, which then allows no padding) the frame filling the tag and the footer after it.
inline std::vector<uint8_t> WithId3(const std::vector<uint8_t>& File, uint32_t Bytes, bool Footer = false,
                                    uint8_t Version = 4) {
  const auto syncsafe = [](std::vector<uint8_t>& To, uint32_t V) {
    for (int k = 3; k >= 0; --k) To.push_back(static_cast<uint8_t>((V >> (7 * k)) & 0x7F));
  };
  const uint32_t body = std::max<uint32_t>(Bytes, 40) - 10 - (Footer ? 10 : 0);
  std::vector<uint8_t> b = {'I', 'D', '3', Version, 0, static_cast<uint8_t>(Footer ? 0x10 : 0)};
  syncsafe(b, body);
  const uint32_t frame = Footer ? body - 10 : 13;
  b.insert(b.end(), {'T', 'I', 'T', '2'});
  if (Version == 4)
    syncsafe(b, frame);
  else
    for (int k = 3; k >= 0; --k) b.push_back(static_cast<uint8_t>(frame >> (8 * k)));
  b.insert(b.end(), {0, 0, 3});
  for (uint32_t k = 1; k < frame; ++k) b.push_back(static_cast<uint8_t>('a' + k % 26));
  b.resize(10 + body, 0);
  if (Footer) {
    b.insert(b.end(), {'3', 'D', 'I', Version, 0, 0x10});
    syncsafe(b, body);
  }
  b.insert(b.end(), File.begin(), File.end());
  return b;
}

inline std::vector<uint8_t> Make(const TWave& W) {
  const int bits = W.ContainerBits();
  const int32_t bytes = bits / 8;
  const int64_t claimed = W.ClaimedFrames >= 0 ? W.ClaimedFrames : W.Frames;
  const uint32_t dataBytes = W.DataSize.value_or(static_cast<uint32_t>(claimed * W.Channels * bytes));
  TBytes fmt;
  fmt.Add<uint16_t>(W.Extensible ? 0xFFFE : W.Float ? 3 : 1).Add<uint16_t>(static_cast<uint16_t>(W.Channels));
  fmt.Add(W.Rate).Add<int32_t>(W.Rate * W.Channels * bytes).Add<uint16_t>(static_cast<uint16_t>(W.Channels * bytes));
  fmt.Add<uint16_t>(static_cast<uint16_t>(W.FmtBits && !W.Extensible ? W.FmtBits : bits));
  if (W.CbSize && !W.Extensible) fmt.Add<uint16_t>(0);
  if (W.Extensible) {
    // Valid bits, the speakers' mask, then the sub-format GUID (its first two bytes the tag).
    fmt.Add<uint16_t>(22).Add<uint16_t>(static_cast<uint16_t>(W.ValidBits ? W.ValidBits : bits));
    fmt.Add<uint32_t>(W.ChannelMask.value_or(W.Channels == 2 ? 3 : 0)).Add<uint16_t>(W.Float ? 3 : 1);
    const uint8_t guid[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    for (const uint8_t g : guid) fmt.Add(g);
  }
  const bool big = W.Magic == "RIFX";
  if (big) {
    // the fields of the plain format and the extension's size (the extensible one's stay as written)
    for (const auto& [at, width] : {std::pair{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}})
      if (size_t(at + width) <= fmt.Size()) Flip(fmt.B, size_t(at), size_t(width));
  }
  TBytes b;
  const bool wide = W.Magic != "RIFF" && !big;
  b.AddText(W.Magic.substr(0, 4)).Add<uint32_t>(0).AddText("WAVE");
  // RIFF size, data size, sample count, table length
  if (wide) b.AddText("ds64").Add<uint32_t>(28).Add<uint64_t>(0).Add<uint64_t>(0).Add<uint64_t>(0).Add<uint32_t>(0);
  for (const TRiffChunk& c : W.BeforeFmt) AddChunk(b, c, big);
  if (!W.FmtAfterData) AddChunk(b, {"fmt ", fmt.B}, big);
  for (const TRiffChunk& c : W.BeforeData) AddChunk(b, c, big);
  b.AddText("data").Add(wide ? 0xFFFFFFFF : dataBytes);
  if (big) Flip(b.B, b.Size() - 4, 4);
  b.B.reserve(b.Size() + static_cast<size_t>(W.Frames * W.Channels * bytes));
  for (int64_t i = 0; i < W.Frames; ++i)
    for (int c = 0; c < W.Channels; ++c) {
      AddSample(b, W, W.Sample(i, c));
      if (big) Flip(b.B, b.Size() - size_t(bytes), size_t(bytes));
    }
  if ((W.FmtAfterData || !W.AfterData.empty()) && b.Size() % 2) b.Add<uint8_t>(0);
  if (W.FmtAfterData) AddChunk(b, {"fmt ", fmt.B}, big);
  for (const TRiffChunk& c : W.AfterData) AddChunk(b, c, big);
  b.At<uint32_t>(4, W.RiffSize.value_or(wide ? 0xFFFFFFFF : static_cast<uint32_t>(b.Size() - 8)));
  if (big) Flip(b.B, 4, 4);
  if (wide) b.At<uint64_t>(20, b.Size() - 8).At<uint64_t>(28, W.Ds64DataSize.value_or(uint64_t{dataBytes}));
  b.Resize(b.Size() - static_cast<size_t>(std::min<int64_t>(W.CutBytes, static_cast<int64_t>(b.Size()))));
  return W.Id3Bytes ? WithId3(b.B, W.Id3Bytes, W.Id3Footer) : b.B;
}

// AIFF and AIFF-C files, big-endian: 16-bit integers, or as AIFF-C's compression type says
// ("sowt" little-endian 16-bit integers, "fl32" big-endian floats).
struct TAiff {
  std::string Compression;  // empty: plain AIFF
  int16_t Channels = 1;
  double Rate = 48000;      // stored in 80 bits, as any double
  int64_t Frames = 16;
  uint32_t SsndOffset = 0;  // bytes before the first sample, as the SSND chunk says
  bool CommAfterSsnd = false;
  std::function<double(int64_t i, int c)> Sample = [](int64_t i, int c) {
    return ((i * 7 + c * 3) % 64 - 32) / 64.0;
  };
};

// Big-endian writing into a byte vector.
inline void AddBig(std::vector<uint8_t>& B, uint64_t V, int Bytes) {
  for (int k = Bytes - 1; k >= 0; --k) B.push_back(static_cast<uint8_t>(V >> (8 * k)));
}

// The 80-bit extended number of a positive finite double: sign and exponent, then an explicit
// 64-bit mantissa.
inline void AddExtended(std::vector<uint8_t>& B, double V) {
  int e = 0;
  const double m = std::frexp(V, &e);  // V = m * 2^e, 0.5 <= m < 1
  AddBig(B, static_cast<uint64_t>(16382 + e), 2);
  AddBig(B, static_cast<uint64_t>(std::ldexp(m, 64)), 8);
}

inline std::vector<uint8_t> Make(const TAiff& A) {
  const bool aifc = !A.Compression.empty(), little = A.Compression == "sowt", floats = A.Compression == "fl32";
  const auto chunk = [](std::vector<uint8_t>& To, const char* Id, const std::vector<uint8_t>& Body) {
    To.insert(To.end(), Id, Id + 4);
    AddBig(To, Body.size(), 4);
    To.insert(To.end(), Body.begin(), Body.end());
    if (Body.size() % 2) To.push_back(0);
  };
  std::vector<uint8_t> comm;
  AddBig(comm, static_cast<uint16_t>(A.Channels), 2);
  AddBig(comm, static_cast<uint32_t>(A.Frames), 4);
  AddBig(comm, floats ? 32 : 16, 2);
  AddExtended(comm, A.Rate);
  if (aifc) comm.insert(comm.end(), {uint8_t(A.Compression[0]), uint8_t(A.Compression[1]),
                                     uint8_t(A.Compression[2]), uint8_t(A.Compression[3]), 0, 0});
  std::vector<uint8_t> ssnd;
  AddBig(ssnd, A.SsndOffset, 4);
  AddBig(ssnd, 0, 4);
  ssnd.resize(ssnd.size() + A.SsndOffset, 0xEE);
  for (int64_t i = 0; i < A.Frames; ++i)
    for (int c = 0; c < A.Channels; ++c) {
      const double v = A.Sample(i, c);
      if (floats) {
        const float f = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        AddBig(ssnd, u, 4);
      } else {
        const uint16_t s = static_cast<uint16_t>(static_cast<int16_t>(std::floor(std::ldexp(v, 15))));
        AddBig(ssnd, little ? static_cast<uint16_t>(s << 8 | s >> 8) : s, 2);
      }
    }
  std::vector<uint8_t> b = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', aifc ? uint8_t('C') : uint8_t('F')};
  if (aifc) chunk(b, "FVER", {0xA2, 0x80, 0x51, 0x40});
  if (!A.CommAfterSsnd) chunk(b, "COMM", comm);
  chunk(b, "SSND", ssnd);
  if (A.CommAfterSsnd) chunk(b, "COMM", comm);
  const uint32_t form = static_cast<uint32_t>(b.size() - 8);
  for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = static_cast<uint8_t>(form >> (24 - 8 * k));
  return b;
}

inline void WaveSeeds(std::vector<TSeed>& Out) {
  TWave w;
  w.Channels = 2;
  w.Frames = 8;
  Out.push_back({"wave_stereo16", ".wav", Make(w)});
  AddDamaged(Out, Out.back());
  w.Channels = 1;
  w.Float = true;
  w.ClaimedFrames = 1 << 20;
  Out.push_back({"wave_float_claims_more", ".wav", Make(w)});
  TWave open;  // a recorder's unclosed file: sizes 0, extensible 20 of 24 bits, a chunk before
  open.Channels = 4;
  open.Extensible = true;
  open.Bits = 24;
  open.ValidBits = 20;
  open.DataSize = open.RiffSize = 0;
  open.BeforeData = {{"LIST", {'I', 'N', 'F', 'O'}}};
  Out.push_back({"wave_unclosed_extensible", ".wav", Make(open)});
  TWave wide;  // 24-bit samples in 32-bit containers under the plain format tag
  wide.Channels = 2;
  wide.Frames = 6;
  wide.Bits = 32;
  wide.ValidBits = wide.FmtBits = 24;
  Out.push_back({"wave_24_in_32_plain", ".wav", Make(wide)});
  TWave padless;  // an odd chunk before "fmt " without its pad byte
  padless.Frames = 6;
  padless.BeforeFmt = {{"LIST", {'I', 'N', 'F', 'O', 'x'}, true}};
  Out.push_back({"wave_padless_chunk", ".wav", Make(padless)});
  TWave rf64;  // an RF64 recording never closed: the data size in "ds64" left at 0
  rf64.Magic = "RF64";
  rf64.Frames = 6;
  rf64.Ds64DataSize = 0;
  Out.push_back({"wave_rf64_ds64_open", ".wav", Make(rf64)});
  // the same bytes under the 64-bit containers' names (without their "ds64" chunk)
  std::vector<uint8_t> bw = Make(w);
  std::memcpy(bw.data(), "BW64", 4);
  Out.push_back({"wave_named_bw64", ".wav", bw});
  TWave rifx;  // big-endian, 24-bit stereo
  rifx.Magic = "RIFX";
  rifx.Bits = 24;
  rifx.Channels = 2;
  rifx.Frames = 6;
  Out.push_back({"wave_rifx24", ".wav", Make(rifx)});
  TWave tagged;  // behind an ID3v2.4 tag with its footer
  tagged.Frames = 6;
  tagged.Id3Bytes = 64;
  tagged.Id3Footer = true;
  Out.push_back({"wave_id3_tagged", ".wav", Make(tagged)});
  // AIFF, big-endian: 2 channels of 3 frames of 16 bits at 48 kHz (an 80-bit extended rate)
  const uint8_t aiff[] = {'F', 'O', 'R', 'M', 0, 0, 0, 58, 'A', 'I', 'F', 'F',
                          'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 2, 0, 0, 0, 3, 0, 16,
                          0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0,
                          'S', 'S', 'N', 'D', 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0,
                          0x40, 0, 0xC0, 0, 0x20, 0, 0xE0, 0, 0, 1, 0xFF, 0xFF};
  Out.push_back({"aiff_stereo16", ".aif", std::vector<uint8_t>(std::begin(aiff), std::end(aiff))});
  // IMA ADPCM, one block of 505 frames of which its "fact" chunk counts 100
  TBytes ima;
  ima.AddText("RIFF").Add<uint32_t>(0).AddText("WAVEfmt ").Add<uint32_t>(20);
  ima.Add<uint16_t>(0x11).Add<uint16_t>(1).Add<uint32_t>(8000).Add<uint32_t>(4055).Add<uint16_t>(256);
  ima.Add<uint16_t>(4).Add<uint16_t>(2).Add<uint16_t>(505);
  ima.AddText("fact").Add<uint32_t>(4).Add<uint32_t>(100).AddText("data").Add<uint32_t>(256);
  for (int k = 0; k < 256; ++k) ima.Add(static_cast<uint8_t>(k < 4 ? 0 : k * 37));
  ima.At<uint32_t>(4, static_cast<uint32_t>(ima.Size() - 8));
  Out.push_back({"wave_ima_adpcm_fact", ".wav", ima.B});
  // AIFF-C: little-endian integers at a video rate, COMM after SSND; floats after an SSND offset
  TAiff sowt;
  sowt.Compression = "sowt";
  sowt.Channels = 2;
  sowt.Frames = 6;
  sowt.Rate = 48000 / 1.001;
  sowt.CommAfterSsnd = true;
  Out.push_back({"aifc_sowt_comm_after_ssnd", ".aif", Make(sowt)});
  TAiff fl32;
  fl32.Compression = "fl32";
  fl32.Frames = 6;
  fl32.SsndOffset = 8;
  Out.push_back({"aifc_fl32_offset", ".aif", Make(fl32)});
}

}  // namespace kelo::tolu::fixture
