#pragma once
// RoomTools impulse (.tim) and frequency responses (.frq), Easera impulse (.etm) and frequency
// responses (.efr).
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

// The 208-byte RoomTools head.
inline TBytes RoomToolsHead(int32_t D, const std::string& Version, const std::string& Comment, int32_t Channels,
                            int32_t Selector) {
  TBytes b(208);
  b.At(0, D).Counted(4, Version.substr(0, 10)).Counted(15, Comment.substr(0, 127));
  b.At(196, Channels).At(200, Selector);
  return b;
}

// Sample i of channel k of a RoomTools impulse response.
inline double RoomToolsSample(int k, int64_t i) { return k * 1000.0 + static_cast<double>(i) * 0.5; }

struct TRoomToolsTim {
  std::string Version = "3.2";
  int32_t Selector = 2;
  int32_t Channels = 2;
  int32_t D = 8;                   // points
  std::string Comment = "Hall, seat 12";
  int64_t Stored = -1;             // samples stored per channel; -1: as many as the version has
  int64_t CutAt = -1;              // the file ends here when >= 0
};

inline int64_t RoomToolsPerChannel(const std::string& Version) { return Version == "3.2" ? 131072 : 65536; }

inline std::vector<uint8_t> Make(const TRoomToolsTim& R) {
  TBytes b = RoomToolsHead(R.D, R.Version, R.Comment, R.Channels, R.Selector);
  const int64_t per = RoomToolsPerChannel(R.Version);
  const int64_t stored = R.Stored >= 0 ? R.Stored : per;
  const int64_t offset = R.Version == "3.2" ? (R.Selector == 2 ? 131072 : 65536) : 0;
  const int curves = R.Channels > 1 ? 2 : 1;
  b.Resize(static_cast<size_t>(208 + offset + (curves - 1) * per * 8 + stored * 8));
  for (int k = 0; k < curves; ++k)
    for (int64_t i = 0; i < stored; ++i) b.At(static_cast<size_t>(208 + offset + (k * per + i) * 8), RoomToolsSample(k, i));
  if (R.CutAt >= 0) b.Resize(static_cast<size_t>(R.CutAt));
  return b.B;
}

struct TRoomToolsFrq {
  int32_t D = 16;  // twice the points
  int32_t Selector = 0;
  std::string Comment = "Seat 3";
  // Level (dB) and phase (radians) of point i of channel k.
  static double Level(int k, int i) { return 20.0 - k * 6.0 - i * 0.5; }
  static double Phase(int k, int i) { return 0.1 * i - k; }
  int64_t CutAt = -1;
};

inline std::vector<uint8_t> Make(const TRoomToolsFrq& R) {
  TBytes b = RoomToolsHead(R.D, "3.2", R.Comment, 0, R.Selector);
  const int n = R.D / 2;
  b.Resize(208 + 65536 * 8);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < n && i < 16384; ++i) {
      b.At(static_cast<size_t>(208 + (16384 * k + i) * 8), TRoomToolsFrq::Level(k, i));
      b.At(static_cast<size_t>(208 + (32768 + 16384 * k + i) * 8), TRoomToolsFrq::Phase(k, i));
    }
  if (R.CutAt >= 0) b.Resize(static_cast<size_t>(R.CutAt));
  return b.B;
}

// The 256-byte Easera head.
struct TEasera {
  bool Frequency = false;  // .efr, else .etm
  int32_t N = 5;
  double Rate = 48000.0;
  int32_t Channels = 1;  // written as stored: twice the channels for frequency responses
  int16_t CommentLength = -1;  // -1: the comment's own length
  std::string Comment = "Stage left";
  int32_t Written = -1;  // values written per channel and part; -1: N
  // Sample i of channel k (impulse responses), real and imaginary part (frequency responses).
  static double Value(int k, int i, int part) { return k * 100.0 + i + part * 0.25; }
};

inline std::vector<uint8_t> Make(const TEasera& E) {
  TBytes b(256);
  b.Text(0, "SDA Easera ").At(20, E.N).At(28, E.Rate).At(36, E.Frequency ? 2 * E.Channels : E.Channels);
  b.At<int16_t>(100, E.CommentLength != -1 ? E.CommentLength : static_cast<int16_t>(E.Comment.size()));
  b.Text(102, E.Comment.substr(0, 154));
  for (int k = 0; k < E.Channels; ++k)
    for (int part = 0; part < (E.Frequency ? 2 : 1); ++part)
      for (int i = 0; i < (E.Written >= 0 ? E.Written : E.N); ++i) b.Add(TEasera::Value(k, i, part));
  return b.B;
}

inline void RoomToolsSeeds(std::vector<TSeed>& Out) {
  TRoomToolsTim tim;
  tim.Version = "3.0", tim.Selector = 0, tim.Channels = 1, tim.Stored = 8;
  Out.push_back({"roomtools_tim", ".tim", Make(tim)});
  AddDamaged(Out, Out.back());
  TRoomToolsFrq frq;
  frq.D = 8, frq.Selector = 0, frq.CutAt = 208 + (32768 + 16384 + 4) * 8;
  Out.push_back({"roomtools_frq", ".frq", Make(frq)});
  TEasera etm;
  etm.Channels = 2;
  Out.push_back({"easera_etm", ".etm", Make(etm)});
  AddDamaged(Out, Out.back());
  TEasera efr;
  efr.Frequency = true, efr.N = 9;
  Out.push_back({"easera_efr", ".efr", Make(efr)});
  efr.CommentLength = 30000;
  Out.push_back({"easera_efr_long_comment", ".efr", Make(efr)});
}

}  // namespace kelo::tolu::fixture
