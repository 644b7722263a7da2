/*
 * Keeps a table of default processing parameters and one program-wide set of Fourier response
 * preferences, and moves them to and from the settings file. There, one template per group names
 * the keys, and passing it a reader or a writer decides the direction. The response preferences
 * and the sampling limits can also go through a stream, as fixed sequences of fields on which
 * writer and reader must agree call by call. Reading settings overlays the present values, so
 * absent or rejected entries keep what was there. The sampling limits are held behind
 * GetSampleCountLimits and SetSampleCountLimits.
 */
#include "app/prefs/procparams.h"

#include <cmath>

#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

// The per-row defaults and the response flags share this section; the response normalization and
// the sampling limits are in the other one. Reading and writing must use the same split, or stored
// values are no longer found.
constexpr const char* kSection = "WekProcParam";
constexpr const char* kPrefSection = "WekProcParam_Pref";

// Reading and writing walk the same key list, so the two cannot drift apart.
class TKeyReader {
 public:
  TKeyReader(const TIniFile& Ini, const std::string& Section, std::string Suffix)
      : FIni(Ini), FSection(Section), FSuffix(std::move(Suffix)) {}
  // Enumerations: a stored value outside Lo..Hi keeps the field.
  template <class T>
  void Enum(const char* Key, T& Field, int32_t Lo, int32_t Hi) {
    // The field's current value is the default for the lookup, so a missing key changes nothing.
    // With the range 0..2, a stored 7 is dropped and a field holding 1 stays 1.
    const int32_t v = FIni.ReadInteger(FSection, Key + FSuffix, static_cast<int8_t>(Field));
    if (v >= Lo && v <= Hi) Field = static_cast<T>(v);
  }
  void Int(const char* Key, int32_t& Field) { Field = FIni.ReadInteger(FSection, Key + FSuffix, Field); }
  void Bool(const char* Key, bool& Field) { Field = FIni.ReadBool(FSection, Key + FSuffix, Field); }
  void Float(const char* Key, double& Field) {
    const double v = FIni.ReadFloat(FSection, Key + FSuffix, Field);
    if (std::isfinite(v)) Field = v;
  }

 private:
  const TIniFile& FIni;
  const std::string FSection;
  const std::string FSuffix;
};

// Has the same method signatures as TKeyReader, so the key lists compile with either. Hence the
// range arguments are accepted but ignored, and fields come as non-const references though they
// are only read. Values are written unchecked; the range is enforced when they are read back.
class TKeyWriter {
 public:
  TKeyWriter(TIniFile& Ini, const std::string& Section, std::string Suffix)
      : FIni(Ini), FSection(Section), FSuffix(std::move(Suffix)) {}
  template <class T>
  void Enum(const char* Key, T& Field, int32_t, int32_t) {
    FIni.WriteInteger(FSection, Key + FSuffix, static_cast<int32_t>(Field));
  }
  void Int(const char* Key, int32_t& Field) { FIni.WriteInteger(FSection, Key + FSuffix, Field); }
  void Bool(const char* Key, bool& Field) { FIni.WriteBool(FSection, Key + FSuffix, Field); }
  void Float(const char* Key, double& Field) { FIni.WriteFloat(FSection, Key + FSuffix, Field); }

 private:
  TIniFile& FIni;
  const std::string FSection;
  const std::string FSuffix;
};

// A line added here covers reading and writing at once. The last two Enum arguments are the lowest
// and highest accepted code, so a new enumeration value needs a higher bound, or it is written but
// ignored when read back.
template <class Io>
void resamplingKeys(Io& io, TWekResamplingParamRec& r) {
  io.Enum("ResamplingAbscType", r.ResamplingAbscType, 0, 2);
  io.Enum("ResamplingLinSpecType", r.ResamplingLinSpecType, 0, 1);
  io.Int("ResamplingNumPoints_Lin", r.ResamplingNumPoints_Lin);
  io.Float("ResamplingInterval_Lin", r.ResamplingInterval_Lin);
  io.Bool("ResamplingZero_Lin", r.ResamplingZero_Lin);
  io.Enum("ResamplingLogSpecType", r.ResamplingLogSpecType, 0, 2);
  io.Int("ResamplingNumPoints_Log", r.ResamplingNumPoints_Log);
  io.Float("ResamplingPtsPerOct_Log", r.ResamplingPtsPerOct_Log);
  io.Enum("ResamplingIsoBarType", r.ResamplingIsoBarType, 0, 4);
  io.Bool("ResamplingZero_Log", r.ResamplingZero_Log);
  io.Enum("ResamplingLigSpecType", r.ResamplingLigSpecType, 0, 2);
  io.Int("ResamplingNumPoints_Lig", r.ResamplingNumPoints_Lig);
  io.Float("ResamplingInterval_Lig", r.ResamplingInterval_Lig);
  io.Float("ResamplingPtsPerOct_Lig", r.ResamplingPtsPerOct_Lig);
  io.Bool("ResamplingZero_Lig", r.ResamplingZero_Lig);
  io.Bool("ResamplingRangeJustified", r.ResamplingRangeJustified);
}

