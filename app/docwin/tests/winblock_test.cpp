/*
 * Tests the binary window block and its sub-blocks with round trips and with blocks written here
 * by hand in older layouts. The path is the same in most tests: a record goes through a writer
 * into bytes, the bytes are reopened as a stream, and the reader fills a second record that is
 * compared field by field. The records carry values other than the defaults, so a field the reader
 * skips shows up as a difference. A plain integer written behind some blocks checks that reading
 * ends exactly at the end of the block.
 */
#include "app/docwin/winblock.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

// A record where every stored field differs from the defaults.
TWekProcParamRec markedProcParams() {
  TWekProcParamRec r;
  r.Reserved_Enum = 3;
  r.Reserved_Int = 77;
  r.Fourier.FourierUseSymWin = true;
  r.Fourier.FourierNorming = 1;
  r.Fourier.FourierUseDFT = true;
  r.Fourier.DoInverse = true;
  r.Fourier.FourierThreashold = 42;
  r.Fourier.FourierSpectrumForward = 2;
  r.Fourier.FourierSpectrumInverse = 1;
  r.Fourier.FourierForwardDelay = true;
  r.Fourier.FourierInverseModulation = true;
  // These two are false where the other flags are true, because a marked value has to be the
  // opposite of its default.
  r.Fourier.FourierGndForward = false;
  r.Fourier.FourierGndInverse = false;
  auto& s = r.Resampling;
  s.ResamplingAbscType = 2;
  s.ResamplingLinSpecType = 1;
  s.ResamplingNumPoints_Lin = 4096;
  s.ResamplingInterval_Lin = 0.5;
  s.ResamplingZero_Lin = true;
  s.ResamplingLogSpecType = 2;
  s.ResamplingNumPoints_Log = 333;
  s.ResamplingPtsPerOct_Log = 24.0;
  s.ResamplingIsoBarType = 3;
  s.ResamplingZero_Log = true;
  s.ResamplingLigSpecType = 1;
  s.ResamplingNumPoints_Lig = 555;
  s.ResamplingInterval_Lig = 0.25;
  s.ResamplingPtsPerOct_Lig = 6.0;
  s.ResamplingZero_Lig = true;
  s.ResamplingShift_Lig = 100.0;
  s.ResamplingStretch_Lig = 2.5;
  s.ResamplingRangeJustified = true;
  // This record and the next are filled by position, so moving members around in their structs
  // would shift these values.
  r.Smoothing = {2, 17.0, 6.0, true};
  r.SamSmo = {999, true, 1.5, true};
  return r;
}

