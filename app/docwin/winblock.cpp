/*
 * Stores a document window's settings as nested, versioned blocks in a stream and reads them back,
 * including blocks of older versions. WriteWindowBlock and ReadWindowBlock are the outer pair;
 * they call the functions of the parameter groups in one fixed order, and since fields carry no
 * names, both sides must keep to it. Each group is read into a copy that is assigned at the end,
 * so fields an older block lacks keep the caller's values, and an exception halfway leaves the
 * caller's record untouched. Numbers that are not finite and enumerations outside a given range
 * are dropped in the same way.
 */
#include "app/docwin/winblock.h"

#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

// Enumerated fields take four bytes with the value in the first one.
void writeEnum(TQStreamer& S, int32_t V) {
  // Only the low byte survives, so a value must lie in 0..255: 5 is stored as 5, 0, 0, 0, but 260
  // would come back as 4.
  const uint8_t b[4] = {static_cast<uint8_t>(V), 0, 0, 0};
  S.WriteBuffer(b, 4);
}

// Reads the four bytes (in the block versions given) and takes the first byte
// when it lies in Lo..Hi.
template <class T>
void readEnum(TQStreamer& S, T& Field, int32_t Lo, int32_t Hi, int32_t MinVer = 0, int32_t MaxVer = 0) {
  // A field the block's version lacks must not consume bytes, so this returns before reading. Once
  // read, an out-of-range value still uses up its four bytes but leaves Field as it was, so the
  // next field starts at the right place.
  if (!S.IsBlockVersionInRange(MinVer, MaxVer)) return;
  uint8_t b[4];
  S.ReadBuffer(b, 4);
  if (b[0] >= Lo && b[0] <= Hi) Field = static_cast<T>(b[0]);
}

template <class T>
void readEnumByte(TQStreamer& S, T& Field, int32_t MinVer = 0) {
  readEnum(S, Field, 0, 255, MinVer);
}

void readFinite(TQStreamer& S, double& Field, int32_t MinVer = 0, int32_t MaxVer = 0) {
  // Starting from Field keeps the old value when the version range rules the read out; a stored
  // NaN or infinity is consumed but not taken.
  double v = Field;
  S.ReadDouble(v, MinVer, MaxVer);
  if (std::isfinite(v)) Field = v;
}

constexpr int32_t kDisplayTypeMax = 9;
constexpr int32_t kDBLevelTypeMax = 7;
constexpr int32_t kDomainMax = 2;
constexpr int32_t kWindowKindMax = 6;

// Versions of the blocks this module writes.
constexpr int32_t kProcParamVersion = 16;
constexpr int32_t kCombineVersion = 3;
constexpr int32_t kNormVersion = 3;
constexpr int32_t kFormulaVersion = 2;
constexpr int32_t kObsoleteVersion = 5;

void writeBoundsBlock(TQStreamer& S, const TRect& R) {
  S.WriteBlockBegin(1);
  S.WriteInteger(R.Left);
  S.WriteInteger(R.Top);
  // The edges are inclusive, so a size is far minus near plus one: Left 10 and Right 109 give 100.
  // The subtraction runs in 64 bits because edges of opposite sign can lie further apart than 32
  // bits hold.
  S.WriteInteger(static_cast<int32_t>(int64_t(R.Right) - R.Left + 1));
  S.WriteInteger(static_cast<int32_t>(int64_t(R.Bottom) - R.Top + 1));
  S.WriteBlockEnd();
}

// Takes the bounds only when both sizes are above 1 and the far edges fit.
void readBoundsBlock(TQStreamer& S, TRect& R) {
  S.ReadBlockBegin(1);
  int32_t l = 0, t = 0, w = 0, h = 0;
  S.ReadInteger(l);
  S.ReadInteger(t);
  S.ReadInteger(w);
  S.ReadInteger(h);
  S.ReadBlockEnd();
  // Undoes the inclusive size, 10 + 100 - 1 = 109, in 64 bits: a left edge of 2147483600 with
  // width 100 gives 2147483699, which is above INT32_MAX, and R then keeps its old bounds.
  const int64_t r = int64_t(l) + w - 1, b = int64_t(t) + h - 1;
  if (w > 1 && h > 1 && r <= INT32_MAX && b <= INT32_MAX)
    R = TRect{l, t, static_cast<int32_t>(r), static_cast<int32_t>(b)};
}