template <class Io>
void smoothingKeys(Io& io, TWekSmoothingParamRec& r) {
  io.Enum("SmoothingType", r.SmoothingType, 0, 2);
  io.Float("SmoothingLin_Band", r.SmoothingLin_Band);
  io.Float("SmoothingLog_Oct", r.SmoothingLog_Oct);
}

template <class Io>
void samSmoKeys(Io& io, TWekSamSmoParamRec& r) {
  io.Int("LogSamSmo_Sam_N", r.LogSamSmo_Sam_N);
  io.Float("LogSamSmo_Smo_Oct", r.LogSamSmo_Smo_Oct);
  io.Bool("LogSamSmo_Sam_Zero", r.LogSamSmo_Sam_Zero);
  io.Bool("LogSamSmo_Sam_RangeJustified", r.LogSamSmo_Sam_RangeJustified);
}

// FourierUseDFT has no key in this list, so saving and loading the row defaults leaves it out.
template <class Io>
void fourierKeys(Io& io, TWekFourierParamRec& r) {
  io.Bool("FourierUseSymWin", r.FourierUseSymWin);
  io.Enum("FourierNorming", r.FourierNorming, 0, 3);
  io.Enum("FourierSpectrumForward", r.FourierSpectrumForward, 0, 2);
  io.Enum("FourierSpectrumInverse", r.FourierSpectrumInverse, 0, 2);
  io.Bool("DoInverse", r.DoInverse);
  io.Bool("FourierForwardDelay", r.FourierForwardDelay);
  io.Bool("FourierInverseModulation", r.FourierInverseModulation);
  io.Bool("FourierGndForward", r.FourierGndForward);
  io.Bool("FourierGndInverse", r.FourierGndInverse);
  io.Int("FourierThreashold", r.FourierThreashold);
}

// Fills the same FourierNorming field as fourierKeys, but under its own key name. It stands apart
// from responseFlagKeys because the two are used with different sections.
template <class Io>
void responseNormingKey(Io& io, TWekFourierParamRec& r) {
  io.Enum("FourierResponseNorming", r.FourierNorming, 0, 3);
}

template <class Io>
void responseFlagKeys(Io& io, TWekFourierParamRec& r) {
  io.Bool("FourierResponseForwardDelay", r.FourierForwardDelay);
  io.Bool("FourierResponseInverseModulation", r.FourierInverseModulation);
  io.Bool("FourierResponseGndForward", r.FourierGndForward);
  io.Bool("FourierResponseGndInverse", r.FourierGndInverse);
}

// The key lists take a mutable record, so the const source is copied first; the writer does not
// change the copy, which is then discarded.
template <class Rec>
void writeCopy(TIniFile& Ini, int32_t Kind, const Rec& R, void (*Keys)(TKeyWriter&, Rec&)) {
  TKeyWriter w(Ini, kSection, ProcParamKeySuffix(Kind));
  Rec copy = R;
  Keys(w, copy);
}

bool validRow(int32_t Kind) { return Kind >= 0 && Kind < ProcParamDefaultRows; }

// The check comes before the cast, as -1 converted to size_t would become a huge index.
TWekProcParamRec& row(int32_t Kind) {
  if (!validRow(Kind)) throw EYDSystem(1901);
  return ProcParamDefaults()[static_cast<size_t>(Kind)];
}

void readLimit(const TIniFile& Ini, const char* Key, int32_t& Field) {
  const int32_t v = Ini.ReadInteger(kPrefSection, Key, Field);
  if (v > 0) Field = v;  // 0 is no transform size: treat it as not stored
}

}  // namespace