// Writes a processing-parameter block of version V in the layout that version had.
void writeProcParamsOfVersion(TQStreamer& S, int32_t V, const TWekProcParamRec& R) {
  // Writes an enumeration as four bytes with the value in the first one. The fourth byte is free
  // for a second value: en(1, 2) gives 01 00 00 02.
  auto en = [&](int32_t x, uint8_t fourth = 0) {
    const uint8_t b[4] = {uint8_t(x), 0, 0, fourth};
    S.WriteBuffer(b, 4);
  };
  const auto& f = R.Fourier;
  const auto& s = R.Resampling;
  S.WriteBlockBegin(V);
  // Together with the next line this puts 13 filler bytes before the first field in version 1, 9
  // in versions 2 and 3, and none from version 4 on.
  if (V <= 1) S.WriteReserved(4);
  if (V <= 3) S.WriteReserved(9);
  en(R.Reserved_Enum);
  // Versions 1 and 2 hold filler where the Fourier fields came later, so a reader can take nothing
  // but Reserved_Enum from them.
  if (V < 3) {
    S.WriteReserved(24);
  } else {
    if (V >= 7) S.WriteInteger(R.Reserved_Int);
    S.WriteReserved(29);
    S.WriteBoolean(f.FourierUseSymWin);
    S.WriteReserved(4);
    // Up to version 7 the spectrum choice lay in the norming field's last byte.
    en(f.FourierNorming, V <= 7 ? uint8_t(f.FourierSpectrumForward) : 0);
    S.WriteReserved(1);
    // The second filler byte ends with version 5 and DoInverse begins with it, so version 5 has
    // both.
    if (V <= 5) S.WriteReserved(1);
    S.WriteBoolean(f.FourierUseDFT);
    if (V >= 5) S.WriteBoolean(f.DoInverse);
    S.WriteInteger(f.FourierThreashold);
  }
  // This filler stands in each version, also behind the short form of versions 1 and 2; the groups
  // added from version 8 on follow it.
  S.WriteReserved(28);
  if (V >= 8) {
    en(f.FourierSpectrumForward);
    en(f.FourierSpectrumInverse);
  }
  if (V >= 9) {
    S.WriteBoolean(f.FourierForwardDelay);
    S.WriteBoolean(f.FourierInverseModulation);
  }
  if (V >= 10) {
    S.WriteBoolean(f.FourierGndForward);
    S.WriteBoolean(f.FourierGndInverse);
  }
  // The range flag, the shift and the stretch belong to the same record but are missing here; they
  // came with versions 12 and 14 and stand further back in the block.
  if (V >= 11) {
    en(s.ResamplingAbscType);
    en(s.ResamplingLinSpecType);
    S.WriteInteger(s.ResamplingNumPoints_Lin);
    S.WriteDouble(s.ResamplingInterval_Lin);
    S.WriteBoolean(s.ResamplingZero_Lin);
    en(s.ResamplingLogSpecType);
    S.WriteInteger(s.ResamplingNumPoints_Log);
    S.WriteDouble(s.ResamplingPtsPerOct_Log);
    en(s.ResamplingIsoBarType);
    S.WriteBoolean(s.ResamplingZero_Log);
    en(s.ResamplingLigSpecType);
    S.WriteInteger(s.ResamplingNumPoints_Lig);
    S.WriteDouble(s.ResamplingInterval_Lig);
    S.WriteDouble(s.ResamplingPtsPerOct_Lig);
    S.WriteBoolean(s.ResamplingZero_Lig);
  }
  if (V >= 12) S.WriteBoolean(s.ResamplingRangeJustified);
  if (V >= 13) {
    en(R.Smoothing.SmoothingType);
    S.WriteDouble(R.Smoothing.SmoothingLin_Band);
    S.WriteDouble(R.Smoothing.SmoothingLog_Oct);
  }
  if (V >= 14) {
    S.WriteDouble(s.ResamplingShift_Lig);
    S.WriteDouble(s.ResamplingStretch_Lig);
  }
  if (V >= 15) {
    S.WriteInteger(R.SamSmo.LogSamSmo_Sam_N);
    S.WriteBoolean(R.SamSmo.LogSamSmo_Sam_Zero);
    S.WriteBoolean(R.SamSmo.LogSamSmo_Sam_RangeJustified);
    S.WriteDouble(R.SamSmo.LogSamSmo_Smo_Oct);
  }
  if (V >= 16) S.WriteBoolean(R.Smoothing.SmoothingNoPhaseUnwrap);
  S.WriteBlockEnd();
}

