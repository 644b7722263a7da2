/*
 * Moves a driver parameter record into a stream and back, and turns it into lines of text. The
 * clipboard functions put a file header, an outer block and an identifier around the block that
 * WriteDynDrvParams produces, so both ways share one field order. The readers fill a copy and
 * assign it last, so a failure midway leaves the caller's record as it was. Text goes one way
 * only: DynDrvParamsToText picks and appends the lines, and DynDrvParamsToPlainText joins them.
 */
#include "curves_window/driver/dyndrv_formats.h"

#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"

namespace kelo {

TDynDrvCopySettings& DynDrvCopySettings() {
  static TDynDrvCopySettings settings;
  return settings;
}

void WriteDynDrvParams(const TDynDrvParams& P, TQStreamer& S) {
  S.WriteBlockBegin(DynDrvParamsBlockVersion);
  S.WriteDouble(P.Bl);
  S.WriteDouble(P.Re);
  S.WriteDouble(P.Le);
  // The model number sits as an integer among the doubles. The sequence of these writes is the
  // stored format, and ReadDynDrvParams has to repeat it exactly.
  S.WriteInteger(P.VoiceCoilModel);
  for (double v : {P.fre, P.ExpoRe, P.ExpoLe, P.Re2, P.Le2}) S.WriteDouble(v);
  for (double v : {P.Mms, P.Cms, P.Rms, P.fs, P.Qms, P.Qes, P.ZRes, P.ZLevel, P.fLow}) S.WriteDouble(v);
  S.WriteDouble(P.ZMin);
  S.WriteDouble(P.fMin);
  S.WriteDouble(P.Rg);
  // Holds the place of the block's last double; P.Reserved itself is not stored.
  S.WriteDouble(0.0);  // reserved
  S.WriteBlockEnd();
}

void ReadDynDrvParams(TQStreamer& S, TDynDrvParams& P) {
  // Starting from P rather than from zeros lets fields that an older block lacks keep the caller's
  // values.
  TDynDrvParams r = P;
  S.ReadBlockBegin(DynDrvParamsBlockVersion);
  S.ReadDouble(r.Bl);
  S.ReadDouble(r.Re);
  S.ReadDouble(r.Le);
  S.ReadInteger(r.VoiceCoilModel);
  for (double* v : {&r.fre, &r.ExpoRe, &r.ExpoLe, &r.Re2, &r.Le2}) S.ReadDouble(*v);
  for (double* v : {&r.Mms, &r.Cms, &r.Rms, &r.fs, &r.Qms, &r.Qes, &r.ZRes, &r.ZLevel, &r.fLow}) S.ReadDouble(*v);
  // The second argument is the first block version that holds the field: version 1 ends before
  // ZMin, version 2 before Rg.
  S.ReadDouble(r.ZMin, 2);
  S.ReadDouble(r.fMin, 2);
  S.ReadDouble(r.Rg, 3);
  // Read only to step over the stored value, so r.Reserved stays as the caller had it.
  double reserved = 0.0;
  S.ReadDouble(reserved, 3);
  S.ReadBlockEnd();
  P = r;
}

std::vector<uint8_t> DynDrvParamsToClipboardData(const TDynDrvParams& P) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteFileHeader();
  s.WriteBlockBegin(1);
  s.WriteVersionAndIdentifier(DynDrvStreamIdentifier);
  WriteDynDrvParams(P, s);
  s.WriteBlockEnd();
  const uint8_t* m = s.GetMemory();
  return std::vector<uint8_t>(m, m + s.GetSize());
}

bool DynDrvParamsFromClipboardData(const uint8_t* Data, size_t Size, TDynDrvParams& P) {
  if (Data == nullptr || Size == 0) return false;
  TQStreamer s = TQStreamer::CreateInMemory(Data, static_cast<int64_t>(Size));
  if (!s.CheckFileHeader(false)) return false;
  s.ReadBlockBegin(1);
  if (!s.ReadVersionAndCheckIdentifier(DynDrvStreamIdentifier, 0, 0)) return false;
  // A copy of its own, because closing the outer block can still raise an error after
  // ReadDynDrvParams has succeeded.
  TDynDrvParams r = P;
  ReadDynDrvParams(s, r);
  s.ReadBlockEnd();
  P = r;
  return true;
}

