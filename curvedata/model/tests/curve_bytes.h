#pragma once
// Builds stored curve blocks byte by byte (little-endian), independently of the
// streamer, so tests can compare written bytes and feed old or damaged blocks.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelo::testing_bytes {

class ByteBuilder {
 public:
  std::vector<uint8_t> Bytes;

  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    Bytes.insert(Bytes.end(), b, b + n);
  }
  void I32(int32_t v) { Raw(&v, 4); }
  void I64(int64_t v) { Raw(&v, 8); }
  void F64(double v) { Raw(&v, 8); }
  void Bool(bool v) { Bytes.push_back(v ? 1 : 0); }
  void Zeros(size_t n) { Bytes.insert(Bytes.end(), n, 0); }
  void Str(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    Raw(s.data(), s.size());
  }

  // Current-form block: version+100, end position (patched at the end), content, trailer.
  // A legacy block (Legacy true) stores the bare version and no end position.
  void Begin(int32_t Version, bool Legacy = false) {
    stack_.push_back({Version, Legacy, Bytes.size()});
    if (Legacy) {
      I32(Version);
    } else {
      I32(Version + 100);
      I64(0);
    }
  }
  void End() {
    Open o = stack_.back();
    stack_.pop_back();
    if (!o.Legacy) {
      int64_t endPos = static_cast<int64_t>(Bytes.size());
      std::memcpy(&Bytes[o.Start + 4], &endPos, 8);
      I32(o.Version + 100);
    } else {
      I32(o.Version);
    }
  }

  // A curve-array block of the given block version (2 stores ContinuousPhase).
  void Array(int32_t Capacity, bool Shared, bool Complex, bool Continuous,
             const std::vector<double>& Data, int32_t BlockVersion = 2) {
    Begin(BlockVersion);
    I32(Capacity);
    Bool(Shared);
    Bool(Complex);
    if (BlockVersion >= 2) Bool(Continuous);
    for (double d : Data) F64(d);
    End();
  }

 private:
  struct Open {
    int32_t Version;
    bool Legacy;
    size_t Start;
  };
  std::vector<Open> stack_;
};

// Every stored field of a curve block, as the stream holds it.
struct CurveFields {
  int64_t Stamp = 1234567890123LL;
  int32_t Count = 3;
  bool CircularCompleted = true;
  bool Aborted = false;
  int32_t Domain = 2;
  bool OldPower = false, OldImpedance = false, OldAcoustic = true, OldRefIsOne = false;
  double ValueFactor = 1.5;
  double Delay = 0.001, Distance = 0.25, PhaseOffset = 12.0;
  bool InvertPhase = true;
  double GainDB = 6.0, Factor = 2.0;
  double Shift = 0.5, Stretch = 2.0;
  int32_t XUnit = 6;
  double XMin = 10.0, XMax = 30.0;
  double VMin = -1.0, VMax = 4.0;
  int32_t AbsCapacity = 3;
  bool AbsShared = false;
  std::vector<double> Abscissa{10.0, 20.0, 30.0};
  double ParamValue = 45.0;
  int32_t YUnit = 8;
  int32_t ValCapacity = 3;
  bool ValShared = false, ValComplex = true, ValContinuous = false;
  std::vector<double> Values{1, -1, 2, -2, 3, -3};
  int32_t ProcSlot = 2, Int2 = 7, Int3 = -9;
  int32_t LegendOrder = -4;
  int32_t CoordSystem = 1;
  int32_t LimitedYIndex = 4;
  double Params[5] = {2.0, 45.0, 30.0, 1.0, 7.0};
  bool DrvIsRms = true;
  double Front[3] = {1.0, 90.0, 5.0};
  double Top[3] = {1.0, 10.0, 20.0};
  std::string LinkName = "Other curve";
  int32_t UserSize = 4;
  std::string UserName = "Extra";
  std::vector<uint8_t> UserBlock{0xDE, 0xAD, 0xBE, 0xEF};
  double Offset = 0.125;
  double LevelRef = 1.0;
  int32_t YParamIndex = 5;
  double Date = 46000.5;
  int32_t LevelType = 3;
  int32_t ArrayVersion = 2;  // block version of both array blocks
};

// The curve block of Version as the table of stored fields gives it. With
// ExtraInt, one more int32 follows the last known field (a newer writer).
inline void BuildCurveBlock(ByteBuilder& B, int32_t Version, const CurveFields& F,
                            bool Legacy = false, bool ExtraInt = false) {
  const int32_t v = Version;
  B.Begin(v, Legacy);
  B.I64(F.Stamp);
  B.I32(F.Count);
  B.Bool(F.CircularCompleted);
  B.Bool(F.Aborted);
  if (v >= 4) B.I32(F.Domain);
  B.Bool(F.OldPower);
  B.Bool(F.OldImpedance);
  B.Bool(F.OldAcoustic);
  B.Bool(F.OldRefIsOne);
  B.F64(F.ValueFactor);
  B.F64(F.Delay);
  B.F64(F.Distance);
  B.F64(F.PhaseOffset);
  B.Bool(F.InvertPhase);
  B.F64(F.GainDB);
  B.F64(F.Factor);
  B.F64(F.Shift);
  B.F64(F.Stretch);
  B.I32(F.XUnit);
  B.F64(F.XMin);
  B.F64(F.XMax);
  if (v <= 8) B.Zeros(8);
  B.F64(F.VMin);
  B.F64(F.VMax);
  B.Array(F.AbsCapacity, F.AbsShared, false, false, F.Abscissa, F.ArrayVersion);
  if (v <= 1) B.Zeros(4);
  B.F64(F.ParamValue);
  B.I32(F.YUnit);
  B.Array(F.ValCapacity, F.ValShared, F.ValComplex, F.ValContinuous, F.Values, F.ArrayVersion);
  B.I32(F.ProcSlot);
  B.I32(F.Int2);
  B.I32(F.Int3);
  if (v >= 7) B.I32(F.LegendOrder);
  if (v >= 3) {
    B.I32(F.CoordSystem);
    B.I32(F.LimitedYIndex);
    for (double p : F.Params) B.F64(p);
    B.Bool(F.DrvIsRms);
    B.Zeros(1);
  }
  if (v >= 5) {
    for (double d : F.Front) B.F64(d);
    for (double d : F.Top) B.F64(d);
  }
  if (v >= 8) B.Str(F.LinkName);
  B.I32(F.UserSize);
  if (v >= 6) B.Str(F.UserName);
  if (F.UserSize > 0) B.Raw(F.UserBlock.data(), F.UserBlock.size());
  if (v >= 10) B.F64(F.Offset);
  if (v >= 11) B.F64(F.LevelRef);
  if (v >= 12) {
    B.I32(F.YParamIndex);
    B.F64(F.Date);
  }
  if (v >= 13) B.I32(F.LevelType);
  if (ExtraInt) B.I32(0x5A5A5A5A);
  B.End();
}

}  // namespace kelo::testing_bytes
