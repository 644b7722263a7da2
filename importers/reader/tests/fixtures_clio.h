#pragma once
// CLIO files of software version 4 (MLS, FFT, FRS, IMP, SPE, RTA) and of versions 6 and 7
// (MLS, SIN, FFT).
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

// ---------------------------------------------------------------- version 4

struct TClio4 {
  std::string Version = "4.02";
  std::string Comment = "Woofer, 1 m";
  uint16_t Rate = 51200;
  uint8_t MeasuringMode = 1;  // pressure
  float SensitivityA = 0.0f, SensitivityB = 0.0f;  // dB (MLS)
  uint8_t SensitivityUnit = 0;  // mV/Pa; in IMP files the octave-fraction index
  uint8_t Channel = 0;
  int16_t FftSizeOrK = 0;
  uint8_t OctaveIndex = 0;  // FRS
};

inline TBytes Clio4Head(const TClio4& C, size_t Size) {
  TBytes b(Size);
  b.Counted(0, "Audiomatica").Counted(12, "CLIO").Counted(21, C.Version).Counted(256, "x").Counted(265, C.Comment);
  b.At(316, C.Rate).At(318, C.MeasuringMode).At(319, C.SensitivityA).At(323, C.SensitivityB);
  b.At(327, C.SensitivityUnit).At(333, C.Channel).At(334, C.FftSizeOrK).At(336, C.OctaveIndex);
  return b;
}

// MLS: 16383 impulse-response samples at 346, 4096 real then 4096 imaginary parts at 65881.
inline std::vector<uint8_t> MakeClio4Mls(const TClio4& C, const std::vector<float>& Impulse,
                                         const std::vector<std::complex<float>>& Spectrum) {
  TBytes b = Clio4Head(C, 98649);
  for (size_t i = 0; i < Impulse.size() && i < 16383; ++i) b.At(346 + 4 * i, Impulse[i]);
  for (size_t i = 0; i < Spectrum.size() && i < 4096; ++i)
    b.At(65881 + 4 * i, Spectrum[i].real()).At(65881 + 16384 + 4 * i, Spectrum[i].imag());
  return b.B;
}

// FFT: L at 392, then two channels of L complex points from 394.
inline std::vector<uint8_t> MakeClio4Fft(const TClio4& C, const std::vector<std::complex<float>>& Points) {
  TBytes b = Clio4Head(C, 412);
  b.At<int16_t>(392, static_cast<int16_t>(Points.size() / 2)).Resize(394);
  for (auto p : Points) b.Add(p.real()).Add(p.imag());
  return b.B;
}

// A frequency block: records of re, im, frequency (FRS and IMP).
struct TSineRecord {
  float Re = 0, Im = 0, Frequency = 0;
};

// FRS: up to three blocks of 536 records from 368, their presence flags at 361..363.
inline std::vector<uint8_t> MakeClio4Frs(const TClio4& C, const std::vector<std::vector<TSineRecord>>& Blocks,
                                         bool FlagA, bool FlagB, bool FlagC) {
  TBytes b = Clio4Head(C, 19664);
  b.At<uint8_t>(361, FlagA).At<uint8_t>(362, FlagB).At<uint8_t>(363, FlagC);
  for (size_t k = 0; k < Blocks.size() && k < 3; ++k)
    for (size_t i = 0; i < Blocks[k].size() && i < 536; ++i)
      b.At(368 + k * 6432 + 12 * i, Blocks[k][i].Re).At(372 + k * 6432 + 12 * i, Blocks[k][i].Im)
          .At(376 + k * 6432 + 12 * i, Blocks[k][i].Frequency);
  return b.B;
}

// IMP: 536 records from 342.
inline std::vector<uint8_t> MakeClio4Imp(const TClio4& C, const std::vector<TSineRecord>& Records) {
  TBytes b = Clio4Head(C, 6774);
  for (size_t i = 0; i < Records.size() && i < 536; ++i)
    b.At(342 + 12 * i, Records[i].Re).At(346 + 12 * i, Records[i].Im).At(350 + 12 * i, Records[i].Frequency);
  return b.B;
}

// SPE: the channel mode at 322, 1022 16-bit samples from 326.
inline std::vector<uint8_t> MakeClio4Spe(const TClio4& C, uint8_t Mode, const std::vector<int16_t>& Samples) {
  TBytes b = Clio4Head(C, 2370);
  b.At(322, Mode);
  for (size_t i = 0; i < Samples.size() && i < 1022; ++i) b.At(326 + 2 * i, Samples[i]);
  return b.B;
}

// RTA: 31 band levels from 336 (K at 334).
inline std::vector<uint8_t> MakeClio4Rta(const TClio4& C, const std::vector<float>& Levels) {
  TBytes b = Clio4Head(C, 468);
  for (size_t i = 0; i < Levels.size() && i < 31; ++i) b.At(336 + 4 * i, Levels[i]);
  return b.B;
}

// ---------------------------------------------------------------- versions 6 and 7