// What a reader of a version-V block takes from Stored into Current.
TWekProcParamRec expectedProcParams(int32_t V, TWekProcParamRec Current, const TWekProcParamRec& Stored) {
  // Current comes in by value and is overwritten group by group as V rises. What no condition
  // reaches must still have the value the reader started with.
  auto& c = Current.Fourier;
  const auto& s = Stored.Fourier;
  Current.Reserved_Enum = Stored.Reserved_Enum;
  if (V >= 3) {
    c.FourierUseSymWin = s.FourierUseSymWin;
    c.FourierNorming = s.FourierNorming;
    c.FourierUseDFT = s.FourierUseDFT;
    c.FourierThreashold = s.FourierThreashold;
    // Taken from version 3 on although the field of its own starts with version 8, because before
    // that the value travels in the last byte of the norming field.
    c.FourierSpectrumForward = s.FourierSpectrumForward;
  }
  if (V >= 5) c.DoInverse = s.DoInverse;
  if (V >= 7) Current.Reserved_Int = Stored.Reserved_Int;
  if (V >= 8) c.FourierSpectrumInverse = s.FourierSpectrumInverse;
  if (V >= 9) {
    c.FourierForwardDelay = s.FourierForwardDelay;
    c.FourierInverseModulation = s.FourierInverseModulation;
  }
  if (V >= 10) {
    c.FourierGndForward = s.FourierGndForward;
    c.FourierGndInverse = s.FourierGndInverse;
  }
  if (V >= 11) {
    // The assignment of the whole record below also brings three fields that version 11 does not
    // carry, so their current values are saved here and put back. With V = 11 the stored shift of
    // 100.0 must not appear in the result.
    const bool justified = Current.Resampling.ResamplingRangeJustified;
    const double shift = Current.Resampling.ResamplingShift_Lig, stretch = Current.Resampling.ResamplingStretch_Lig;
    Current.Resampling = Stored.Resampling;
    Current.Resampling.ResamplingRangeJustified = justified;
    Current.Resampling.ResamplingShift_Lig = shift;
    Current.Resampling.ResamplingStretch_Lig = stretch;
  }
  // Has to follow the version 11 step, which puts the old flag back.
  if (V >= 12) Current.Resampling.ResamplingRangeJustified = Stored.Resampling.ResamplingRangeJustified;
  if (V >= 13) {
    // The same saving and restoring for the one smoothing field that came later: in versions 13 to
    // 15 the flag keeps its current value.
    const bool flag = Current.Smoothing.SmoothingNoPhaseUnwrap;
    Current.Smoothing = Stored.Smoothing;
    Current.Smoothing.SmoothingNoPhaseUnwrap = flag;
  }
  if (V >= 14) {
    Current.Resampling.ResamplingShift_Lig = Stored.Resampling.ResamplingShift_Lig;
    Current.Resampling.ResamplingStretch_Lig = Stored.Resampling.ResamplingStretch_Lig;
  }
  if (V >= 15) Current.SamSmo = Stored.SamSmo;
  if (V >= 16) Current.Smoothing.SmoothingNoPhaseUnwrap = Stored.Smoothing.SmoothingNoPhaseUnwrap;
  return Current;
}

