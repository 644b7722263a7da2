/*
 * These tests check the default processing parameters, the separate Fourier response preferences
 * and the FFT sampling limits, both through settings files and through in-memory streams. The rows
 * of ProcParamDefaults() share one section of the file and are told apart by a key suffix. The
 * accessors return references to program-wide state, so a reference taken before a reset or a load
 * shows the new values afterwards; the cases rely on that, and on the fixture to reset the state
 * between them.
 */
#include <gtest/gtest.h>

#include "app/prefs/procparams.h"
#include "app/prefs/tests/prefs_test_support.h"
#include "foundation/files/inifile.h"
#include "foundation/stream/streamer.h"

using namespace kelo;
using kelo::testing::PrefsTest;

namespace {

TEST_F(PrefsTest, InitialRecordsAndRows) {
  const TWekProcParamRec& r = ProcParamDefaults()[2];
  EXPECT_EQ(r.Resampling.ResamplingNumPoints_Lin, 1024);
  EXPECT_EQ(r.Resampling.ResamplingIsoBarType, 1);
  EXPECT_EQ(r.Resampling.ResamplingStretch_Lig, 1.0);
  EXPECT_EQ(r.Smoothing.SmoothingLog_Oct, 3.0);
  EXPECT_EQ(r.SamSmo.LogSamSmo_Sam_N, 200);
  EXPECT_EQ(r.Fourier.FourierNorming, 3);
  EXPECT_TRUE(r.Fourier.FourierGndForward);
  EXPECT_TRUE(r.Fourier.FourierGndInverse);
  EXPECT_FALSE(FourierResponsePrefs().FourierGndForward);
  EXPECT_TRUE(FourierResponsePrefs().FourierGndInverse);
  const TSampleCountLimits lim = FFTSamplingLimits();
  EXPECT_EQ(lim.LinNmin, 512);
  EXPECT_EQ(lim.LinNmax, 33554432);
  EXPECT_EQ(lim.WarpedNmax, 8192);

  // The index is the window kind, the value its row of defaults: kind 1 uses row 2 (_Cont), kind 3
  // row 1 (_Pol), kind 4 row 3 (no suffix), and the other kinds share row 0 (_Cart).
  const int32_t rows[] = {0, 2, 0, 1, 3, 0, 0};
  for (int32_t kind = 0; kind < 7; ++kind) EXPECT_EQ(ProcParamRowOfWindowKind(kind), rows[kind]) << kind;
  // Index 4 also gets the empty suffix, although SaveFourierDefault refuses that row.
  const char* suffixes[] = {"_Cart", "_Pol", "_Cont", "", ""};
  for (int32_t kind = 0; kind < 5; ++kind) EXPECT_EQ(ProcParamKeySuffix(kind), suffixes[kind]);
}

TEST_F(PrefsTest, RowsReadTheirOwnSuffixedKeys) {
  TIniFile ini(WriteIni("[WekProcParam]\nResamplingNumPoints_Lin_Cart=2048\nSmoothingType=2\n"
                        "FourierNorming_Cont=1\nFourierThreashold_Pol=7\n"));
  LoadProcParamDefaults(ini);
  auto& rows = ProcParamDefaults();
  EXPECT_EQ(rows[0].Resampling.ResamplingNumPoints_Lin, 2048);
  // Only the _Cart key is in the file, so row 1 keeps the initial 1024.
  EXPECT_EQ(rows[1].Resampling.ResamplingNumPoints_Lin, 1024);
  EXPECT_EQ(rows[3].Smoothing.SmoothingType, 2);  // bare key: balloon row
  EXPECT_EQ(rows[0].Smoothing.SmoothingType, 0);
  EXPECT_EQ(rows[2].Fourier.FourierNorming, 1);
  EXPECT_EQ(rows[1].Fourier.FourierThreashold, 7);
}

TEST_F(PrefsTest, DefaultsSurviveAWriteAndRead) {
  auto& rows = ProcParamDefaults();
  // Several values depend on k, so a row stored under the suffix of another row would be noticed.
  for (int32_t k = 0; k < ProcParamDefaultRows; ++k) {
    TWekProcParamRec& r = rows[k];
    r.Resampling.ResamplingAbscType = 2;
    r.Resampling.ResamplingNumPoints_Log = 300 + k;
    r.Resampling.ResamplingInterval_Lin = 0.125 * (k + 1);
    r.Resampling.ResamplingZero_Lig = true;
    r.Resampling.ResamplingRangeJustified = k % 2 == 0;
    r.Smoothing.SmoothingLin_Band = 10.5 + k;
    r.SamSmo.LogSamSmo_Smo_Oct = 6 + k;
    r.SamSmo.LogSamSmo_Sam_Zero = true;
    r.Fourier.FourierSpectrumInverse = 2;
    r.Fourier.DoInverse = true;
    r.Fourier.FourierGndInverse = false;
  }
  // Taken before the reset, because rows refers to the live defaults that the reset and the load
  // overwrite.
  const auto saved = rows;
  const std::string path = WriteIni("");
  {
    // The block ends the TIniFile before ReadAll opens the same path, so the check does not depend
    // on when the object writes.
    TIniFile ini(path);
    SaveProcParamDefaults(ini);
  }
  const std::string text = ReadAll(path);
  // Row 3 holds 10.5 + 3 = 13.5. The leading newline and the "=" right after the name keep a
  // suffixed key from matching.
  EXPECT_NE(text.find("\nSmoothingLin_Band=13.5"), std::string::npos);  // balloon row, bare key
  EXPECT_NE(text.find("ResamplingNumPoints_Log_Cont=302"), std::string::npos);
  EXPECT_EQ(text.find("Shift"), std::string::npos);  // the ArSinh shift and stretch are not stored
  InitProcParamDefaults();
  LoadProcParamDefaults(TIniFile(path));
  for (int32_t k = 0; k < ProcParamDefaultRows; ++k) EXPECT_EQ(rows[k], saved[k]) << k;
}

TEST_F(PrefsTest, DamagedValuesKeepTheCurrentOnes) {
  // The values 7, -1, 300, nan and abc are refused one by one and leave the initial 0, 1, 3, 3.0
  // and 0.0. The valid last key shows that refused keys do not stop the rest of the load.
  TIniFile ini(WriteIni("[WekProcParam]\nResamplingAbscType_Cart=7\nResamplingIsoBarType_Cart=-1\n"
                        "FourierNorming_Cart=300\nSmoothingLog_Oct_Cart=nan\nSmoothingLin_Band_Cart=abc\n"
                        "FourierSpectrumForward_Cart=2\n"));
  LoadProcParamDefaults(ini);
  const TWekProcParamRec& r = ProcParamDefaults()[0];
  EXPECT_EQ(r.Resampling.ResamplingAbscType, 0);
  EXPECT_EQ(r.Resampling.ResamplingIsoBarType, 1);
  EXPECT_EQ(r.Fourier.FourierNorming, 3);
  EXPECT_EQ(r.Smoothing.SmoothingLog_Oct, 3.0);
  EXPECT_EQ(r.Smoothing.SmoothingLin_Band, 0.0);
  EXPECT_EQ(r.Fourier.FourierSpectrumForward, 2);
}

TEST_F(PrefsTest, FftLimitsAreTransformSizesInOrder) {
  // Want lists LinNmin, LinNmax, WarpedNmin and WarpedNmax. A pair in the wrong order is swapped:
  // 4096 and 512 come back as 512 and 4096. Zero and negative values leave the initial limit. 1000
  // gives 1024 but 900 gives 2048, so a plain round-up to the next power of two would not meet
  // this table.
  const struct {
    const char* Text;
    TSampleCountLimits Want;
  } cases[] = {
      {"LinNmin=1000\n", {1024, 33554432, 512, 8192}},
      {"LinNmin=900\n", {2048, 33554432, 512, 8192}},
      {"LinNmin=4096\nLinNmax=512\n", {512, 4096, 512, 8192}},
      {"WarpedNmin=65536\nWarpedNmax=1024\n", {512, 33554432, 1024, 65536}},
      {"LinNmin=0\nLinNmax=0\nWarpedNmax=-4\n", {512, 33554432, 512, 8192}},
  };
  for (const auto& c : cases) {
    // A case names only some of the keys, so without this reset the limits of the previous case
    // would show through.
    InitFFTSamplingLimits();
    ReadFourierResponsePrefs(TIniFile(WriteIni(std::string("[WekProcParam_Pref]\n") + c.Text)));
    const TSampleCountLimits got = FFTSamplingLimits();
    EXPECT_EQ(got.LinNmin, c.Want.LinNmin) << c.Text;
    EXPECT_EQ(got.LinNmax, c.Want.LinNmax) << c.Text;
    EXPECT_EQ(got.WarpedNmin, c.Want.WarpedNmin) << c.Text;
    EXPECT_EQ(got.WarpedNmax, c.Want.WarpedNmax) << c.Text;
  }
}

TEST_F(PrefsTest, ResponsePrefsSplitOverTwoSections) {
  TWekFourierParamRec& p = FourierResponsePrefs();
  p.FourierNorming = 2;
  p.FourierForwardDelay = true;
  p.FourierGndInverse = false;
  p.FourierUseSymWin = true;  // not a preference key
  SetSampleCountLimits({1024, 65536, 2048, 4096});
  const std::string path = WriteIni("");
  {
    TIniFile ini(path);
    WriteFourierResponsePrefs(ini);
  }
  TIniFile ini(path);
  // The norming and the sample limits belong to WekProcParam_Pref, the two flags to WekProcParam,
  // where booleans are stored as 1 and 0.
  EXPECT_EQ(ini.ReadString("WekProcParam_Pref", "FourierResponseNorming", ""), "2");
  EXPECT_FALSE(ini.ValueExists("WekProcParam", "FourierResponseNorming"));
  EXPECT_EQ(ini.ReadString("WekProcParam", "FourierResponseForwardDelay", ""), "1");
  EXPECT_EQ(ini.ReadString("WekProcParam", "FourierResponseGndInverse", ""), "0");
  EXPECT_EQ(ini.ReadString("WekProcParam_Pref", "WarpedNmin", ""), "2048");
  EXPECT_EQ(ReadAll(path).find("SymWin"), std::string::npos);

  InitProcPreferences();
  ReadFourierResponsePrefs(ini);
  EXPECT_EQ(p.FourierNorming, 2);
  EXPECT_TRUE(p.FourierForwardDelay);
  EXPECT_FALSE(p.FourierGndInverse);
  // The reset cleared this flag and the file has no key for it, so reading must leave it false.
  EXPECT_FALSE(p.FourierUseSymWin);
  EXPECT_EQ(FFTSamplingLimits().LinNmax, 65536);
}

TEST_F(PrefsTest, SaveAsDefaultWritesOneRecordOfOneRow) {
  ProcParamDefaults()[1].Smoothing.SmoothingType = 1;
  ProcParamDefaults()[1].Resampling.ResamplingNumPoints_Lin = 4096;
  // Two records of row 1 were changed, but this call may store only the smoothing keys with the
  // _Pol suffix.
  SaveSmoothingDefault(1);
  TIniFile ini(UserIni());
  EXPECT_EQ(ini.ReadInteger("WekProcParam", "SmoothingType_Pol", -1), 1);
  EXPECT_FALSE(ini.ValueExists("WekProcParam", "ResamplingNumPoints_Lin_Pol"));
  EXPECT_FALSE(ini.ValueExists("WekProcParam", "SmoothingType_Cart"));
  SaveResamplingDefault(1);
  // The ini object was opened before the second save, so this check also needs it to see a key
  // written later by other code.
  EXPECT_EQ(ini.ReadInteger("WekProcParam", "ResamplingNumPoints_Lin_Pol", -1), 4096);
  EXPECT_THROW(SaveFourierDefault(4), EYDSystem);
}

TEST_F(PrefsTest, ProjectBlocksRoundTripAndDamageChangesNothing) {
  TWekFourierParamRec& p = FourierResponsePrefs();
  p.FourierUseSymWin = true;
  p.FourierNorming = 1;
  p.FourierSpectrumForward = 2;
  p.FourierUseDFT = true;
  p.FourierThreashold = -3;
  const TWekFourierParamRec saved = p;
  SetSampleCountLimits({1024, 2048, 4096, 8192});
  TQStreamer w = TQStreamer::CreateInMemory();
  WriteFourierResponseBlock(w);
  WriteFFTSamplingLimitsBlock(w);
  // Copied out of the writer so that the same bytes can be replayed and later cut short.
  std::vector<uint8_t> bytes(w.GetMemory(), w.GetMemory() + w.GetSize());

  InitProcPreferences();
  TQStreamer r = TQStreamer::CreateInMemory(bytes);
  // The blocks must be read in the order in which they were written.
  ReadFourierResponseBlock(r);
  ReadFFTSamplingLimitsBlock(r);
  // The block carries the whole record, including FourierUseSymWin, which the settings file leaves
  // out.
  EXPECT_EQ(p, saved);
  EXPECT_EQ(FFTSamplingLimits().WarpedNmin, 4096);

  // Cut inside the limits block: the file-reading error, the limits unchanged.
  InitProcPreferences();
  // Ten bytes less still leaves the Fourier block whole, as the first read below succeeds.
  bytes.resize(bytes.size() - 10);
  TQStreamer cut = TQStreamer::CreateInMemory(bytes);
  ReadFourierResponseBlock(cut);
  EXPECT_THROW(ReadFFTSamplingLimitsBlock(cut), EStreamReadError);
  // This is the initial limit, not the 2048 written above: a read that fails part of the way must
  // not store what it already has.
  EXPECT_EQ(FFTSamplingLimits().LinNmax, 33554432);
}

// No fixture is needed, since the conversion works on a local record. FourierGndInverse is not set
// here, so GndInverse is expected true from the record's initial value.
TEST(ProcParamRecords, EngineRecordCarriesEveryField) {
  TWekFourierParamRec r;
  r.FourierUseSymWin = true;
  r.FourierNorming = 2;
  r.FourierSpectrumForward = 1;
  r.FourierSpectrumInverse = 2;
  r.FourierForwardDelay = true;
  r.FourierGndForward = false;
  r.FourierUseDFT = true;
  r.DoInverse = true;
  r.FourierThreashold = 9;
  const TFourierParamRec p = ToFourierParamRec(r);
  EXPECT_TRUE(p.UseSymWin);
  EXPECT_EQ(p.Norming, 2);
  EXPECT_EQ(p.SpectrumForward, 1);
  EXPECT_EQ(p.SpectrumInverse, 2);
  EXPECT_TRUE(p.ForwardDelay);
  EXPECT_FALSE(p.InverseModulation);
  EXPECT_FALSE(p.GndForward);
  EXPECT_TRUE(p.GndInverse);
  EXPECT_TRUE(p.UseDFT);
  EXPECT_EQ(p.DoInverse, 1);
  EXPECT_EQ(p.Threashold, 9);
}

}  // namespace