// The block a window block of version 8 or older carries after its
// processing parameters; nothing of it is used any more.
void skipObsoleteBlock(TQStreamer& S) {
  // The bytes still have to be consumed, because the combination block follows directly.
  S.ReadBlockBegin(kObsoleteVersion);
  S.SkipReserved(48);
  S.SkipReserved(4, 3);
  S.SkipReserved(3, 2);
  S.SkipReserved(4, 4);
  S.SkipReserved(1, 5);
  S.SkipReserved(8);
  S.SkipString(0, 0, -1);
  S.ReadBlockEnd();
}

}  // namespace

// ---------------------------------------------------------------- processing parameters

void WriteProcParamBlock(TQStreamer& S, const TWekProcParamRec& R) {
  const TWekResamplingParamRec& rs = R.Resampling;
  const TWekSmoothingParamRec& sm = R.Smoothing;
  const TWekSamSmoParamRec& ss = R.SamSmo;
  const TWekFourierParamRec& f = R.Fourier;
  // The order is that of the stream, not of the structs: the Lig shift and stretch belong to
  // resampling but follow the smoothing values, because blocks hold them only from version 14 on.
  // Moving a line here would make stored blocks unreadable, and ReadProcParamBlock has to follow
  // the same sequence.
  S.WriteBlockBegin(kProcParamVersion);
  writeEnum(S, R.Reserved_Enum);
  S.WriteInteger(R.Reserved_Int);
  S.WriteReserved(29);
  S.WriteBoolean(f.FourierUseSymWin);
  S.WriteReserved(4);
  writeEnum(S, f.FourierNorming);
  S.WriteReserved(1);
  S.WriteBoolean(f.FourierUseDFT);
  S.WriteBoolean(f.DoInverse);
  S.WriteInteger(f.FourierThreashold);
  S.WriteReserved(28);
  writeEnum(S, f.FourierSpectrumForward);
  writeEnum(S, f.FourierSpectrumInverse);
  S.WriteBoolean(f.FourierForwardDelay);
  S.WriteBoolean(f.FourierInverseModulation);
  S.WriteBoolean(f.FourierGndForward);
  S.WriteBoolean(f.FourierGndInverse);
  writeEnum(S, rs.ResamplingAbscType);
  writeEnum(S, rs.ResamplingLinSpecType);
  S.WriteInteger(rs.ResamplingNumPoints_Lin);
  S.WriteDouble(rs.ResamplingInterval_Lin);
  S.WriteBoolean(rs.ResamplingZero_Lin);
  writeEnum(S, rs.ResamplingLogSpecType);
  S.WriteInteger(rs.ResamplingNumPoints_Log);
  S.WriteDouble(rs.ResamplingPtsPerOct_Log);
  writeEnum(S, rs.ResamplingIsoBarType);
  S.WriteBoolean(rs.ResamplingZero_Log);
  writeEnum(S, rs.ResamplingLigSpecType);
  S.WriteInteger(rs.ResamplingNumPoints_Lig);
  S.WriteDouble(rs.ResamplingInterval_Lig);
  S.WriteDouble(rs.ResamplingPtsPerOct_Lig);
  S.WriteBoolean(rs.ResamplingZero_Lig);
  S.WriteBoolean(rs.ResamplingRangeJustified);
  writeEnum(S, sm.SmoothingType);
  S.WriteDouble(sm.SmoothingLin_Band);
  S.WriteDouble(sm.SmoothingLog_Oct);
  S.WriteDouble(rs.ResamplingShift_Lig);
  S.WriteDouble(rs.ResamplingStretch_Lig);
  S.WriteInteger(ss.LogSamSmo_Sam_N);
  S.WriteBoolean(ss.LogSamSmo_Sam_Zero);
  S.WriteBoolean(ss.LogSamSmo_Sam_RangeJustified);
  S.WriteDouble(ss.LogSamSmo_Smo_Oct);
  S.WriteBoolean(sm.SmoothingNoPhaseUnwrap);
  S.WriteBlockEnd();
}