// Runs the writer on a fresh memory stream and copies the bytes out, since the stream ends with
// this function.
std::vector<uint8_t> bytesOf(const std::function<void(TQStreamer&)>& Write) {
  TQStreamer s = TQStreamer::CreateInMemory();
  Write(s);
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

TQStreamer readerOf(const std::vector<uint8_t>& Bytes) { return TQStreamer::CreateInMemory(Bytes); }

// InitWindowSettings has to come first because the marked values then overwrite its defaults.
// Fields not set here keep what kind 0 gives, which matches the record the round trip reads into.
TWekWindowSettings markedWindow() {
  TWekWindowSettings w;
  InitWindowSettings(w, 0);
  // Eight different bytes, so a swapped or shortened half would be noticed.
  w.WindowId = 0x1122334455667788ull;
  w.Minimized = true;
  // The edges are inclusive and the left one is negative. The stored width is 400 - (-15) + 1 =
  // 416 and the height 300 - 20 + 1 = 281.
  w.StoredBounds = TRect{-15, 20, 400, 300};
  // The letter outside ASCII lets the round trip cover the text encoding as well.
  w.Title = "Cartesian - 7 ä";
  w.ProcParams = markedProcParams();
  w.CombineParams = {1, 9, true, 1, true, 1, true};
  w.SplicingParams = {1, 0, 250.0};
  w.FormulaNToN = {4, {2, 5, 1.0}, "y*2"};
  w.FormulaNTo1 = {5, {1, 3, 1.0}, "y1+y2"};
  w.FormulaXAxis = "x/1000";
  w.FormulaYAxis = "y+1";
  // The last value does not fit into 32 bits, so a stamp cut to a plain integer would fail the
  // comparison.
  w.NormParams = {2, 1, 7, 1.5, -2.5, 123456789012345ll};
  w.TrendParams = {tf_CloseToMean | tf_MeanValue, 4};
  w.DecayParams.Window = {true, 2, 1.0, 2.0, 3.0, 4.0, 3, 4, true};
  w.DecayParams.RaiseTime = 0.01;
  w.DecayParams.DecayReserved = 2;
  w.DecayParams.NumCurves = 33;
  w.DecayParams.Smoothed = true;
  w.DecayParams.InvertYAxis = false;
  w.DecayParams.FreqAxisType = 0;
  w.DecayParams.FreqRange = {50.0, 5000.0};
  w.DecayParams.NumFrequencies = 99;
  w.FormFileName = "/home/u/forms/one.kelf";
  return w;
}

// Writes the block that window layouts up to version 8 contain and whose content no test expects
// back. Its filler depends on its own version: 59 bytes in version 2, 63 in version 3 and 68 in
// version 5, each followed by a string. The reader has to get past it whatever its length.
void writeObsoleteBlock(TQStreamer& S, int32_t V) {
  S.WriteBlockBegin(V);
  S.WriteReserved(48);
  if (V >= 3) S.WriteReserved(4);
  if (V >= 2) S.WriteReserved(3);
  if (V >= 4) S.WriteReserved(4);
  if (V >= 5) S.WriteReserved(1);
  S.WriteReserved(8);
  S.WriteString("old");
  S.WriteBlockEnd();
}

// WriteNormBlock takes no version, so the older layout needs a writer of its own. Here the
// calculation type stands last, after the stamp.
void writeNormBlockV2(TQStreamer& S, const TWekNormParamRec& R) {
  S.WriteBlockBegin(2);
  S.WriteEnum(R.Component);
  S.WriteEnum(R.Target);
  S.WriteDouble(R.RefValue1);
  S.WriteDouble(R.RefValue2);
  S.WriteInt64(R.RefCurveStamp);
  S.WriteEnum(R.CalcType);
  S.WriteBlockEnd();
}

// A window block of version V in the layout that version had.
void writeWindowOfVersion(TQStreamer& S, int32_t V, const TWekWindowSettings& W, int32_t ObsoleteVersion = 5) {
  // V decides which fields the window block has, while the sub-blocks inside come from the current
  // writers, apart from the obsolete one. ObsoleteVersion has an effect only up to version 8.
  S.WriteBlockBegin(V);
  if (V >= 5) S.WriteStamp(W.WindowId);
  S.WriteInteger(W.Minimized ? 1 : 0);
  S.WriteBlockBegin(1);
  S.WriteInteger(W.StoredBounds.Left);
  S.WriteInteger(W.StoredBounds.Top);
  // Width and height are stored instead of the far edges; the 1 is added because the edges are
  // inclusive.
  S.WriteInteger(W.StoredBounds.Right - W.StoredBounds.Left + 1);
  S.WriteInteger(W.StoredBounds.Bottom - W.StoredBounds.Top + 1);
  S.WriteBlockEnd();
  S.WriteEnum(W.WindowKind);
  S.WriteString(W.Title);
  WriteProcParamBlock(S, W.ProcParams);
  if (V <= 8) writeObsoleteBlock(S, ObsoleteVersion);
  WriteCombineBlock(S, W.CombineParams);
  if (V >= 7) WriteNormBlock(S, W.NormParams);
  // The order changes between the two groups: the kinds go N-to-N first, the formula texts below
  // N-to-1 first.
  if (V >= 3) S.WriteEnum(W.FormulaNToN.Kind);
  if (V >= 4) S.WriteEnum(W.FormulaNTo1.Kind);
  S.WriteString(W.FormulaNTo1.Formula);
  if (V >= 2) S.WriteString(W.FormulaNToN.Formula);
  S.WriteString(W.FormulaXAxis);
  if (V >= 8) S.WriteString(W.FormulaYAxis);
  if (V >= 6) S.WriteString(W.FormFileName);
  // From version 10 on both formulas are in the block twice, first as loose kind and text above
  // and then as full blocks, which also carry the data kind.
  if (V >= 10) {
    WriteFormulaBlock(S, W.FormulaNToN);
    WriteFormulaBlock(S, W.FormulaNTo1);
  }
  if (V >= 11) WriteTrendBlock(S, W.TrendParams);
  if (V >= 12) WriteSplicingBlock(S, W.SplicingParams);
  if (V >= 13) WriteDecayBlock(S, W.DecayParams);
  S.WriteBlockEnd();
}

}  // namespace

