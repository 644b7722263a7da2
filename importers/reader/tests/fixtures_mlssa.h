/*
 * Turns a struct describing a measurement file into the file's bytes through the matching Make
 * overload. Each Make writes a head, appends the points as floats and places the text at the
 * buffer's current end, so every offset behind the points depends on how many were written. The
 * counts and lengths in the head can be set to disagree with the points. MlssaSeeds runs all three
 * forms to fill a list of named sample files.
 */
#pragma once
// MLSSA impulse and frequency responses and SysID FFT files.
#include <algorithm>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

// The 728-byte parameter trailer of both MLSSA files.
struct TMlssaTrailer {
  int32_t FftLength = 1024;
  float RateKHz = 10.0f;
  float UpperKHz = 5.0f;
  float AcqVoltage = 0.0f;
  int16_t FftMode = 0;
  float RefResistance = 0.0f;
  float Sensitivity = 0.0f;
  float GainDb = 0.0f;
  float RefVoltage = 0.0f;
};

inline void AddTrailer(TBytes& B, const TMlssaTrailer& T) {
  // Taken before the buffer grows, because the offsets below count from the trailer's first byte.
  const size_t at = B.Size();
  B.Resize(at + 728);
  B.At(at + 0, T.FftLength).At(at + 6, T.RateKHz).At(at + 10, T.UpperKHz).At(at + 34, T.AcqVoltage);
  B.At(at + 92, T.FftMode).At(at + 168, T.RefResistance);
  B.At(at + 604, T.Sensitivity).At(at + 608, T.GainDb).At(at + 612, T.RefVoltage);
}

struct TMlssaTim {
  float IntervalMs = 0.02f;
  std::vector<float> Samples;
  std::optional<int32_t> StoredCount;  // the count written into the head, else the samples' count
  std::string Title = "Woofer on axis";
  std::string Comment = "1 m, 2.83 V";
  TMlssaTrailer Trailer;
};

inline std::vector<uint8_t> Make(const TMlssaTim& M) {
  TBytes b;
  b.Text(0, "\xCD\xAB\xFF\xFF").At<int16_t>(4, 1).At(6, M.IntervalMs);
  // StoredCount changes this field alone: with 4 samples and a StoredCount of 100 the head claims
  // 100, yet 4 floats follow.
  b.At<int32_t>(10, M.StoredCount.value_or(static_cast<int32_t>(M.Samples.size())));
  for (float s : M.Samples) b.Add(s);
  const size_t text = b.Size();
  // Cutting both texts keeps a long title out of the comment's 60 bytes and a long comment out of
  // the trailer.
  b.Resize(text + 140).Text(text, M.Title.substr(0, 80)).Text(text + 80, M.Comment.substr(0, 60));
  AddTrailer(b, M.Trailer);
  return b.B;
}

struct TMlssaFrq {
  std::vector<std::complex<float>> Points;
  std::optional<int32_t> StoredCount;
  std::string Comment = "Tweeter";
  TMlssaTrailer Trailer;
};

inline std::vector<uint8_t> Make(const TMlssaFrq& M) {
  TBytes b;
  b.Text(0, "\xDE\xBC\xFF\xFF").At<int32_t>(8, M.StoredCount.value_or(static_cast<int32_t>(M.Points.size())));
  for (auto p : M.Points) b.Add(p.real()).Add(p.imag());
  const size_t text = b.Size();
  b.Resize(text + 60).Text(text, M.Comment.substr(0, 60));
  AddTrailer(b, M.Trailer);
  return b.B;
}

struct TSysId {
  int16_t Mode = 11;
  int32_t FftLength = 256;  // a multiple of 256: bytes 1 and 2 of the file are zero
  float AcqVoltage = 1.5f;
  int32_t PeriodUs = 20;  // 50 kHz
  std::vector<std::complex<float>> Points;  // written as given
  std::string Comment = "Mic A";
  int32_t Stimulus = 2;
};

inline std::vector<uint8_t> Make(const TSysId& S) {
  TBytes b;
  b.At(0, S.Mode).At(2, S.FftLength).At(6, S.AcqVoltage).At(14, S.PeriodUs).Resize(22);
  for (auto p : S.Points) b.Add(p.real()).Add(p.imag());
  // The points take N*4 + 8 bytes (one channel) or N*8 + 16 bytes (two).
  // A damaged length claims more (or less) than is written.
  const int64_t room = S.Mode <= 12 ? int64_t{S.FftLength} * 4 + 8 : int64_t{S.FftLength} * 8 + 16;
  // Mode 11 with FftLength 256 gives a room of 1032 bytes, exactly 129 points of 8 bytes. The
  // clamp turns a negative room into 0 and caps a large one at the bytes written, so this can cut
  // points but never pads them.
  b.Resize(22 + static_cast<size_t>(std::clamp<int64_t>(room, 0, static_cast<int64_t>(S.Points.size()) * 8)));
  const size_t text = b.Size();
  b.Resize(text + 75).Text(text, S.Comment.substr(0, 75)).At<int32_t>(text + 75, 0).At(text + 79, S.Stimulus);
  return b.B;
}

// Points k + i * (k + 1) for k < Count.
inline std::vector<std::complex<float>> Ramp(size_t Count, float Scale = 1.0f) {
  std::vector<std::complex<float>> p;
  for (size_t k = 0; k < Count; ++k) p.emplace_back(Scale * k, Scale * (k + 1));
  return p;
}

inline void MlssaSeeds(std::vector<TSeed>& Out) {
  TMlssaTim tim;
  tim.Samples = {0.0f, 1.0f, -0.5f, 0.25f};
  tim.Trailer.Sensitivity = 10.0f;
  tim.Trailer.GainDb = 6.0f;
  Out.push_back({"mlssa_tim", ".tim", Make(tim)});
  AddDamaged(Out, Out.back());
  TMlssaFrq frq;
  // 9 points are 16 / 2 + 1, in line with the FftLength set below.
  frq.Points = Ramp(9, 0.1f);
  frq.Trailer.FftLength = 16;
  frq.Trailer.FftMode = 2;
  frq.Trailer.RefResistance = 8.0f;
  Out.push_back({"mlssa_frq_impedance", ".frq", Make(frq)});
  AddDamaged(Out, Out.back());
  frq.Trailer.FftMode = 8;
  Out.push_back({"mlssa_frq_sensitivity", ".frq", Make(frq)});
  for (int16_t mode : {11, 13, 14, 15}) {
    TSysId s;
    s.Mode = mode;
    // 129 * 8 = 1032 and 258 * 8 = 2064 bytes equal the room Make computes for the default
    // FftLength, so no point is cut.
    s.Points = Ramp(mode <= 12 ? 129 : 258);
    s.Comment = "dbref 0.05";
    Out.push_back({"sysid_" + std::to_string(mode), ".bsd", Make(s)});
  }
  // Stands after the loop, so of the SysID files only the last, sysid_15, is used here.
  AddDamaged(Out, Out.back());
}

}  // namespace kelo::tolu::fixture