void ReadProcParamBlock(TQStreamer& S, TWekProcParamRec& R) {
  TWekProcParamRec r = R;
  TWekResamplingParamRec& rs = r.Resampling;
  TWekSmoothingParamRec& sm = r.Smoothing;
  TWekSamSmoParamRec& ss = r.SamSmo;
  TWekFourierParamRec& f = r.Fourier;
  const int32_t v = S.ReadBlockBegin(kProcParamVersion);
  // Old layouts have extra bytes in front: a version 1 block loses 4 + 9 = 13 of them here,
  // versions 2 and 3 lose 9, later ones none.
  if (v <= 1) S.SkipReserved(4);
  if (v <= 3) S.SkipReserved(9);
  readEnumByte(S, r.Reserved_Enum);
  if (v < 3) {
    S.SkipReserved(24);
  } else {
    S.ReadInteger(r.Reserved_Int, 7);
    S.SkipReserved(29);
    S.ReadBoolean(f.FourierUseSymWin);
    S.SkipReserved(4);
    // The four bytes are read raw because two of them can matter: byte 0 is the norming, and byte
    // 3 the forward spectrum up to version 7. A version 6 block with 1, 0, 0, 2 sets norming 1 and
    // forward spectrum 2; the read further down that starts at version 8 then leaves that 2 alone.
    uint8_t norming[4];
    S.ReadBuffer(norming, 4);
    if (norming[0] <= 3) f.FourierNorming = norming[0];
    // Up to version 7 the spectrum choice shared the norming's field.
    if (v <= 7 && norming[3] <= 2) f.FourierSpectrumForward = norming[3];
    S.SkipReserved(1);
    if (v >= 3 && v <= 5) S.SkipReserved(1);
    S.ReadBoolean(f.FourierUseDFT);
    S.ReadBoolean(f.DoInverse, 5);
    S.ReadInteger(f.FourierThreashold);
  }
  S.SkipReserved(28);
  readEnum(S, f.FourierSpectrumForward, 0, 2, 8);
  readEnum(S, f.FourierSpectrumInverse, 0, 2, 8);
  S.ReadBoolean(f.FourierForwardDelay, 9);
  S.ReadBoolean(f.FourierInverseModulation, 9);
  S.ReadBoolean(f.FourierGndForward, 10);
  S.ReadBoolean(f.FourierGndInverse, 10);
  if (v >= 11) {
    readEnum(S, rs.ResamplingAbscType, 0, 2);
    readEnum(S, rs.ResamplingLinSpecType, 0, 1);
    S.ReadInteger(rs.ResamplingNumPoints_Lin);
    readFinite(S, rs.ResamplingInterval_Lin);
    S.ReadBoolean(rs.ResamplingZero_Lin);
    readEnum(S, rs.ResamplingLogSpecType, 0, 2);
    S.ReadInteger(rs.ResamplingNumPoints_Log);
    readFinite(S, rs.ResamplingPtsPerOct_Log);
    readEnum(S, rs.ResamplingIsoBarType, 0, 4);
    S.ReadBoolean(rs.ResamplingZero_Log);
    readEnum(S, rs.ResamplingLigSpecType, 0, 2);
    S.ReadInteger(rs.ResamplingNumPoints_Lig);
    readFinite(S, rs.ResamplingInterval_Lig);
    readFinite(S, rs.ResamplingPtsPerOct_Lig);
    S.ReadBoolean(rs.ResamplingZero_Lig);
  }
  S.ReadBoolean(rs.ResamplingRangeJustified, 12);
  readEnum(S, sm.SmoothingType, 0, 2, 13);
  readFinite(S, sm.SmoothingLin_Band, 13);
  readFinite(S, sm.SmoothingLog_Oct, 13);
  readFinite(S, rs.ResamplingShift_Lig, 14);
  readFinite(S, rs.ResamplingStretch_Lig, 14);
  S.ReadInteger(ss.LogSamSmo_Sam_N, 15);
  S.ReadBoolean(ss.LogSamSmo_Sam_Zero, 15);
  S.ReadBoolean(ss.LogSamSmo_Sam_RangeJustified, 15);
  readFinite(S, ss.LogSamSmo_Smo_Oct, 15);
  S.ReadBoolean(sm.SmoothingNoPhaseUnwrap, 16);
  S.ReadBlockEnd();
  R = r;
}

// ---------------------------------------------------------------- combination

void WriteCombineBlock(TQStreamer& S, const TWekCombineParamRec& R) {
  S.WriteBlockBegin(kCombineVersion);
  writeEnum(S, R.CombineMode);
  S.WriteInteger(R.CombineReserved);
  writeEnum(S, R.MakeComplexMode);
  S.WriteBoolean(R.MakeComplexConjugate);
  writeEnum(S, R.MakeScalarMode);
  S.WriteBoolean(R.MakeScalarConjugate);
  S.WriteBoolean(R.PhaseConstraint);
  S.WriteBlockEnd();
}