struct TClio6 {
  std::string Version = "6.50";
  std::string Comment = "Tweeter";
  uint16_t Rate = 48000;
  uint8_t Kind = 3;  // 3 sound pressure, 5 impedance, other input voltage
};

inline TBytes Clio6Head(const TClio6& C, size_t Size) {
  TBytes b(Size);
  b.Counted(0, "Audiomatica").Counted(12, "CLIO").Counted(21, C.Version).Counted(26, "a").Counted(29, "b");
  b.Counted(32, "c").Counted(260, "d").Counted(516, C.Comment);
  return b;
}

// MLS: N at 808, the rate at 812, the kind at 815, N samples at 956, the spectrum (N real
// then N imaginary parts) at 956 + 8N.
inline std::vector<uint8_t> MakeClio6Mls(const TClio6& C, const std::vector<float>& Impulse,
                                         const std::vector<std::complex<float>>& Spectrum) {
  const size_t n = Impulse.size();
  TBytes b = Clio6Head(C, 9184);
  b.At<int32_t>(808, static_cast<int32_t>(n)).At(812, C.Rate).At(815, C.Kind);
  for (size_t i = 0; i < n; ++i) b.At(956 + 4 * i, Impulse[i]);
  b.Resize(std::max<size_t>(b.Size(), 956 + 16 * n));
  for (size_t i = 0; i < Spectrum.size() && i < n; ++i)
    b.At(956 + 8 * n + 4 * i, Spectrum[i].real()).At(956 + 12 * n + 4 * i, Spectrum[i].imag());
  return b.B;
}

// SIN: the kind at 791, the main block of 601 records (frequency, re, im) at 12984 and four
// further blocks, present when the real part of their second record is not zero.
inline std::vector<uint8_t> MakeClio6Sin(const TClio6& C, const std::vector<std::vector<TSineRecord>>& Blocks) {
  TBytes b = Clio6Head(C, 57256);
  b.Counted(36, "e").At(791, C.Kind);
  const size_t at[5] = {12984, 28408, 35620, 42832, 50044};
  for (size_t k = 0; k < Blocks.size() && k < 5; ++k)
    for (size_t i = 0; i < Blocks[k].size() && i < 601; ++i)
      b.At(at[k] + 12 * i, Blocks[k][i].Frequency).At(at[k] + 12 * i + 4, Blocks[k][i].Re)
          .At(at[k] + 12 * i + 8, Blocks[k][i].Im);
  return b.B;
}

// FFT: N at 788, the rate at 792, the channel at 808, the sensitivity (mV/Pa) at 824 and
// N/2 + 1 powers at 1028.
inline std::vector<uint8_t> MakeClio6Fft(const TClio6& C, uint32_t N, float Sensitivity,
                                         const std::vector<float>& Powers) {
  TBytes b = Clio6Head(C, 1028);
  b.At(788, N).At(792, C.Rate).At<int8_t>(808, 1).At(824, Sensitivity);
  for (float p : Powers) b.Add(p);
  return b.B;
}

// Records of a log sweep from 20 Hz: re = Scale * (i + 1), im = -Scale.
inline std::vector<TSineRecord> Sweep(size_t Count, float Scale = 1.0f) {
  std::vector<TSineRecord> r;
  for (size_t i = 0; i < Count; ++i)
    r.push_back({Scale * (i + 1), -Scale, static_cast<float>(20.0 * std::pow(1000.0, i / double(Count - 1)))});
  return r;
}

inline void ClioSeeds(std::vector<TSeed>& Out) {
  TClio4 c;
  std::vector<std::complex<float>> spectrum = {{1, 2}, {3, 4}};
  Out.push_back({"clio4_mls", ".mls", MakeClio4Mls(c, {0.5f, 0.25f}, spectrum)});
  Out.push_back({"clio4_fft", ".fft", MakeClio4Fft(c, {{1, 1}, {2, 2}, {3, 3}, {4, 4}})});
  c.FftSizeOrK = 0;
  Out.push_back({"clio4_frs", ".frs", MakeClio4Frs(c, {Sweep(20), Sweep(20, 2), Sweep(20, 3)}, true, true, true)});
  Out.push_back({"clio4_imp", ".imp", MakeClio4Imp(c, Sweep(20))});
  Out.push_back({"clio4_spe", ".spe", MakeClio4Spe(c, 4, {1, 2, 3})});
  c.FftSizeOrK = 1;
  Out.push_back({"clio4_rta", ".rta", MakeClio4Rta(c, {0, 10, 20})});
  AddDamaged(Out, Out.back());
  TClio6 s;
  Out.push_back({"clio6_mls", ".mls", MakeClio6Mls(s, {0.5f, 0.25f, 0, 0}, {{1, 2}, {3, 4}, {5, 6}})});
  AddDamaged(Out, Out.back());
  Out.push_back({"clio6_sin", ".sini", MakeClio6Sin(s, {Sweep(10), Sweep(10, 2)})});
  Out.push_back({"clio6_fft", ".fft", MakeClio6Fft(s, 8, 1442.5f, {1, 4, 9, 16, 25})});
  AddDamaged(Out, Out.back());
}

}  // namespace kelo::tolu::fixture