TEST(ProcParamBlock, TestWriterOfTheNewestVersionMatchesTheWriter) {
  const TWekProcParamRec r = markedProcParams();
  // Ties the handwritten layout to the real writer byte for byte. The tests of older versions rest
  // on the same helper, so a change to the writer has to be followed there too.
  EXPECT_EQ(bytesOf([&](TQStreamer& s) { writeProcParamsOfVersion(s, 16, r); }),
            bytesOf([&](TQStreamer& s) { WriteProcParamBlock(s, r); }));
}

TEST(ProcParamBlock, EveryVersionTakesOnlyWhatItCarries) {
  const TWekProcParamRec stored = markedProcParams();
  for (int32_t v = 1; v <= 16; ++v) {
    SCOPED_TRACE(v);
    TQStreamer s = readerOf(bytesOf([&](TQStreamer& w) {
      writeProcParamsOfVersion(w, v, stored);
      w.WriteInteger(0x5A5A);  // what follows the block stays in place
    }));
    TWekProcParamRec r;
    ReadProcParamBlock(s, r);
    EXPECT_EQ(r, expectedProcParams(v, TWekProcParamRec{}, stored));
    int32_t after = 0;
    // Reads past the block directly from the underlying stream. Had the reader stopped too early
    // or too late, these four bytes would not be the marker.
    EXPECT_EQ(s.Stream().Read(&after, 4), 4);
    EXPECT_EQ(after, 0x5A5A);
  }
}

TEST(ProcParamBlock, UnknownCodesKeepTheCurrentChoice) {
  TWekProcParamRec stored = markedProcParams();
  // The three codes written here lie outside what the reader accepts, and the target record must
  // keep its own choice for each.
  stored.Fourier.FourierNorming = 9;
  stored.Resampling.ResamplingAbscType = 7;
  stored.Smoothing.SmoothingType = 200;
  TQStreamer s = readerOf(bytesOf([&](TQStreamer& w) { WriteProcParamBlock(w, stored); }));
  TWekProcParamRec r;
  ReadProcParamBlock(s, r);
  EXPECT_EQ(r.Fourier.FourierNorming, TWekProcParamRec{}.Fourier.FourierNorming);
  EXPECT_EQ(r.Resampling.ResamplingAbscType, 0);
  EXPECT_EQ(r.Smoothing.SmoothingType, 0);
  // A field behind the refused codes still arrives, so one unknown code does not end the reading
  // of the block.
  EXPECT_EQ(r.Resampling.ResamplingNumPoints_Lin, 4096);
}

TEST(WindowBlock, RoundTrip) {
  const TWekWindowSettings w = markedWindow();
  TQStreamer s = readerOf(bytesOf([&](TQStreamer& o) { WriteWindowBlock(o, w); }));
  TWekWindowSettings r;
  InitWindowSettings(r, 0);
  // The result is the stored minimized flag, which is true in the marked window.
  EXPECT_TRUE(ReadWindowBlock(s, r, true));
  EXPECT_EQ(r, w);
  EXPECT_FALSE(s.NewerData);
}