void ReadCombineBlock(TQStreamer& S, TWekCombineParamRec& R) {
  TWekCombineParamRec r = R;
  S.ReadBlockBegin(kCombineVersion);
  uint8_t mode[4];
  // Read raw rather than through readEnum, which would drop the value 2 and keep the caller's mode
  // instead of turning it into 0. Values above 2 do keep the caller's mode.
  S.ReadBuffer(mode, 4);
  if (mode[0] == 2) r.CombineMode = 0;  // a mode no longer offered
  else if (mode[0] <= 1) r.CombineMode = mode[0];
  S.ReadInteger(r.CombineReserved);
  readEnum(S, r.MakeComplexMode, 0, 1, 2);
  S.ReadBoolean(r.MakeComplexConjugate, 2);
  readEnum(S, r.MakeScalarMode, 0, 1, 2);
  S.ReadBoolean(r.MakeScalarConjugate, 2);
  S.ReadBoolean(r.PhaseConstraint, 3);
  S.ReadBlockEnd();
  R = r;
}

// ---------------------------------------------------------------- normalization

void WriteNormBlock(TQStreamer& S, const TWekNormParamRec& R) {
  S.WriteBlockBegin(kNormVersion);
  writeEnum(S, R.Component);
  writeEnum(S, R.Target);
  S.WriteDouble(R.RefValue1);
  S.WriteDouble(R.RefValue2);
  S.WriteInt64(R.RefCurveStamp);
  writeEnum(S, R.CalcType);
  S.WriteBlockEnd();
}

void ReadNormBlock(TQStreamer& S, TWekNormParamRec& R, bool ContourWindow) {
  TWekNormParamRec r = R;
  // The version is kept for the renumbering at the end: target 1 of a version 2 block becomes 5 in
  // a curve window but stays 1 in a contour window.
  const int32_t v = S.ReadBlockBegin(kNormVersion);
  readEnum(S, r.Component, 0, kDisplayTypeMax);
  readEnum(S, r.Target, 0, 9);
  readFinite(S, r.RefValue1);
  readFinite(S, r.RefValue2);
  S.ReadInt64(r.RefCurveStamp);
  readEnum(S, r.CalcType, 0, 1, 2);
  S.ReadBlockEnd();
  if (r.Component == bt_LeveldB) r.Component = bt_Ampl;
  // Older blocks numbered the targets of curve windows differently.
  if (v <= 2 && !ContourWindow && r.Target == 1) r.Target = 5;
  R = r;
}

// ---------------------------------------------------------------- formula parameters

void WriteFormulaBlock(TQStreamer& S, const TWekFormulaParamOrdiRec& R) {
  // The three flags repeat what DBLevelType says in the form that version 1 relies on; the level
  // type itself follows at the end of the block.
  bool acoustic = false, power = false, impedance = false;
  DBLevelTypeFlags(R.DataKind.DBLevelType, acoustic, power, impedance);
  S.WriteBlockBegin(kFormulaVersion);
  writeEnum(S, R.Kind);
  writeEnum(S, R.DataKind.Domain);
  S.WriteBoolean(power);
  S.WriteBoolean(impedance);
  S.WriteBoolean(acoustic);
  S.WriteString(R.Formula);
  writeEnum(S, R.DataKind.DBLevelType);
  S.WriteBlockEnd();
}

void ReadFormulaBlock(TQStreamer& S, TWekFormulaParamOrdiRec& R) {
  TWekFormulaParamOrdiRec r = R;
  const int32_t v = S.ReadBlockBegin(kFormulaVersion);
  readEnumByte(S, r.Kind);
  readEnum(S, r.DataKind.Domain, 0, kDomainMax);
  bool power = false, impedance = false, acoustic = false;
  S.ReadBoolean(power);
  S.ReadBoolean(impedance);
  S.ReadBoolean(acoustic);
  S.ReadString(r.Formula, 0, 0, -1);
  // Version 1 has no level type, so it is rebuilt from the flags; from version 2 on the flags are
  // read only to move past them.
  if (v >= 2) readEnum(S, r.DataKind.DBLevelType, 0, kDBLevelTypeMax);
  else r.DataKind.DBLevelType = DBLevelTypeFromFlags(power, impedance, acoustic, 0);
  S.ReadBlockEnd();
  R = r;
}

// ---------------------------------------------------------------- trend, splicing, decay