void InitResamplingParams(TWekResamplingParamRec& Rec) { Rec = {}; }
void InitSmoothingParams(TWekSmoothingParamRec& Rec) { Rec = {}; }
void InitSamSmoParams(TWekSamSmoParamRec& Rec) { Rec = {}; }
void InitFourierParams(TWekFourierParamRec& Rec) { Rec = {}; }
void InitEtcFourierParams(TWekFourierParamRec& Rec) { InitFourierParams(Rec); }
void InitMinPhaseFourierParams(TWekFourierParamRec& Rec) { InitFourierParams(Rec); }
void InitGroupDelayFourierParams(TWekFourierParamRec& Rec) { InitFourierParams(Rec); }
void InitContPhaseFourierParams(TWekFourierParamRec& Rec) { InitFourierParams(Rec); }
void InitSmoothRespFourierParams(TWekFourierParamRec& Rec) { InitFourierParams(Rec); }
void InitProcParams(TWekProcParamRec& Rec) { Rec = {}; }

TFourierParamRec ToFourierParamRec(const TWekFourierParamRec& R) {
  TFourierParamRec p;
  p.UseSymWin = R.FourierUseSymWin;
  p.Norming = R.FourierNorming;
  p.SpectrumForward = R.FourierSpectrumForward;
  p.SpectrumInverse = R.FourierSpectrumInverse;
  p.ForwardDelay = R.FourierForwardDelay;
  p.InverseModulation = R.FourierInverseModulation;
  p.GndForward = R.FourierGndForward;
  p.GndInverse = R.FourierGndInverse;
  p.UseDFT = R.FourierUseDFT;
  p.DoInverse = R.DoInverse ? 1 : 0;
  p.Threashold = R.FourierThreashold;
  return p;
}

// Built on first use and shared by all callers, who change the rows through the returned
// reference.
std::array<TWekProcParamRec, ProcParamDefaultRows>& ProcParamDefaults() {
  static std::array<TWekProcParamRec, ProcParamDefaultRows> rows{};
  return rows;
}

void InitProcParamDefaults() {
  for (TWekProcParamRec& r : ProcParamDefaults()) InitProcParams(r);
}

// Window kinds and row numbers differ, so convert before using a row or a key suffix: kind 3 gives
// row 1 and the suffix "_Pol", while using 3 directly would reach the balloon row. Kinds not
// listed fall back to row 0.
int32_t ProcParamRowOfWindowKind(int32_t WindowKind) {
  switch (WindowKind) {
    case 1: return 2;  // contour
    case 3: return 1;  // polar
    case 4: return 3;  // balloon
    default: return 0;
  }
}

// Takes a row number, not a window kind. Row 3 uses the default branch, as does any number outside
// 0 to 2; unlike row, this function does not reject them.
std::string ProcParamKeySuffix(int32_t Kind) {
  switch (Kind) {
    case 0: return "_Cart";
    case 1: return "_Pol";
    case 2: return "_Cont";
    default: return "";
  }
}

// Values without a key keep what Rec holds, so the caller must pass an initialised record. The
// same goes for the other Read functions below that take a Kind.
void ReadResamplingParams(const TIniFile& Ini, int32_t Kind, TWekResamplingParamRec& Rec) {
  TKeyReader r(Ini, kSection, ProcParamKeySuffix(Kind));
  resamplingKeys(r, Rec);
}
void WriteResamplingParams(TIniFile& Ini, int32_t Kind, const TWekResamplingParamRec& Rec) {
  writeCopy<TWekResamplingParamRec>(Ini, Kind, Rec, resamplingKeys<TKeyWriter>);
}
void ReadSmoothingParams(const TIniFile& Ini, int32_t Kind, TWekSmoothingParamRec& Rec) {
  TKeyReader r(Ini, kSection, ProcParamKeySuffix(Kind));
  smoothingKeys(r, Rec);
}
void WriteSmoothingParams(TIniFile& Ini, int32_t Kind, const TWekSmoothingParamRec& Rec) {
  writeCopy<TWekSmoothingParamRec>(Ini, Kind, Rec, smoothingKeys<TKeyWriter>);
}
void ReadSamSmoParams(const TIniFile& Ini, int32_t Kind, TWekSamSmoParamRec& Rec) {
  TKeyReader r(Ini, kSection, ProcParamKeySuffix(Kind));
  samSmoKeys(r, Rec);
}
void WriteSamSmoParams(TIniFile& Ini, int32_t Kind, const TWekSamSmoParamRec& Rec) {
  writeCopy<TWekSamSmoParamRec>(Ini, Kind, Rec, samSmoKeys<TKeyWriter>);
}
void ReadFourierParams(const TIniFile& Ini, int32_t Kind, TWekFourierParamRec& Rec) {
  TKeyReader r(Ini, kSection, ProcParamKeySuffix(Kind));
  fourierKeys(r, Rec);
}
void WriteFourierParams(TIniFile& Ini, int32_t Kind, const TWekFourierParamRec& Rec) {
  writeCopy<TWekFourierParamRec>(Ini, Kind, Rec, fourierKeys<TKeyWriter>);
}