TEST(WindowBlock, IdentifierOnlyWhenAsked) {
  const TWekWindowSettings w = markedWindow();
  const auto bytes = bytesOf([&](TQStreamer& o) { WriteWindowBlock(o, w); });
  TWekWindowSettings r;
  // A value different from the stored identifier, so that an overwrite would be seen while the
  // title still arrives.
  r.WindowId = 5;
  TQStreamer s = readerOf(bytes);
  ReadWindowBlock(s, r, false);
  EXPECT_EQ(r.WindowId, 5u);
  EXPECT_EQ(r.Title, w.Title);
}

TEST(WindowBlock, OlderVersionsTakeTheFieldsTheyCarry) {
  const TWekWindowSettings stored = markedWindow();
  TWekWindowSettings start;
  InitWindowSettings(start, 0);
  // Version 1 has no N-to-N formula. The text set here shows that the reader leaves it alone
  // instead of clearing it.
  start.FormulaNToN.Formula = "kept";
  struct Case {
    int32_t Version;
    int32_t Obsolete;
  };
  // The second number is the version of the obsolete block, varied in the cases for versions 2 and
  // 4 to cover its different lengths; from version 9 on it is ignored.
  for (const Case c : {Case{1, 5}, Case{2, 2}, Case{3, 5}, Case{4, 3}, Case{8, 5}, Case{9, 5}, Case{10, 5},
                       Case{12, 5}, Case{13, 5}}) {
    SCOPED_TRACE(c.Version);
    TQStreamer s = readerOf(bytesOf([&](TQStreamer& o) {
      writeWindowOfVersion(o, c.Version, stored, c.Obsolete);
      o.WriteInteger(0x77);
    }));
    TWekWindowSettings r = start;
    ReadWindowBlock(s, r, true);
    const int32_t v = c.Version;
    EXPECT_EQ(r.Title, stored.Title);
    EXPECT_EQ(r.ProcParams, stored.ProcParams);
    EXPECT_EQ(r.CombineParams, stored.CombineParams);
    EXPECT_EQ(r.StoredBounds, stored.StoredBounds);
    EXPECT_EQ(r.FormulaNTo1.Formula, stored.FormulaNTo1.Formula);
    EXPECT_EQ(r.FormulaXAxis, stored.FormulaXAxis);
    EXPECT_EQ(r.FormulaNToN.Formula, v >= 2 ? stored.FormulaNToN.Formula : "kept");
    EXPECT_EQ(r.FormulaNToN.Kind, v >= 3 ? stored.FormulaNToN.Kind : start.FormulaNToN.Kind);
    EXPECT_EQ(r.FormulaNTo1.Kind, v >= 4 ? stored.FormulaNTo1.Kind : start.FormulaNTo1.Kind);
    EXPECT_EQ(r.WindowId, v >= 5 ? stored.WindowId : start.WindowId);
    EXPECT_EQ(r.FormFileName, v >= 6 ? stored.FormFileName : "");
    EXPECT_EQ(r.NormParams, v >= 7 ? stored.NormParams : start.NormParams);
    EXPECT_EQ(r.FormulaYAxis, v >= 8 ? stored.FormulaYAxis : "");
    // The data kind comes later than kind and text because only the full formula blocks carry it.
    EXPECT_EQ(r.FormulaNToN.DataKind, v >= 10 ? stored.FormulaNToN.DataKind : start.FormulaNToN.DataKind);
    EXPECT_EQ(r.TrendParams, v >= 11 ? stored.TrendParams : start.TrendParams);
    EXPECT_EQ(r.SplicingParams, v >= 12 ? stored.SplicingParams : start.SplicingParams);
    EXPECT_EQ(r.DecayParams, v >= 13 ? stored.DecayParams : start.DecayParams);
    int32_t after = 0;
    EXPECT_EQ(s.Stream().Read(&after, 4), 4);
    EXPECT_EQ(after, 0x77);
  }
}