void WriteTrendBlock(TQStreamer& S, const TWekTrendParamRec& R) {
  S.WriteBlockBegin(1);
  S.WriteBlockBegin(1);
  // The count goes first, then one boolean per bit from the lowest: Flags 18 (16 + 2) is written
  // as false, true, false, false, true.
  S.WriteInteger(5);
  for (int i = 0; i < 5; ++i) S.WriteBoolean((R.Flags >> i) & 1);
  S.WriteBlockEnd();
  writeEnum(S, R.TrendReserved);
  S.WriteBlockEnd();
}

void ReadTrendBlock(TQStreamer& S, TWekTrendParamRec& R) {
  TWekTrendParamRec r = R;
  S.ReadBlockBegin(1);
  S.ReadBlockBegin(1);
  int32_t count = 0;
  S.ReadInteger(count);
  // Cleared first because the loop only sets bits; a count other than 5 therefore leaves no flag
  // set.
  r.Flags = 0;
  if (count == 5) {
    for (int i = 0; i < 5; ++i) {
      bool b = false;
      S.ReadBoolean(b);
      if (b) r.Flags |= uint8_t(1u << i);
    }
  } else {
    S.SkipReserved(count);  // a negative or too large count is the reading error
  }
  S.ReadBlockEnd();
  readEnumByte(S, r.TrendReserved);
  S.ReadBlockEnd();
  R = r;
}

void WriteSplicingBlock(TQStreamer& S, const TWekSplicingParamRec& R) {
  S.WriteBlockBegin(1);
  writeEnum(S, R.SplicingType);
  writeEnum(S, R.Equalizing);
  S.WriteDouble(R.SplicePoint);
  S.WriteBlockEnd();
}

void ReadSplicingBlock(TQStreamer& S, TWekSplicingParamRec& R) {
  TWekSplicingParamRec r = R;
  S.ReadBlockBegin(1);
  readEnumByte(S, r.SplicingType);
  readEnumByte(S, r.Equalizing);
  readFinite(S, r.SplicePoint);
  S.ReadBlockEnd();
  R = r;
}

void WriteDecayBlock(TQStreamer& S, const TWekDecayParamRec& R) {
  const TDecayProcessWindow& w = R.Window;
  S.WriteBlockBegin(3);
  S.WriteBlockBegin(1);
  // The order A2, A1, A4, A3 is that of the stream, and ReadDecayBlock mirrors it; sorting one
  // side alone would swap the values in pairs.
  S.WriteDouble(w.A2);
  S.WriteDouble(w.A1);
  S.WriteDouble(w.A4);
  S.WriteDouble(w.A3);
  writeEnum(S, w.S1);
  writeEnum(S, w.S2);
  writeEnum(S, w.EdgeKind);
  S.WriteBoolean(w.Active);
  S.WriteBoolean(w.Further);
  S.WriteBlockEnd();
  S.WriteDouble(R.RaiseTime);
  writeEnum(S, R.DecayReserved);
  S.WriteInteger(R.NumCurves);
  writeEnum(S, R.FreqAxisType);
  S.WriteDouble(R.FreqRange.Min);
  S.WriteDouble(R.FreqRange.Max);
  S.WriteInteger(R.NumFrequencies);
  S.WriteBoolean(R.Smoothed);
  S.WriteBoolean(R.InvertYAxis);
  S.WriteBlockEnd();
}

void ReadDecayBlock(TQStreamer& S, TWekDecayParamRec& R) {
  TWekDecayParamRec r = R;
  TDecayProcessWindow& w = r.Window;
  S.ReadBlockBegin(3);
  S.ReadBlockBegin(1);
  readFinite(S, w.A2);
  readFinite(S, w.A1);
  readFinite(S, w.A4);
  readFinite(S, w.A3);
  readEnumByte(S, w.S1);
  readEnumByte(S, w.S2);
  readEnum(S, w.EdgeKind, 0, 2);
  S.ReadBoolean(w.Active);
  S.ReadBoolean(w.Further);
  S.ReadBlockEnd();
  readFinite(S, r.RaiseTime);
  readEnumByte(S, r.DecayReserved);
  S.ReadInteger(r.NumCurves);
  readEnumByte(S, r.FreqAxisType);
  readFinite(S, r.FreqRange.Min);
  readFinite(S, r.FreqRange.Max);
  S.ReadInteger(r.NumFrequencies);
  S.ReadBoolean(r.Smoothed, 2);
  S.ReadBoolean(r.InvertYAxis, 3);
  S.ReadBlockEnd();
  R = r;
}

// ---------------------------------------------------------------- window block