std::string FormatPlainValue(double Value, int32_t Digits) {
  return FormatValueWithUnit(Digits, ut_SCI, false, Value, false);
}

namespace {

// The parameters of the name=value and value layouts, in order.
std::vector<int32_t> listedParams(const TDynDrvParams& P, uint8_t Flags) {
  // These three go out for every model; the low-frequency model adds no further voice-coil
  // entries, and with neither flag set the list ends there.
  std::vector<int32_t> r{dp_Rg, dp_Re, dp_Le};
  if (ModelUsesZeltor(P.VoiceCoilModel)) r.insert(r.end(), {dp_fre, dp_ExpoRe, dp_ExpoLe});
  if (ModelUsesKlippel(P.VoiceCoilModel)) r.insert(r.end(), {dp_Re2, dp_Le2});
  if (Flags & dcf_AsFundamental) r.insert(r.end(), {dp_Bl, dp_Mms, dp_Cms, dp_Rms});
  if (Flags & dcf_AsQFactors) r.insert(r.end(), {dp_fs, dp_Qms, dp_Qes, dp_Mms});
  return r;
}

// "  Name=" and the value with 3 decimals and its unit, for each parameter.
std::string unitParts(const TDynDrvParams& P, std::initializer_list<int32_t> Params) {
  std::string s;
  for (int32_t i : Params)
    s += "  " + DynDrvParamName(i) + "=" + FormatValueWithUnit(3, DynDrvParamUnit(i), DynDrvParamValue(P, i));
  return s;
}

}  // namespace

void DynDrvParamsToText(const TDynDrvParams& P, const TDynDrvCopySettings& S, TStringVector& Lines) {
  // This layout ignores the separator and looks only at the dcf_AsFundamental bit, so with both
  // flags set the fundamental branch is taken.
  if (S.Format == dcf_Zeltor) {
    auto u3 = [&P](int32_t i) { return FormatValueWithUnit(3, DynDrvParamUnit(i), DynDrvParamValue(P, i)); };
    Lines.push_back("Def_Driver");
    Lines.push_back("  Re=" + u3(dp_Re) + " Le=" + u3(dp_Le));
    Lines.push_back("  |  Rg=" + u3(dp_Rg));
    if (ModelUsesZeltor(P.VoiceCoilModel)) Lines.push_back(unitParts(P, {dp_fre, dp_ExpoRe, dp_ExpoLe}));
    if (ModelUsesKlippel(P.VoiceCoilModel)) Lines.push_back("  |" + unitParts(P, {dp_Re2, dp_Le2}));
    if (S.Flags & dcf_AsFundamental) {
      Lines.push_back(unitParts(P, {dp_Mms, dp_Cms, dp_Rms, dp_Bl}));
      Lines.push_back(unitParts(P, {dp_Bl, dp_Mms, dp_Cms, dp_Rms}));
      Lines.push_back("  |" + unitParts(P, {dp_fs, dp_Qms, dp_Qes}));
    } else {
      Lines.push_back(unitParts(P, {dp_fs, dp_Qms, dp_Qes, dp_Mms}));
      Lines.push_back("  |" + unitParts(P, {dp_Cms, dp_Rms, dp_Bl}));
    }
    return;
  }
  // With dcf_ValuesOnly a value is known by its position alone, so the order in listedParams is
  // part of the layout.
  for (int32_t i : listedParams(P, S.Flags)) {
    const std::string v = FormatPlainValue(DynDrvParamValue(P, i), 4);
    Lines.push_back(S.Format == dcf_ValuesOnly ? v : DynDrvParamName(i) + S.Separator + v);
  }
}

std::string DynDrvParamsToPlainText(const TDynDrvParams& P, const TDynDrvCopySettings& S) {
  TStringVector lines;
  DynDrvParamsToText(P, S, lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace kelo