TEST(WindowBlock, BoundsOfOnePixelOrLessAreIgnored) {
  struct Case {
    int32_t L, T, W, H;
    bool Taken;
  };
  const TRect current{1, 2, 3, 4};
  for (const Case c : {Case{10, 10, 1, 50, false}, Case{10, 10, 50, 1, false}, Case{10, 10, 0, 0, false},
                       Case{10, 10, -5, 40, false}, Case{10, 10, 2, 2, true},
                       Case{INT32_MAX - 3, 0, 100, 100, false}}) {
    TQStreamer s = readerOf(bytesOf([&](TQStreamer& o) {
      TWekWindowSettings w = markedWindow();
      // Version 13 writes the eight-byte identifier, which the offset below counts on. The sum is
      // 36, where the left edge starts, and the 16 bytes written there replace left, top, width
      // and height.
      writeWindowOfVersion(o, 13, w);
      // Patch the stored width and height (after id, flag and the rectangle header).
      const int64_t pos = 12 + 8 + 4 + 12;  // block header, id, flag, rectangle header
      o.SetPosition(pos);
      const int32_t q[4] = {c.L, c.T, c.W, c.H};
      o.WriteBuffer(q, 16);
    }));
    TWekWindowSettings r;
    r.StoredBounds = current;
    ReadWindowBlock(s, r, false);
    // A taken case of 10, 10, 2, 2 gives the inclusive far edges 11, 11. The far edge is computed
    // for taken cases alone, so the case near INT32_MAX does not overflow here.
    const TRect expected = c.Taken ? TRect{c.L, c.T, c.L + c.W - 1, c.T + c.H - 1} : current;
    EXPECT_EQ(r.StoredBounds, expected) << c.W << "x" << c.H;
  }
}

TEST(WindowBlock, DamagedDataRaisesTheReadingErrorAndChangesNothing) {
  const auto bytes = bytesOf([&](TQStreamer& o) { WriteWindowBlock(o, markedWindow()); });
  TWekWindowSettings start;
  InitWindowSettings(start, 1);
  // Tries every third length from an empty stream upwards, each shorter than the full block. The
  // start record is of kind 1 and the stored one of kind 0, so even a partly assigned record would
  // differ.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    TQStreamer s = readerOf(cut);
    TWekWindowSettings r = start;
    EXPECT_THROW(ReadWindowBlock(s, r, true), Exception) << n;
    EXPECT_EQ(r, start);
  }
}

TEST(NormBlock, OldCurveTargetsAreRenumberedOutsideContourWindows) {
  struct Case {
    int32_t Version, Target;
    bool Contour;
    int32_t Expected;
  };
  // Target 1 of version 2 becomes 5, but stays 1 in a contour window and in version 3. Target 4
  // shows that other targets are not renumbered.
  for (const Case c : {Case{2, 1, false, 5}, Case{2, 1, true, 1}, Case{3, 1, false, 1}, Case{2, 4, false, 4}}) {
    TWekNormParamRec stored{3, 1, c.Target, 1.0, 2.0, 7};
    TQStreamer s = readerOf(bytesOf([&](TQStreamer& o) {
      if (c.Version == 2) writeNormBlockV2(o, stored);
      else WriteNormBlock(o, stored);
    }));
    TWekNormParamRec r;
    ReadNormBlock(s, r, c.Contour);
    EXPECT_EQ(r.Target, c.Expected) << c.Version << " " << c.Contour;
    EXPECT_EQ(r.Component, 1);  // the level component became amplitude
  }
}