void InitWindowSettings(TWekWindowSettings& W, int32_t WindowKind) {
  // Everything is reset first, including id, title and bounds; the processing defaults then come
  // from the table row chosen by the window kind.
  W = TWekWindowSettings{};
  W.WindowKind = WindowKind;
  W.ProcParams = ProcParamDefaults()[ProcParamRowOfWindowKind(WindowKind)];
}

void WriteWindowBlock(TQStreamer& S, const TWekWindowSettings& W) {
  S.WriteBlockBegin(WindowBlockVersion);
  S.WriteStamp(W.WindowId);
  S.WriteInteger(W.Minimized ? 1 : 0);
  writeBoundsBlock(S, W.StoredBounds);
  writeEnum(S, W.WindowKind);
  S.WriteString(W.Title);
  WriteProcParamBlock(S, W.ProcParams);
  WriteCombineBlock(S, W.CombineParams);
  WriteNormBlock(S, W.NormParams);
  // Kinds and formulas of the two formula records are written here in the older layout and again
  // by the two WriteFormulaBlock calls below; the reader has only this part to go by in blocks
  // below version 10.
  writeEnum(S, W.FormulaNToN.Kind);
  writeEnum(S, W.FormulaNTo1.Kind);
  S.WriteString(W.FormulaNTo1.Formula);
  S.WriteString(W.FormulaNToN.Formula);
  S.WriteString(W.FormulaXAxis);
  S.WriteString(W.FormulaYAxis);
  S.WriteString(W.FormFileName);
  WriteFormulaBlock(S, W.FormulaNToN);
  WriteFormulaBlock(S, W.FormulaNTo1);
  WriteTrendBlock(S, W.TrendParams);
  WriteSplicingBlock(S, W.SplicingParams);
  WriteDecayBlock(S, W.DecayParams);
  S.WriteBlockEnd();
}

bool ReadWindowBlock(TQStreamer& S, TWekWindowSettings& W, bool ApplyIds) {
  TWekWindowSettings w = W;
  const int32_t v = S.ReadBlockBegin(WindowBlockVersion);
  uint64_t id = w.WindowId;
  // The stamp is read even when ApplyIds is false, so that the stream moves past it; blocks before
  // version 5 have none, and the window keeps its id.
  S.ReadStamp(id, 5);
  if (ApplyIds) w.WindowId = id;
  int32_t minimized = 0;
  S.ReadInteger(minimized);
  readBoundsBlock(S, w.StoredBounds);
  readEnum(S, w.WindowKind, 0, kWindowKindMax);
  S.ReadString(w.Title, 0, 0, -1);
  ReadProcParamBlock(S, w.ProcParams);
  if (v <= 8) skipObsoleteBlock(S);
  ReadCombineBlock(S, w.CombineParams);
  // Needs the WindowKind read further up, since the meaning of old norm targets depends on it;
  // kind 1 is the contour window.
  if (v >= 7) ReadNormBlock(S, w.NormParams, w.WindowKind == 1);
  readEnumByte(S, w.FormulaNToN.Kind, 3);
  readEnumByte(S, w.FormulaNTo1.Kind, 4);
  S.ReadString(w.FormulaNTo1.Formula, 0, 0, -1);
  if (v >= 2) S.ReadString(w.FormulaNToN.Formula, 0, 0, -1);
  S.ReadString(w.FormulaXAxis, 0, 0, -1);
  if (v >= 8) S.ReadString(w.FormulaYAxis, 0, 0, -1);
  if (v >= 6) S.ReadString(w.FormFileName, 0, 0, -1);
  if (v >= 10) {
    ReadFormulaBlock(S, w.FormulaNToN);
    ReadFormulaBlock(S, w.FormulaNTo1);
  }
  if (v >= 11) ReadTrendBlock(S, w.TrendParams);
  if (v >= 12) ReadSplicingBlock(S, w.SplicingParams);
  if (v >= 13) ReadDecayBlock(S, w.DecayParams);
  S.ReadBlockEnd();
  // Reference is not stored in the formula blocks, so this is the caller's value; a zero is
  // replaced by 1.
  if (w.FormulaNToN.DataKind.Reference == 0.0) w.FormulaNToN.DataKind.Reference = 1.0;
  if (w.FormulaNTo1.DataKind.Reference == 0.0) w.FormulaNTo1.DataKind.Reference = 1.0;
  // Only 1 counts as minimized; any other stored integer gives false.
  w.Minimized = minimized == 1;
  W = std::move(w);
  return W.Minimized;
}

}  // namespace kelo
