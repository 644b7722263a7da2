// RIFF WAVE files as impulse responses, read through libsndfile (its default
// scaling: integer samples become doubles in [-1, 1)). Each channel is one curve.
#include <sndfile.h>

#include <algorithm>
#include <vector>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

constexpr int64_t kMaxFrames = 1048576;
// Fewest bytes one sample takes in a WAVE file (compressed codecs included).
constexpr int64_t kMinBitsPerSample = 1;

class SndFile {
 public:
  explicit SndFile(const std::string& Path) { FFile = sf_open(Path.c_str(), SFM_READ, &Info); }
  ~SndFile() {
    if (FFile) sf_close(FFile);
  }
  SndFile(const SndFile&) = delete;
  SndFile& operator=(const SndFile&) = delete;
  SNDFILE* Get() const { return FFile; }
  SF_INFO Info{};

 private:
  SNDFILE* FFile = nullptr;
};

}  // namespace

int WaveHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_Wave);
  ToluSetKind(H, {td_Time, 1, 1, "WAVE impulse response", ut_SCI, 0, 0, 1});
  H.BytesPerSample = 8;
  ToluSetText(H.Title, "WAVE impulse response");
  ToluSetText(H.Version, "Version 1.0");
  H.FullPath = Path ? Path : "";
  H.DataOffset = 0;

  const SndFile snd(H.FullPath);
  if (!snd.Get()) return 1;
  const int64_t channels = snd.Info.channels;
  const int64_t frames = snd.Info.frames;
  const double rate = snd.Info.samplerate;
  if (channels < 1 || channels > 32767 || frames < 0 || !(rate > 0)) return 1;
  // A header may claim more samples than the file can hold.
  if (frames > F.Size() * 8 / kMinBitsPerSample / channels) return 1;
  // A recording of no frames is described as it is (its channels and rate); it has no data.
  const int64_t total = frames * channels;
  const int64_t samples = std::min(total, channels * kMaxFrames);
  H.CurveCount = static_cast<int16_t>(channels);
  H.SamplesToRead = static_cast<int32_t>(samples);
  H.PointCount = static_cast<int32_t>(samples / channels);
  H.SamplingFrequency = rate;
  H.Resolution = 1.0 / rate;
  H.RangeStart = 0;
  H.RangeEnd = static_cast<double>(samples) * H.Resolution / static_cast<double>(channels);
  return samples > 0 ? 0 : 1;
}

int64_t WaveData(ToluHeader& H, ToluFile&, const ToluOut& Out) {
  SndFile snd(H.FullPath);
  const int64_t c = Out.M, n = Out.N;
  if (!snd.Get() || snd.Info.channels != c) return 0;
  int64_t delivered = 0;
  if (c == 1) {
    delivered = sf_read_double(snd.Get(), Out.Values, n);
  } else {
    // In runs of frames, spread over the curves.
    constexpr int64_t kRunFrames = 16384;
    std::vector<double> run(static_cast<size_t>(std::min(n, kRunFrames) * c));
    for (int64_t at = 0; at < n;) {
      const int64_t want = std::min(kRunFrames, n - at);
      const int64_t got = sf_read_double(snd.Get(), run.data(), want * c);
      if (got <= 0) break;
      const int64_t frames = got / c;
      if (c == 2) {
        // Stereo, the common case, in one pass the compiler vectorises.
        double* left = Out.Curve(0) + at;
        double* right = Out.Curve(1) + at;
        const double* src = run.data();
        for (int64_t i = 0; i < frames; ++i) {
          left[i] = src[2 * i];
          right[i] = src[2 * i + 1];
        }
      } else {
        for (int64_t k = 0; k < c; ++k) {
          double* dst = Out.Curve(static_cast<int32_t>(k)) + at;
          const double* src = run.data() + k;
          for (int64_t i = 0; i < frames; ++i) dst[i] = src[i * c];
        }
      }
      delivered += got;
      at += frames;
      if (got < want * c) break;
    }
  }
  if (delivered <= 0) return 0;
  // A short file leaves the rest of each curve at zero.
  const int64_t frames = delivered / c;
  for (int64_t k = 0; k < c; ++k) {
    double* curve = Out.Curve(static_cast<int32_t>(k));
    std::fill(curve + frames, curve + n, 0.0);
  }
  Out.LinearX(H.Resolution);
  return delivered;
}

}  // namespace kelo::tolu