TEST(SubBlocks, OldFormulaFlagsRebuildTheLevelType) {
  // Splits each level type into its three flags, writes them as a version 1 formula block and lets
  // the reader put the type together again. The expected value is built from the flags and not
  // taken from t, so the test does not demand that each type survives the splitting.
  for (int32_t t = 0; t <= 7; ++t) {
    bool acoustic = false, power = false, impedance = false;
    DBLevelTypeFlags(t, acoustic, power, impedance);
    TQStreamer s = readerOf(bytesOf([&](TQStreamer& o) {
      o.WriteBlockBegin(1);
      o.WriteEnum(4);
      o.WriteEnum(2);
      o.WriteBoolean(power);
      o.WriteBoolean(impedance);
      o.WriteBoolean(acoustic);
      o.WriteString("y");
      o.WriteBlockEnd();
    }));
    TWekFormulaParamOrdiRec r;
    ReadFormulaBlock(s, r);
    EXPECT_EQ(r.DataKind.DBLevelType, DBLevelTypeFromFlags(power, impedance, acoustic, 0));
    EXPECT_EQ(r.Kind, 4);
    EXPECT_EQ(r.DataKind.Domain, 2);
    EXPECT_EQ(r.Formula, "y");
  }
}

TEST(SubBlocks, TrendFlagCountOtherThanFiveEmptiesTheSetAndCombineModeTwoBecomesZero) {
  TQStreamer s = readerOf(bytesOf([&](TQStreamer& o) {
    // A trend block whose inner block announces three flags instead of five. The set must end up
    // empty, and the value behind the inner block must still be read.
    o.WriteBlockBegin(1);
    o.WriteBlockBegin(1);
    o.WriteInteger(3);
    o.WriteReserved(3);
    o.WriteBlockEnd();
    o.WriteEnum(1);
    o.WriteBlockEnd();
    TWekCombineParamRec c;
    // The combine block follows in the same stream, so reading it also shows that the trend reader
    // ended in the right place.
    c.CombineMode = 2;
    WriteCombineBlock(o, c);
  }));
  TWekTrendParamRec t;
  ReadTrendBlock(s, t);
  EXPECT_EQ(t.Flags, 0);
  EXPECT_EQ(t.TrendReserved, 1);
  TWekCombineParamRec c;
  // Starts at 1, so the 0 expected below can neither be the old value nor the stored 2.
  c.CombineMode = 1;
  ReadCombineBlock(s, c);
  EXPECT_EQ(c.CombineMode, 0);
}

TEST(WindowSettings, NewWindowsTakeTheProcessingDefaultsOfTheirKind) {
  // The defaults are one table shared by the whole program, so it is reset before the test changes
  // it and again at the end for the tests that follow. The checks do not leave the function when
  // they fail, so the last reset is still reached.
  InitProcParamDefaults();
  ProcParamDefaults()[1].Resampling.ResamplingNumPoints_Lin = 77;  // polar row
  ProcParamDefaults()[2].Resampling.ResamplingNumPoints_Lin = 88;  // contour row
  TWekWindowSettings w;
  // The row is not the kind number: kind 3 reads row 1, kind 1 reads row 2 and kind 5 falls back
  // to row 0.
  InitWindowSettings(w, 3);
  EXPECT_EQ(w.ProcParams.Resampling.ResamplingNumPoints_Lin, 77);
  InitWindowSettings(w, 1);
  EXPECT_EQ(w.ProcParams.Resampling.ResamplingNumPoints_Lin, 88);
  InitWindowSettings(w, 5);
  EXPECT_EQ(w.ProcParams, ProcParamDefaults()[0]);
  EXPECT_EQ(w.FormulaNToN.Kind, 6);
  EXPECT_EQ(w.NormParams.Component, 6);
  EXPECT_EQ(w.DecayParams.NumCurves, 20);
  EXPECT_EQ(w.SplicingParams.SplicingType, 2);
  InitProcParamDefaults();
}