// Overlays the file on the rows as they stand; unless InitProcParamDefaults runs before it, values
// from an earlier load survive where the file has no key.
void LoadProcParamDefaults(const TIniFile& Ini) {
  for (int32_t k = 0; k < ProcParamDefaultRows; ++k) {
    TWekProcParamRec& r = row(k);
    ReadResamplingParams(Ini, k, r.Resampling);
    ReadSmoothingParams(Ini, k, r.Smoothing);
    ReadSamSmoParams(Ini, k, r.SamSmo);
    ReadFourierParams(Ini, k, r.Fourier);
  }
}

void SaveProcParamDefaults(TIniFile& Ini) {
  for (int32_t k = 0; k < ProcParamDefaultRows; ++k) {
    const TWekProcParamRec& r = row(k);
    WriteResamplingParams(Ini, k, r.Resampling);
    WriteSmoothingParams(Ini, k, r.Smoothing);
    WriteSamSmoParams(Ini, k, r.SamSmo);
    WriteFourierParams(Ini, k, r.Fourier);
  }
}

// Each of these four writes one group of one row to the user settings file. A bad Kind throws from
// row before anything is written, and exceptions are left to the caller.
void SaveResamplingDefault(int32_t Kind) { WriteResamplingParams(*OpenUserIniFile(), Kind, row(Kind).Resampling); }
void SaveSmoothingDefault(int32_t Kind) { WriteSmoothingParams(*OpenUserIniFile(), Kind, row(Kind).Smoothing); }
void SaveSamSmoDefault(int32_t Kind) { WriteSamSmoParams(*OpenUserIniFile(), Kind, row(Kind).SamSmo); }
void SaveFourierDefault(int32_t Kind) { WriteFourierParams(*OpenUserIniFile(), Kind, row(Kind).Fourier); }

// Starts with forward grounding off. InitFourierResponseParams has to repeat this because
// InitFourierParams overwrites the whole record, so a change to the starting state belongs in both
// places.
TWekFourierParamRec& FourierResponsePrefs() {
  static TWekFourierParamRec prefs = [] {
    TWekFourierParamRec r;
    r.FourierGndForward = false;
    return r;
  }();
  return prefs;
}

void InitFourierResponseParams() {
  TWekFourierParamRec& r = FourierResponsePrefs();
  InitFourierParams(r);
  r.FourierGndForward = false;
}

void InitFFTSamplingLimits() { SetSampleCountLimits(TSampleCountLimits{}); }

void InitProcPreferences() {
  InitProcParamDefaults();
  InitFourierResponseParams();
  InitFFTSamplingLimits();
}

void ReadFourierResponsePrefs(const TIniFile& Ini) {
  TWekFourierParamRec& prefs = FourierResponsePrefs();
  TKeyReader pref(Ini, kPrefSection, "");
  responseNormingKey(pref, prefs);
  TKeyReader flags(Ini, kSection, "");
  responseFlagKeys(flags, prefs);
  // Starts from the current limits so absent keys keep them, and sets all four together. With
  // limits of 512..2048 and a file holding 4096..65536, setting the minimum alone would put 4096
  // above the old maximum of 2048.
  TSampleCountLimits lim = GetSampleCountLimits();
  readLimit(Ini, "LinNmin", lim.LinNmin);
  readLimit(Ini, "LinNmax", lim.LinNmax);
  readLimit(Ini, "WarpedNmin", lim.WarpedNmin);
  readLimit(Ini, "WarpedNmax", lim.WarpedNmax);
  SetSampleCountLimits(lim);  // transform sizes, each pair in order
}

void WriteFourierResponsePrefs(TIniFile& Ini) {
  TWekFourierParamRec prefs = FourierResponsePrefs();
  TKeyWriter pref(Ini, kPrefSection, "");
  responseNormingKey(pref, prefs);
  TKeyWriter flags(Ini, kSection, "");
  responseFlagKeys(flags, prefs);
  const TSampleCountLimits lim = GetSampleCountLimits();
  Ini.WriteInteger(kPrefSection, "LinNmin", lim.LinNmin);
  Ini.WriteInteger(kPrefSection, "LinNmax", lim.LinNmax);
  Ini.WriteInteger(kPrefSection, "WarpedNmin", lim.WarpedNmin);
  Ini.WriteInteger(kPrefSection, "WarpedNmax", lim.WarpedNmax);
}

