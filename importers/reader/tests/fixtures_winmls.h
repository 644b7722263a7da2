#pragma once
// WinMLS impulse responses (.wmb, versions 1, 3 and 4), ARTA impulse responses (.pir) and
// Monkey Forest spectra (.spk) and time data (.dat).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

// Sample i of a float impulse response.
inline float ImpulseSample(int64_t i) { return static_cast<float>(i % 7) - 3.0f; }

struct TWinMls {
  int Version = 3;      // 1, 3 or 4
  int32_t Order = 4;    // version 1: 2^Order samples
  int32_t N = 16;       // versions 3 and 4
  float Rate = 48000.0f;
  float Sensitivity = 1.0f;  // version 4
  int32_t CommentLength = -1;  // version 1: -1 for the comment's own length
  std::string Comment = "Room B";  // no bytes 1, 3 or 4: detection looks for the version there
  int64_t Samples = -1;  // samples written; -1: all
};

inline std::vector<uint8_t> Make(const TWinMls& W) {
  TBytes b;
  b.Text(0, "WMLS").At<uint8_t>(4, static_cast<uint8_t>(W.Version));
  int64_t count = 0;
  if (W.Version == 1) {
    const int32_t length = W.CommentLength != -1 ? W.CommentLength : static_cast<int32_t>(W.Comment.size());
    b.At<int32_t>(12, W.Order).At<int32_t>(16, static_cast<int32_t>(W.Rate)).At<int32_t>(36, length);
    // A length that lies is written, not followed: the comment takes what it holds.
    const int64_t room = std::clamp<int64_t>(length, 0, static_cast<int64_t>(W.Comment.size()) + 1);
    b.Text(40, W.Comment).Resize(41 + static_cast<size_t>(room));
    count = W.Order >= 0 && W.Order < 31 ? int64_t{1} << W.Order : 0;
  } else {
    const size_t head = W.Version == 4 ? 928 : 876;
    b.Resize(head).Text(88, W.Comment).At(180, W.Rate).At(184, W.N);
    if (W.Version == 4) b.At(252, W.Sensitivity);
    count = W.N;
  }
  if (W.Samples >= 0) count = W.Samples;
  for (int64_t i = 0; i < count; ++i) b.Add(ImpulseSample(i));
  return b.B;
}

struct TArta {
  int32_t N = 8;
  int32_t Rate = 48000;
  int32_t Kind = 1;
  float Gain = 2.0f;
  std::string Comment = "Mic 1";
  int64_t Samples = -1;
};

inline std::vector<uint8_t> Make(const TArta& A) {
  TBytes b(80);
  b.Text(0, "PIR").Text(4, std::string("\0\x01\0\0", 4));
  b.At<int32_t>(8, static_cast<int32_t>(A.Comment.size())).At(24, A.Rate).At(28, A.N).At(32, A.Kind).At(36, A.Gain);
  const int64_t count = A.Samples >= 0 ? A.Samples : A.N;
  for (int64_t i = 0; i < count; ++i) b.Add(ImpulseSample(i));
  b.AddText(A.Comment);
  return b.B;
}

struct TMonkey {
  bool Spectrum = true;  // .spk, else .dat
  int32_t N = 4;
  double Rate = 44100.0;
  uint8_t Channels = 1;
  uint8_t Version = 98;
  std::string Unit = "Pa";
  std::string Comment = "Driver 2";
  int Bytes = 4;  // bytes of one stored number: the file is sized to give it
  int32_t Written = -1;  // numbers written per channel and part; -1: N
  // Real and imaginary part of point i of channel k.
  static double Value(int k, int i, int part) { return k * 10.0 + i + (part ? -0.5 : 0.25); }
};

inline std::vector<uint8_t> Make(const TMonkey& M) {
  TBytes b(256);
  b.At(0, M.N).At(4, M.Rate).At<uint8_t>(14, M.Channels).At<uint8_t>(29, M.Version);
  b.Counted(103, "x").Counted(107, M.Unit).Counted(163, "Hz").Counted(184, M.Comment);
  for (int k = 0; k < M.Channels; ++k)
    for (int part = 0; part < (M.Spectrum ? 2 : 1); ++part)
      for (int i = 0; i < (M.Written >= 0 ? M.Written : M.N); ++i) {
        const double v = TMonkey::Value(k, i, part);
        if (M.Bytes == 8)
          b.Add(v);
        else if (M.Bytes == 4)
          b.Add(static_cast<float>(v));
        else
          for (int j = 0; j < M.Bytes; ++j) b.Add<uint8_t>(static_cast<uint8_t>(i + j));
      }
  return b.B;
}

inline void WinMlsSeeds(std::vector<TSeed>& Out) {
  TWinMls v1;
  v1.Version = 1, v1.Order = 4;
  Out.push_back({"winmls_v1", ".wmb", Make(v1)});
  AddDamaged(Out, Out.back());
  TWinMls v3;
  Out.push_back({"winmls_v3", ".wmb", Make(v3)});
  TWinMls v4;
  v4.Version = 4, v4.Sensitivity = 0.5f;
  Out.push_back({"winmls_v4", ".wmb", Make(v4)});
  AddDamaged(Out, Out.back());
  for (int32_t kind : {0, 1, 2, 7}) {
    TArta a;
    a.Kind = kind;
    Out.push_back({"arta_" + std::to_string(kind), ".pir", Make(a)});
  }
  AddDamaged(Out, Out.back());
  for (const char* unit : {"Pa", "\xEA", "V", "dB"}) {
    TMonkey m;
    m.Unit = unit, m.Bytes = unit[0] == 'V' ? 8 : 4;
    Out.push_back({std::string("monkey_spk_") + (unit[0] == '\xEA' ? "ohm" : unit), ".spk", Make(m)});
  }
  AddDamaged(Out, Out.back());
  TMonkey dat;
  dat.Spectrum = false, dat.Bytes = 2, dat.Channels = 2;
  Out.push_back({"monkey_dat", ".dat", Make(dat)});
}

}  // namespace kelo::tolu::fixture
