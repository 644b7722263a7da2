#pragma once
// RIFF WAVE files: 16-bit integer or 32-bit float samples, any channel count.
#include <functional>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

struct TWave {
  int16_t Channels = 1;
  int32_t Rate = 48000;
  bool Float = false;      // 32-bit float samples, else 16-bit integers
  int64_t Frames = 16;
  int64_t ClaimedFrames = -1;  // the frames the data chunk claims; -1: Frames
  // Sample of channel c at frame i, in [-1, 1).
  std::function<double(int64_t i, int c)> Sample = [](int64_t i, int c) {
    return ((i * 7 + c * 3) % 64 - 32) / 64.0;
  };
};

inline std::vector<uint8_t> Make(const TWave& W) {
  const int32_t bytes = W.Float ? 4 : 2;
  const int64_t claimed = W.ClaimedFrames >= 0 ? W.ClaimedFrames : W.Frames;
  const uint32_t dataBytes = static_cast<uint32_t>(claimed * W.Channels * bytes);
  TBytes b;
  b.Text(0, "RIFF").At<uint32_t>(4, 36 + dataBytes).Text(8, "WAVEfmt ").At<uint32_t>(16, 16);
  b.At<uint16_t>(20, W.Float ? 3 : 1).At<uint16_t>(22, static_cast<uint16_t>(W.Channels)).At(24, W.Rate);
  b.At<int32_t>(28, W.Rate * W.Channels * bytes).At<uint16_t>(32, static_cast<uint16_t>(W.Channels * bytes));
  b.At<uint16_t>(34, static_cast<uint16_t>(8 * bytes)).Text(36, "data").At(40, dataBytes);
  b.B.reserve(44 + static_cast<size_t>(W.Frames * W.Channels * bytes));
  for (int64_t i = 0; i < W.Frames; ++i)
    for (int c = 0; c < W.Channels; ++c) {
      const double v = W.Sample(i, c);
      if (W.Float)
        b.Add(static_cast<float>(v));
      else
        b.Add(static_cast<int16_t>(v * 32768.0));
    }
  return b.B;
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
}

}  // namespace kelo::tolu::fixture