// The fields follow one another without names, so ReadFourierResponseBlock must read them in
// exactly this order. Unlike the settings keys, the block includes FourierUseDFT.
void WriteFourierResponseBlock(TQStreamer& S) {
  const TWekFourierParamRec& r = FourierResponsePrefs();
  S.WriteBlockBegin(1);
  S.WriteBoolean(r.FourierUseSymWin);
  S.WriteInteger(r.FourierNorming);
  S.WriteInteger(r.FourierSpectrumForward);
  S.WriteInteger(r.FourierSpectrumInverse);
  S.WriteBoolean(r.FourierForwardDelay);
  S.WriteBoolean(r.FourierInverseModulation);
  S.WriteBoolean(r.FourierGndForward);
  S.WriteBoolean(r.FourierGndInverse);
  S.WriteBoolean(r.FourierUseDFT);
  S.WriteBoolean(r.DoInverse);
  S.WriteInteger(r.FourierThreashold);
  S.WriteBlockEnd();
}

void ReadFourierResponseBlock(TQStreamer& S) {
  // Works on a copy that is assigned back only at the end, so an exception in the middle leaves
  // the program-wide preferences as they were.
  TWekFourierParamRec r = FourierResponsePrefs();
  S.ReadBlockBegin(1);
  // The codes are read as int32_t and checked before narrowing: a stored 256 cast straight to
  // uint8_t would become 0 and pass as valid.
  int32_t norming = r.FourierNorming, forward = r.FourierSpectrumForward, inverse = r.FourierSpectrumInverse;
  S.ReadBoolean(r.FourierUseSymWin, 1);
  S.ReadInteger(norming, 1);
  S.ReadInteger(forward, 1);
  S.ReadInteger(inverse, 1);
  S.ReadBoolean(r.FourierForwardDelay, 1);
  S.ReadBoolean(r.FourierInverseModulation, 1);
  S.ReadBoolean(r.FourierGndForward, 1);
  S.ReadBoolean(r.FourierGndInverse, 1);
  S.ReadBoolean(r.FourierUseDFT, 1);
  S.ReadBoolean(r.DoInverse, 1);
  S.ReadInteger(r.FourierThreashold, 1);
  S.ReadBlockEnd();
  // Codes a transform does not know keep the current choice.
  if (norming >= 0 && norming <= 3) r.FourierNorming = static_cast<uint8_t>(norming);
  if (forward >= 0 && forward <= 2) r.FourierSpectrumForward = forward;
  if (inverse >= 0 && inverse <= 2) r.FourierSpectrumInverse = inverse;
  FourierResponsePrefs() = r;
}

// Writes four unnamed integers in the order ReadFFTSamplingLimitsBlock expects; swapping two on
// one side only would exchange limits, with no type difference to reveal it.
void WriteFFTSamplingLimitsBlock(TQStreamer& S) {
  const TSampleCountLimits lim = GetSampleCountLimits();
  S.WriteBlockBegin(1);
  S.WriteInteger(lim.LinNmin);
  S.WriteInteger(lim.LinNmax);
  S.WriteInteger(lim.WarpedNmin);
  S.WriteInteger(lim.WarpedNmax);
  S.WriteBlockEnd();
}

void ReadFFTSamplingLimitsBlock(TQStreamer& S) {
  const TSampleCountLimits old = GetSampleCountLimits();
  TSampleCountLimits lim = old;
  S.ReadBlockBegin(1);
  S.ReadInteger(lim.LinNmin, 1);
  S.ReadInteger(lim.LinNmax, 1);
  S.ReadInteger(lim.WarpedNmin, 1);
  S.ReadInteger(lim.WarpedNmax, 1);
  S.ReadBlockEnd();
  // Each value falls back on its own: a block with 0, 8192, -1, 4096 supplies the two maxima and
  // keeps the old LinNmin and WarpedNmin. The mixed set then goes to SetSampleCountLimits in one
  // call.
  if (lim.LinNmin <= 0) lim.LinNmin = old.LinNmin;
  if (lim.LinNmax <= 0) lim.LinNmax = old.LinNmax;
  if (lim.WarpedNmin <= 0) lim.WarpedNmin = old.WarpedNmin;
  if (lim.WarpedNmax <= 0) lim.WarpedNmax = old.WarpedNmax;
  SetSampleCountLimits(lim);
}

}  // namespace kelo
