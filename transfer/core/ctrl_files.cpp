/*
 * Turns import control text into settings and picks the control file that fits a data file. The
 * text is split and tokenised once, then a reader takes the general keys, takes the data keys and
 * checks the result; ReadCtrlText holds that order. A bad value becomes a message and an error
 * state on its key, so reading goes on and the faults are found together. The reader keeps
 * everything in its own settings object, from which the copy methods hand over either a whole
 * group or just the keys this source gave. The collection owns the readers, so a pointer returned
 * by ChooseFor lives no longer than the collection.
 */
#include "transfer/core/ctrl_files.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/text/strings.h"

namespace kelo {

namespace {

// The attribute lets the compiler check the arguments against the format. It stands on a
// declaration of its own because GCC does not accept it in this place on a definition.
std::string Printf(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* Fmt, ...) {
  va_list args;
  va_start(args, Fmt);
  std::string s = FormatV(Fmt, args);
  va_end(args);
  return s;
}

// Every failure leaves as an exception without the file name; ReadFolder catches it and puts the
// name in front.
std::string LoadCtrlFile(const std::filesystem::path& Path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Path, ec);
  if (ec) throw Exception("Cannot open file: " + ec.message());
  // The size is checked before the buffer is allocated, so a huge file with the right extension
  // costs no memory.
  if (size > static_cast<uintmax_t>(MaxCtrlFileSize)) throw Exception("File too large for an import control file");
  // Binary mode keeps the bytes as they are, so the count matches the file size on every platform.
  // Line ends are sorted out by SplitTextLines.
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw Exception("Cannot open file");
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // The file may have become shorter since its size was taken; cutting to the bytes really read
  // keeps NUL characters out of the text.
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// Four consecutive keys belong to one axis, so offset 9 gives 9 / 4 = 2, the z axis. The key is
// not checked here; callers test first that it lies between the x units and the z type.
TWekAxisViewRec& Axis(TWekCtrlBase& C, int32_t Key) {
  return C.Graph.Axes[static_cast<size_t>((Key - wk_Graph_xAxis_Units) / 4)];
}
// The const overload lets CopyKeyValue read the source through the same index rule without being
// able to change it.
const TWekAxisViewRec& Axis(const TWekCtrlBase& C, int32_t Key) {
  return C.Graph.Axes[static_cast<size_t>((Key - wk_Graph_xAxis_Units) / 4)];
}

}  // namespace

// ---------------------------------------------------------------- lines

TStringVector SplitTextLines(std::string_view Text) {
  // Accepts CR, LF and CR LF. Empty lines inside the text are kept, so "a\r\n\nb" gives "a", ""
  // and "b", while a break at the very end adds no empty line: "a\n" gives just "a".
  TStringVector lines;
  // A UTF-8 byte-order mark (spreadsheets' "CSV UTF-8") is no text of the first line: before
  // a number it made the first row of data a heading.
  size_t start = Text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') continue;
    lines.emplace_back(Text.substr(start, i - start));
    // The LF of a CR LF pair is skipped, otherwise each such line end would produce an additional
    // empty line.
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  return lines;
}

TWekTextLines SplitAndNumberLines(std::string_view Text) {
  // The numbers are given after the split at semicolons, so an id is the 0-based place in the
  // split list. Once one line has been divided, the ids behind it no longer match the line numbers
  // of the text.
  const TStringVector split = SplitAtSemicolons(SplitTextLines(Text));
  TWekTextLines out;
  out.reserve(split.size());
  for (size_t i = 0; i < split.size(); ++i) out.push_back({split[i], static_cast<int32_t>(i)});
  return out;
}

std::vector<TWekLineStrings> TokeniseCtrlLines(const TWekTextLines& Lines, const TWekDateSettings& Start,
                                               const TWekIntTokenTypeStrs& Keys) {
  std::vector<TWekLineStrings> out;
  out.reserve(Lines.size());
  // The date settings travel from line to line: each line starts with those the line before it
  // ended with, and the first with Start. The lines must therefore be tokenised in order.
  TWekDateSettings date = Start;
  for (const TWekTextLine& l : Lines) {
    TWekLineStrings& t = out.emplace_back(l.Id);
    t.SetDateSettings(date);
    t.Tokenise(l.Text, Keys);
    date = t.GetDateSettings();
  }
  return out;
}

// ---------------------------------------------------------------- per-key copy

void CopyKeyValue(int32_t Key, const TWekCtrlBase& S, TWekCtrlBase& D) {
  // Copies the value of one key and nothing else. D's key state stays as it was, so a caller that
  // wants the key to count as given has to set the state itself.
  const TWekInterpreterRec& si = S.Interpreter;
  TWekInterpreterRec& di = D.Interpreter;
  if (Key >= wk_Log_RowNo_Absc && Key <= wk_Log_DateTime_Range) {
    switch (Key) {
      case wk_Log_RowNo_Absc: D.LogFormat.RowNo_Absc = S.LogFormat.RowNo_Absc; break;
      case wk_Log_RowNo_Start: D.LogFormat.RowNo_Start = S.LogFormat.RowNo_Start; break;
      case wk_Log_RowNo_End: D.LogFormat.RowNo_End = S.LogFormat.RowNo_End; break;
      case wk_Log_NumRows: D.LogFormat.NumRows = S.LogFormat.NumRows; break;
      case wk_Log_ColNo_Param: D.LogFormat.ColNo_Param = S.LogFormat.ColNo_Param; break;
      case wk_Log_ColNo_Values: D.LogFormat.ColNo_Values = S.LogFormat.ColNo_Values; break;
      case wk_Log_ColNo_Query: D.LogFormat.ColNo_Query = S.LogFormat.ColNo_Query; break;
      case wk_Log_Query: D.LogFormat.Query = S.LogFormat.Query; break;
      default: D.LogFormat.DateTimeRange = S.LogFormat.DateTimeRange; break;
    }
    return;
  }
  // The axis keys follow a regular pattern, so one block serves all axes: the quotient selects the
  // axis and the remainder the field.
  if (Key >= wk_Graph_xAxis_Units && Key <= wk_Graph_zAxis_Type) {
    const TWekAxisViewRec& a = Axis(S, Key);
    TWekAxisViewRec& b = Axis(D, Key);
    switch ((Key - wk_Graph_xAxis_Units) % 4) {
      case 0: b.Units = a.Units; break;
      case 1: b.Legend = a.Legend; break;
      case 2: b.Range = a.Range; break;
      default: b.Type = a.Type; break;
    }
    return;
  }
  if (Key >= wk_Param_Coord_x1 && Key <= wk_Param_Date) {
    D.Params->AssignParam(Key - wk_Param_Coord_x1, *S.Params);
    return;
  }
  const TWekScalingRec& sd = S.DataScaling;
  TWekScalingRec& dd = D.DataScaling;
  const TWekScalingRec& sc = S.CurveScaling;
  TWekScalingRec& dc = D.CurveScaling;
  switch (Key) {
    case wk_MatLab_DatasetDesc: di.KeyPrefix = si.KeyPrefix; break;
    case wk_Command: D.CommandSet = S.CommandSet; break;
    case wk_SingleColDataType: di.SingleColDataType = si.SingleColDataType; break;
    case wk_StartLine: di.StartLine = si.StartLine; break;
    case wk_LastLine: di.LastLine = si.LastLine; break;
    case wk_LastLineModus: di.LastLineModus = si.LastLineModus; break;
    case wk_IsInterface: D.IsInterface = S.IsInterface; break;
    case wk_Stream_NumFormat: di.NumFormat = si.NumFormat; break;
    case wk_Stream_MatrixFormat: di.MatrixFormat = si.MatrixFormat; break;
    case wk_Stream_SepAbscissa: di.SepAbscissa = si.SepAbscissa; break;
    case wk_DateSeparator: di.Date.DateSeparator = si.Date.DateSeparator; break;
    case wk_TimeSeparator: di.Date.TimeSeparator = si.Date.TimeSeparator; break;
    case wk_DateFormat: di.Date.DateFormat = si.Date.DateFormat; break;
    case wk_StartString_Absc:
    case wk_EndString_Absc:
    case wk_StartString_Data:
    case wk_EndString_Data: {
      // The four marker keys are consecutive, so the offset is the array index: 0 and 1 for start
      // and end of the abscissa, 2 and 3 for start and end of the data.
      const size_t i = static_cast<size_t>(Key - wk_StartString_Absc);
      di.BlockMarkers[i] = si.BlockMarkers[i];
      break;
    }
    case wk_SkipFirstColumn: di.SkipFirstColumn = si.SkipFirstColumn; break;
    case wk_SkipFirstRow: di.SkipFirstRow = si.SkipFirstRow; break;
    case wk_Log_ParamType: di.LogParamType = si.LogParamType; break;
    // IsComplex depends on the format and has to go with it, otherwise the target would keep the
    // flag of its former format.
    case wk_Data_Format:
      D.Data.Format = S.Data.Format;
      D.Data.IsComplex = S.Data.IsComplex;
      break;
    case wk_Data_Domain: D.Data.DataKind.Domain = S.Data.DataKind.Domain; break;
    case wk_Data_IsContPhase: D.Data.IsContPhase = S.Data.IsContPhase; break;
    case wk_Data_Phase_AngularFormat: D.Data.PhaseAngularFormat = S.Data.PhaseAngularFormat; break;
    case wk_Data_LevelType: D.Data.DataKind.DBLevelType = S.Data.DataKind.DBLevelType; break;
    case wk_Data_LevelRef: D.Data.DataKind.Reference = S.Data.DataKind.Reference; break;
    case wk_Data_AbscUnit: D.Data.AbscUnit = S.Data.AbscUnit; break;
    case wk_Data_BaseUnit: D.Data.BaseUnit = S.Data.BaseUnit; break;
    // Both legend fields are filled from the same key line. Copying one alone could pair a new
    // legend with an old list.
    case wk_Data_Legend:
      D.Data.Legend = S.Data.Legend;
      D.Data.Legends = S.Data.Legends;
      break;
    case wk_Data_IsDateAbscissa: D.Data.IsDateAbscissa = S.Data.IsDateAbscissa; break;
    case wk_Data_xScale: dd.X.Scale = sd.X.Scale; break;
    case wk_Data_xShift: dd.X.Shift = sd.X.Shift; break;
    case wk_Data_yScale: dd.Y.Scale = sd.Y.Scale; break;
    case wk_Data_yShift: dd.Y.Shift = sd.Y.Shift; break;
    case wk_Data_vScale: dd.V.Scale = sd.V.Scale; break;
    case wk_Data_vShift: dd.V.Shift = sd.V.Shift; break;
    case wk_Data_Phase_t: dd.Phase.Delay = sd.Phase.Delay; break;
    case wk_Data_Phase_x: dd.Phase.Distance = sd.Phase.Distance; break;
    case wk_Data_Phase_Angle: dd.Phase.Angle = sd.Phase.Angle; break;
    case wk_Data_Conjugate: dd.Phase.Conjugate = sd.Phase.Conjugate; break;
    // Both formula keys share one field, so either of them carries the formula over.
    case wk_Proc_Formula:
    case wk_Data_Formula: dd.Formula = sd.Formula; break;
    case wk_Scaling_x: dc.X.Scale = sc.X.Scale; break;
    case wk_Scaling_xShift: dc.X.Shift = sc.X.Shift; break;
    case wk_Scaling_y: dc.Y.Scale = sc.Y.Scale; break;
    case wk_Scaling_yShift: dc.Y.Shift = sc.Y.Shift; break;
    case wk_Scaling_v: dc.V.Scale = sc.V.Scale; break;
    case wk_Scaling_vdB: dc.V.dB = sc.V.dB; break;
    case wk_Scaling_vShift: dc.V.Shift = sc.V.Shift; break;
    case wk_Scaling_Phase_t: dc.Phase.Delay = sc.Phase.Delay; break;
    case wk_Scaling_Phase_x: dc.Phase.Distance = sc.Phase.Distance; break;
    case wk_Scaling_Phase_Angle: dc.Phase.Angle = sc.Phase.Angle; break;
    case wk_Scaling_Conjugate: dc.Phase.Conjugate = sc.Phase.Conjugate; break;
    case wk_Scaling_Domain: dc.DataKind.Domain = sc.DataKind.Domain; break;
    case wk_Scaling_LevelType: dc.DataKind.DBLevelType = sc.DataKind.DBLevelType; break;
    case wk_Scaling_LevelRef: dc.DataKind.Reference = sc.DataKind.Reference; break;
    case wk_Scaling_AbscUnits: dc.AbscUnits = sc.AbscUnits; break;
    case wk_Scaling_BaseUnits: dc.BaseUnits = sc.BaseUnits; break;
    case wk_Param_Coord_Type: D.Params->CoordSystem = S.Params->CoordSystem; break;
    case wk_Param_Coord_Top: D.Params->TopDirection = S.Params->TopDirection; break;
    case wk_Param_Coord_Front: D.Params->FrontDirection = S.Params->FrontDirection; break;
    case wk_Param_Coord_AngularFormat: D.Params->AngularFormat = S.Params->AngularFormat; break;
    case wk_Param_DrvIsRms: D.Params->DrvIsRms = S.Params->DrvIsRms; break;
    case wk_Param_Identifier: D.Params->AssignIdentifiers(*S.Params); break;
    case wk_Graph_Type: D.Graph.GraphType = S.Graph.GraphType; break;
    case wk_Graph_New: D.Graph.NewGraph = S.Graph.NewGraph; break;
    case wk_Graph_Caption: D.Graph.Caption = S.Graph.Caption; break;
    case wk_Graph_Info: D.Graph.Info = S.Graph.Info; break;
    case wk_Graph_Group: D.Graph.Group = S.Graph.Group; break;
    case wk_Graph_BodeType: D.Graph.BodeType = S.Graph.BodeType; break;
    case wk_Graph_Param_AsXAxis: D.Graph.ParamAsXAxis = S.Graph.ParamAsXAxis; break;
    case wk_Graph_Param_AsYAxis: D.Graph.ParamAsYAxis = S.Graph.ParamAsYAxis; break;
    // Keys that describe the control file itself, such as author or version, end here: the reader
    // keeps them in its own members and CopyFileInfo passes them on.
    default: break;
  }
}

// ---------------------------------------------------------------- reader

TWekImportCtrlReader::TWekImportCtrlReader(int32_t Kind, int64_t FileTime, std::string Path, uint32_t StateValue)
    : Kind(Kind), Path(std::move(Path)), FileTime(FileTime), StateValue(StateValue) {}

std::unique_ptr<TWekImportCtrlReader> TWekImportCtrlReader::CreateForData(int32_t Kind,
                                                                          const TWekKeyTexts& Keys,
                                                                          const TWekInterpreterRec& Interpreter,
                                                                          int32_t DataSetNo, const std::string& Path,
                                                                          uint32_t StateValue) {
  // Makes a reader for keys that come with the data. It has no file time, hence -1, and turns the
  // link filter check off, so Check does not demand an extension or a specifier.
  auto r = std::make_unique<TWekImportCtrlReader>(Kind, -1, Path, StateValue);
  r->KeyTexts = Keys;
  // The interpreter values start from those of the caller, so keys missing from the data keep the
  // present values instead of defaults. No key state is set by this.
  r->Values.Interpreter = Interpreter;
  r->DataSetNo = DataSetNo;
  r->CheckLinkFilter = false;
  return r;
}

void TWekImportCtrlReader::AddMessageFmt(const char* Fmt, ...) {
  va_list args;
  va_start(args, Fmt);
  Messages.push_back(FormatV(Fmt, args));
  va_end(args);
}

void TWekImportCtrlReader::FormatError(int32_t Key, const std::string& Error) {
  // The key must be a valid index into KeyTexts, since the message quotes the keyword from there.
  // The read loops ensure this by testing the key first.
  Values.SetKeyState(Key, ks_Error);
  AddMessageFmt("Format error in \"%s\" - %s", KeyTexts[static_cast<size_t>(Key)].c_str(), Error.c_str());
}

bool TWekImportCtrlReader::IsKeyGiven(int32_t Key) const {
  // The override flag plays no part here, in contrast to the method of the same name in the
  // settings object: a reader reports what its text said.
  const uint32_t s = KeyState(Key);
  return s == ks_CtrlFile || s == ks_DataFile || s == ks_Export;
}

bool TWekImportCtrlReader::HasErrors() const {
  for (int32_t k = 0; k < ImportCtrlKeyCount; ++k)
    if (KeyState(k) == ks_Error) return true;
  return false;
}

void TWekImportCtrlReader::ReadGeneral(std::span<const TWekLineStrings> Lines) {
  for (const TWekLineStrings& l : Lines) {
    const int32_t key = l.Key();
    // A general key without a value is skipped and stays not given. ReadData treats such a line
    // differently and marks its key as given.
    if (!l.IsKeyLine() || key < 1 || key > LastGeneralKey || !l.HasKeyValue()) continue;
    // The state is set after the value was parsed, so a failed line ends as an error and the loop
    // goes on. If a key is repeated, the last line decides: a good value after a bad one clears
    // the error state, though the message stays.
    try {
      ReadGeneralKey(l);
      Values.SetKeyState(key, StateValue);
    } catch (const std::exception& e) {
      FormatError(key, e.what());
    }
  }
}

void TWekImportCtrlReader::ReadGeneralKey(const TWekLineStrings& L) {
  // Descriptions and link filter values go to members of the reader, everything else into Values,
  // where the copy methods can reach it. The value calls may throw, which ReadGeneral turns into a
  // format error for the key.
  TWekInterpreterRec& in = Values.Interpreter;
  TWekLogFileFormatRec& log = Values.LogFormat;
  switch (L.Key()) {
    case wk_ICF_Filename: IcfFilename = L.ValueText(); break;
    case wk_DesktopCheckWithLinkFilter: CheckLinkFilter = L.ValueFlag(); break;
    case wk_SourceDesc: SourceDesc = L.ValueText(); break;
    case wk_Version: Version = L.ValueText(); break;
    case wk_Author: Author = L.ValueText(); break;
    case wk_Comment1: Comment1 = L.ValueText(); break;
    case wk_Comment2: Comment2 = L.ValueText(); break;
    // Both spellings of the keyword fill the same member; the checks report the problem under the
    // first one.
    case wk_Extension:
    case wk_Extention: Extension = L.ValueText(); break;
    // Runs of blanks are collapsed here because SpecifierLines does the same to the lines of the
    // data file before comparing.
    case wk_Specifier: Specifier = CollapseBlanks(L.ValueText(), ' '); break;
    case wk_Line: Line = L.ValueInteger(); break;
    case wk_MatLab_DatasetDesc: in.KeyPrefix = L.ValueText(); break;
    case wk_WantsDialog: WantsDialog = L.ValueFlag(); break;
    case wk_WantsParameterDialog: WantsParamDialog = L.ValueFlag(); break;
    case wk_Command: Values.CommandSet = L.Commands(); break;
    case wk_SingleColDataType: in.SingleColDataType = L.ValueWord(); break;
    case wk_StartLine: in.StartLine = L.ValueInteger(); break;
    case wk_LastLine: in.LastLine = L.ValueInteger(); break;
    case wk_LastLineModus: in.LastLineModus = L.ValueWord(); break;
    case wk_IsInterface: Values.IsInterface = L.ValueFlag(); break;
    case wk_Stream_NumFormat: in.NumFormat = L.ValueWord(); break;
    case wk_Stream_MatrixFormat: in.MatrixFormat = L.ValueWord(); break;
    case wk_Stream_SepAbscissa: in.SepAbscissa = L.ValueFlag(); break;
    case wk_DateSeparator: in.Date.DateSeparator = L.ValueChar(ImportPrefs().DateSeparator); break;
    case wk_TimeSeparator: in.Date.TimeSeparator = L.ValueChar(ImportPrefs().TimeSeparator); break;
    case wk_DateFormat: in.Date.DateFormat = L.ValueWord(); break;
    case wk_StartString_Absc:
    case wk_EndString_Absc:
    case wk_StartString_Data:
    case wk_EndString_Data: in.BlockMarkers[static_cast<size_t>(L.Key() - wk_StartString_Absc)] = L.ValueText(); break;
    case wk_SkipFirstColumn: in.SkipFirstColumn = L.ValueFlag(); break;
    case wk_SkipFirstRow: in.SkipFirstRow = L.ValueFlag(); break;
    case wk_Log_ParamType: in.LogParamType = L.ValueWord(); break;
    case wk_Log_RowNo_Absc: log.RowNo_Absc = L.ValueInteger(); break;
    case wk_Log_RowNo_Start: log.RowNo_Start = L.ValueInteger(); break;
    case wk_Log_RowNo_End: log.RowNo_End = L.ValueInteger(); break;
    case wk_Log_NumRows: log.NumRows = L.ValueInteger(); break;
    case wk_Log_ColNo_Param: log.ColNo_Param = L.ValueInteger(); break;
    case wk_Log_ColNo_Values: log.ColNo_Values = L.ValueInteger(); break;
    case wk_Log_ColNo_Query: log.ColNo_Query = L.ValueInteger(); break;
    case wk_Log_Query: log.Query = L.ValueText(); break;
    case wk_Log_DateTime_Range: log.DateTimeRange = L.ValueRange(); break;
    default: break;
  }
}

void TWekImportCtrlReader::ReadData(std::span<const TWekLineStrings> Lines) {
  // The older level keys are collected over all lines and applied after the loop, so their order
  // relative to the level type key does not matter.
  TWekLegacyLevelKeys legacy;
  bool levelTypeHere = false;
  for (const TWekLineStrings& l : Lines) {
    const int32_t key = l.Key();
    if (!l.IsKeyLine() || !IsDataKey(key) || key == wk_Graph_ShowRms) continue;
    // This is noted before the value is looked at, so even a level type line without a value shuts
    // out the older keys.
    if (key == wk_Data_LevelType) levelTypeHere = true;
    if (!l.HasKeyValue()) {
      Values.SetKeyState(key, StateValue);  // counts as given, keeps its default
      continue;
    }
    try {
      ReadDataKey(l, legacy);
      Values.SetKeyState(key, StateValue);
    } catch (const std::exception& e) {
      FormatError(key, e.what());
    }
  }
  Values.ApplyLegacyLevelKeys(legacy, levelTypeHere, StateValue);
  // The formula may come under two keys but is kept in one field. Moving the state, including an
  // error, leaves a single key to ask about the formula.
  if (KeyState(wk_Data_Formula) != ks_NotGiven) {
    Values.SetKeyState(wk_Proc_Formula, KeyState(wk_Data_Formula));
    Values.SetKeyState(wk_Data_Formula, ks_NotGiven);
  }
}

void TWekImportCtrlReader::ReadDataKey(const TWekLineStrings& L, TWekLegacyLevelKeys& Legacy) {
  const int32_t key = L.Key();
  TWekDataRec& d = Values.Data;
  TWekScalingRec& ds = Values.DataScaling;
  TWekScalingRec& cs = Values.CurveScaling;
  TWekParamObj& p = *Values.Params;
  // The groups match those in CopyKeyValue. A new key needs a case in both functions, or it will
  // be read but never copied by key.
  if (key >= wk_Graph_xAxis_Units && key <= wk_Graph_zAxis_Type) {
    TWekAxisViewRec& a = Axis(Values, key);
    switch ((key - wk_Graph_xAxis_Units) % 4) {
      case 0: a.Units = L.ValueUnits(); break;
      case 1: a.Legend = L.ValueText(); break;
      case 2: a.Range = L.ValueRange(); break;
      default: a.Type = L.ValueAxisType(); break;
    }
    return;
  }
  if (key >= wk_Param_Coord_x1 && key <= wk_Param_Date) {
    p.ParseParamLine(L, key - wk_Param_Coord_x1);
    return;
  }
  switch (key) {
    case wk_Data_Format: d.Format = L.ValueWord(); break;
    case wk_Data_Domain: d.DataKind.Domain = L.ValueWord(); break;
    case wk_Data_IsContPhase: d.IsContPhase = L.ValueFlag(); break;
    case wk_Data_Phase_AngularFormat: d.PhaseAngularFormat = L.ValueWord(); break;
    case wk_Data_LevelType: d.DataKind.DBLevelType = L.ValueWord(); break;
    case wk_Data_LevelRef: d.DataKind.Reference = L.ValueNumber(); break;
    // The value is parsed before the given flag is set. If parsing throws, the flag stays false
    // and the faulty line has no influence on the level type.
    case wk_Data_LevelRefIsRms: Legacy.Rms = L.ValueFlag(), Legacy.RmsGiven = true; break;
    case wk_Data_IsSound: Legacy.Sound = L.ValueFlag(), Legacy.SoundGiven = true; break;
    case wk_Data_IsPower: Legacy.Power = L.ValueFlag(), Legacy.PowerGiven = true; break;
    case wk_Data_IsImpedance: Legacy.Impedance = L.ValueFlag(), Legacy.ImpedanceGiven = true; break;
    case wk_Data_AbscUnit: d.AbscUnit = L.ValueUnits(); break;
    case wk_Data_BaseUnit: d.BaseUnit = L.ValueUnits(); break;
    case wk_Data_Legend:
      d.Legend = L.ValueText();
      // Clearing first removes the list of an earlier legend line. A single item leaves the list
      // empty and is found in Legend alone, while three items give three entries.
      d.Legends.clear();
      if (L.ItemCount() > 1)
        for (int32_t i = 0; i < L.ItemCount(); ++i) d.Legends.emplace_back(L.Item(i));
      break;
    case wk_Data_IsDateAbscissa: d.IsDateAbscissa = L.ValueFlag(); break;
    case wk_Data_xScale: ds.X.Scale = L.ValueNumber(); break;
    case wk_Data_xShift: ds.X.Shift = L.ValueNumber(); break;
    case wk_Data_yScale: ds.Y.Scale = L.ValueNumber(); break;
    case wk_Data_yShift: ds.Y.Shift = L.ValueNumber(); break;
    case wk_Data_vScale: ds.V.Scale = L.ValueNumber(); break;
    case wk_Data_vShift: ds.V.Shift = L.ValueNumber(); break;
    case wk_Data_Phase_t: ds.Phase.Delay = L.ValueNumber(); break;
    case wk_Data_Phase_x: ds.Phase.Distance = L.ValueNumber(); break;
    case wk_Data_Phase_Angle: ds.Phase.Angle = L.ValueNumber(); break;
    case wk_Data_Conjugate: ds.Phase.Conjugate = L.ValueFlag(); break;
    case wk_Proc_Formula:
    case wk_Data_Formula: {
      // The length is tested on a local copy, so an overlong formula leaves the stored one
      // untouched and the key ends with an error state.
      std::string f = L.ValueText();
      if (f.size() > MaxImportFormulaLength) throw Exception("Formula too long");
      ds.Formula = std::move(f);
      break;
    }
    case wk_Scaling_x: cs.X.Scale = L.ValueNumber(); break;
    case wk_Scaling_xShift: cs.X.Shift = L.ValueNumber(); break;
    case wk_Scaling_y: cs.Y.Scale = L.ValueNumber(); break;
    case wk_Scaling_yShift: cs.Y.Shift = L.ValueNumber(); break;
    case wk_Scaling_v: cs.V.Scale = L.ValueNumber(); break;
    case wk_Scaling_vdB: cs.V.dB = L.ValueNumber(); break;
    case wk_Scaling_vShift: cs.V.Shift = L.ValueNumber(); break;
    case wk_Scaling_Phase_t: cs.Phase.Delay = L.ValueNumber(); break;
    case wk_Scaling_Phase_x: cs.Phase.Distance = L.ValueNumber(); break;
    case wk_Scaling_Phase_Angle: cs.Phase.Angle = L.ValueNumber(); break;
    case wk_Scaling_Conjugate: cs.Phase.Conjugate = L.ValueFlag(); break;
    case wk_Scaling_Domain: cs.DataKind.Domain = L.ValueWord(); break;
    case wk_Scaling_LevelType: cs.DataKind.DBLevelType = L.ValueWord(); break;
    case wk_Scaling_LevelRef: cs.DataKind.Reference = L.ValueNumber(); break;
    case wk_Scaling_AbscUnits: cs.AbscUnits = L.ValueUnits(); break;
    case wk_Scaling_BaseUnits: cs.BaseUnits = L.ValueUnits(); break;
    case wk_Param_Coord_Type: p.CoordSystem = L.ValueWord(); break;
    case wk_Param_Coord_Top: p.ParseTop(L); break;
    case wk_Param_Coord_Front: p.ParseFront(L); break;
    case wk_Param_Coord_AngularFormat: p.AngularFormat = L.ValueWord(); break;
    case wk_Param_DrvIsRms: p.DrvIsRms = L.ValueFlag(); break;
    case wk_Param_Identifier: p.ParseIdentifiers(L); break;
    case wk_Graph_Type: Values.Graph.GraphType = L.ValueWord(); break;
    case wk_Graph_New: Values.Graph.NewGraph = L.ValueFlag(); break;
    case wk_Graph_Caption: Values.Graph.Caption = L.ValueText(); break;
    case wk_Graph_Info: Values.Graph.Info = L.ValueText(); break;
    case wk_Graph_Group: Values.Graph.Group = L.ValueText(); break;
    case wk_Graph_BodeType: Values.Graph.BodeType = L.ValueWord(); break;
    case wk_Graph_Param_AsXAxis: Values.Graph.ParamAsXAxis = L.ValueWord(); break;
    case wk_Graph_Param_AsYAxis: Values.Graph.ParamAsYAxis = L.ValueWord(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- checks

void TWekImportCtrlReader::Check() {
  // Expects both read passes to be done. CheckDataKind comes before NormalizeRecords because it
  // settles the complex flag and the reference in the record that is normalised next.
  CheckLinkFilterKeys();
  CheckLinesAndMarkers();
  CheckLogRange();
  CheckDataKind();
  Values.NormalizeRecords();
  CheckGraph();
}

void TWekImportCtrlReader::CheckLinkFilterKeys() {
  // These pointers refer to strings inside KeyTexts and stay valid because the table is not
  // changed during the check.
  const char* ext = KeyTexts[wk_Extension].c_str();
  const char* headerKey = KeyTexts[wk_Specifier].c_str();
  const char* line = KeyTexts[wk_Line].c_str();
  if (CheckLinkFilter) {
    // With both missing, the extension would become "*" below and the settings would be offered
    // for every data file. A desktop text or control file therefore has to name at least one while
    // the filter is checked.
    if (TrimText(Extension).empty() && Specifier.empty()) {
      AddMessageFmt("Please specify one of the following values for Import Control Files: \"%s=\" and/or \"%s=\".",
                    ext, headerKey);
      Values.SetKeyState(wk_Extension, ks_Error);
      Values.SetKeyState(wk_Specifier, ks_Error);
    }
    // A line number only says where the specifier is to be looked for, so it has no meaning
    // without one.
    if (Line > 0 && Specifier.empty()) {
      AddMessageFmt("\"%s=\" specified but \"%s=\" missing", line, headerKey);
      Values.SetKeyState(wk_Line, ks_Error);
    }
    if (Line > 10) {
      AddMessageFmt("Line number too large. \"%s=\" can only refer to the first %d-lines of the data-file", line, 10);
      Values.SetKeyState(wk_Line, ks_Error);
    }
  } else {
    // Without the filter check the number is forced into range silently: 25 becomes 10 and -3
    // becomes 0, where 0 stands for any line.
    Line = std::clamp(Line, 0, 10);
  }
  Extension = NormalizeExtension(Extension);
  // ChooseFor treats "*" as fitting every data file, so an empty extension is turned into it after
  // normalising.
  if (Extension.empty()) Extension = "*";
}

void TWekImportCtrlReader::CheckLinesAndMarkers() {
  TWekInterpreterRec& in = Values.Interpreter;
  // The comparison applies when a last line was set and its mode is 0. Equal numbers are refused
  // too, so start 10 with last 10 is reported, as is 12 with 10.
  if (in.LastLine > 0 && in.LastLineModus == 0 && in.StartLine >= in.LastLine) {
    AddMessageFmt("Setting value \"%s=\" should be smaller than \"%s=\"", KeyTexts[wk_StartLine].c_str(),
                  KeyTexts[wk_LastLine].c_str());
    Values.SetKeyState(wk_StartLine, ks_Error);
    Values.SetKeyState(wk_LastLine, ks_Error);
  }
  // Entries 0 and 1 mark start and end of the abscissa block, 2 and 3 those of the data block. An
  // end marker needs its start marker, but a start marker may stand alone.
  const auto& m = in.BlockMarkers;
  if (!m[1].empty() && m[0].empty()) {
    AddMessageFmt("Missing specification of \"%s=\"", KeyTexts[wk_StartString_Absc].c_str());
    Values.SetKeyState(wk_StartString_Absc, ks_Error);
  }
  if (!m[3].empty() && m[2].empty()) {
    AddMessageFmt("Missing specification of \"%s=\"", KeyTexts[wk_StartString_Data].c_str());
    Values.SetKeyState(wk_StartString_Data, ks_Error);
  }
  // A start marker for the abscissa implies that the abscissa is stored separately, whatever the
  // text said about it. The state is set as well, so the copy by key can take the derived value
  // along.
  if (!m[0].empty()) {
    in.SepAbscissa = true;
    Values.SetKeyState(wk_Stream_SepAbscissa, ks_DataFile);
  }
}

void TWekImportCtrlReader::CheckLogRange() {
  TRange& r = Values.LogFormat.DateTimeRange;
  // A reversed range is put in order instead of being reported: 5..2 becomes 2..5. Other parameter
  // types keep the range as it was entered.
  if (Values.Interpreter.LogParamType == 4 && r.Min > r.Max) std::swap(r.Min, r.Max);
}

void TWekImportCtrlReader::CheckDataKind() {
  TWekDataRec& d = Values.Data;
  // No key sets this flag; it is worked out from the format each time, before the phase check and
  // the normalising.
  d.IsComplex = IsComplexFormat(d.Format);
  if (d.IsContPhase && !IsPolarFormat(d.Format)) {
    AddMessageFmt("Settings indicating \"Continuous Phase\" works only with complex data and Level+Phase and Ampl+Phase");
    Values.SetKeyState(wk_Data_IsContPhase, ks_Error);
  }
  // Both keys are marked because either of them could be the wrong one; the check cannot tell
  // which to blame.
  if (d.IsDateAbscissa && d.DataKind.Domain == dom_Frequency) {
    AddMessageFmt("\"Data_IsDateAbscissa=true\" should have \"Data_Domain=Time\"");
    Values.SetKeyState(wk_Data_IsDateAbscissa, ks_Error);
    Values.SetKeyState(wk_Data_Domain, ks_Error);
  }
  // The negated comparison also catches NaN, which fails every comparison. Zero, negative values
  // and NaN all become the neutral factor 1.
  if (!(d.DataKind.Reference >= 1e-100)) d.DataKind.Reference = 1.0;
}

void TWekImportCtrlReader::CheckGraph() {
  for (TWekAxisViewRec& a : Values.Graph.Axes) {
    // The ends are put in order first, so the validity test and the adaptation of the log scale
    // see a minimum that is not above the maximum.
    if (a.Range.Min > a.Range.Max) std::swap(a.Range.Min, a.Range.Max);
    if (IsValidAxisRange(a.Range)) AdaptLogScaleToRange(a.Range, a.Type);
  }
}

// ---------------------------------------------------------------- queries and copies

std::string TWekImportCtrlReader::FileName() const {
  // A desktop text has no path of its own, so its name comes from the text, where the path may be
  // written with backslashes. Kinds other than desktop, local and global have no name.
  switch (Kind) {
    case icf_Desktop: return ExtractFileName(BackslashesToSlashes(IcfFilename));
    case icf_Local:
    case icf_Global: return ExtractFileName(Path);
    default: return std::string();
  }
}

bool TWekImportCtrlReader::MatchesDataFile(const TStringVector& HeadLines) const {
  return !SpecifierLines(HeadLines).empty();
}

std::vector<size_t> TWekImportCtrlReader::SpecifierLines(const TStringVector& HeadLines) const {
  std::vector<size_t> out;
  // Without a specifier no line matches, so such a reader never wins by content and is left to the
  // extension pass of ChooseFor.
  if (Specifier.empty()) return out;
  for (size_t i = 0; i < HeadLines.size(); ++i)
    if ((Line <= 0 || i + 1 == static_cast<size_t>(Line)) && EqualText(CollapseBlanks(HeadLines[i], ' '), Specifier))
      out.push_back(i);
  return out;
}

void TWekImportCtrlReader::CopyFileInfo(TWekFileInfoObj& Info) const {
  // The kind serves as the slot index, so a kind without a slot is ignored and leaves Info
  // unchanged.
  if (Kind < 0 || Kind >= static_cast<int32_t>(Info.Slots.size())) return;
  TWekFileInfoSlot& s = Info.Slots[static_cast<size_t>(Kind)];
  s.SourceDesc = SourceDesc;
  s.Author = Author;
  s.Version = Version;
  s.Comment1 = Comment1;
  s.Comment2 = Comment2;
  s.IcfFileName = FileName();
  s.SourceKind = Kind;
}

void TWekImportCtrlReader::CopyKeys(TWekCtrlBase& Dst, bool All, int32_t First, int32_t Last) const {
  // Both ends are included. With All the test is skipped, and default values overwrite those in
  // Dst as well.
  for (int32_t k = First; k <= Last; ++k)
    if (All || IsKeyFromHere(k)) CopyKeyValue(k, Values, Dst);
}

void TWekImportCtrlReader::CopyGeneral(TWekCtrlBase& Dst, bool All) const {
  // The start line, last line and log keys are left out on purpose of this list; CopyLineSettings
  // and the log methods handle them, so a caller can take them separately.
  static constexpr int32_t kKeys[] = {wk_MatLab_DatasetDesc, wk_Command, wk_SingleColDataType,
                                      wk_IsInterface, wk_Stream_NumFormat, wk_Stream_MatrixFormat,
                                      wk_Stream_SepAbscissa, wk_DateSeparator, wk_TimeSeparator,
                                      wk_DateFormat, wk_StartString_Absc, wk_EndString_Absc,
                                      wk_StartString_Data, wk_EndString_Data, wk_SkipFirstColumn,
                                      wk_SkipFirstRow};
  for (int32_t k : kKeys)
    if (All || IsKeyFromHere(k)) CopyKeyValue(k, Values, Dst);
}

void TWekImportCtrlReader::CopyLineSettings(TWekCtrlBase& Dst) const {
  // These are copied without asking for their state, since start, last line and mode make sense
  // only together. Defaults therefore replace whatever Dst held.
  for (int32_t k : {wk_StartLine, wk_LastLine, wk_LastLineModus, wk_Log_ParamType}) CopyKeyValue(k, Values, Dst);
}

void TWekImportCtrlReader::CopyLogSettings(TWekCtrlBase& Dst) const { Dst.LogFormat = Values.LogFormat; }

void TWekImportCtrlReader::CopyLogKeys(TWekCtrlBase& Dst) const {
  // The range starts at the parameter type, which is stored in the interpreter record and not in
  // the log record, so CopyLogSettings does not bring it along.
  CopyKeys(Dst, false, wk_Log_ParamType, wk_Log_DateTime_Range);
}

void TWekImportCtrlReader::CopyData(TWekCtrlBase& Dst, bool All) const {
  // Taking the whole record also brings the fields derived by the checks. The copy by key below
  // leaves all settings this source did not give as they are in Dst.
  if (All) {
    Dst.Data = Values.Data;
    return;
  }
  CopyKeys(Dst, false, wk_Data_Format, wk_Data_IsDateAbscissa);
}

void TWekImportCtrlReader::CopyDataScaling(TWekCtrlBase& Dst, bool All) const {
  if (All) {
    Dst.DataScaling = Values.DataScaling;
    return;
  }
  // The copy by key runs over a span of key numbers, so the keys of a group have to stay together
  // in the keyword table.
  CopyKeys(Dst, false, wk_Data_xScale, wk_Data_Formula);
}

void TWekImportCtrlReader::CopyCurveScaling(TWekCtrlBase& Dst, bool All) const {
  if (All) {
    Dst.CurveScaling = Values.CurveScaling;
    return;
  }
  CopyKeys(Dst, false, wk_Scaling_x, wk_Scaling_BaseUnits);
}

void TWekImportCtrlReader::CopyParams(TWekCtrlBase& Dst, bool All) const {
  if (All) {
    // The contents are copied into the parameter object Dst already owns, so reader and target
    // stay independent of each other.
    Dst.Params->Assign(*Values.Params);
    return;
  }
  CopyKeys(Dst, false, wk_Param_Coord_x1, wk_Param_Identifier);
}

void TWekImportCtrlReader::CopyGraph(TWekCtrlBase& Dst, bool All) const {
  if (All) {
    Dst.Graph = Values.Graph;
    return;
  }
  CopyKeys(Dst, false, wk_Graph_Type, wk_Graph_Param_AsYAxis);
}

// ---------------------------------------------------------------- collection

void ReadCtrlText(TWekImportCtrlReader& Reader, std::string_view Text) {
  // The lines are tokenised once and serve both passes, each of which picks out its own keys.
  // Check comes last because it compares settings with each other and needs the final values.
  const std::vector<TWekLineStrings> lines =
      TokeniseCtrlLines(SplitAndNumberLines(Text), ImportPrefDateSettings(), Reader.KeyTexts);
  Reader.ReadGeneral(lines);
  Reader.ReadData(lines);
  Reader.Check();
}

std::unique_ptr<TWekImportCtrlFiles> TWekImportCtrlFiles::Create(const std::string& GlobalFolder,
                                                                 const std::string& LocalFolder) {
  auto files = std::make_unique<TWekImportCtrlFiles>();
  // An empty folder name means there is none to read. Global readers enter the list before local
  // ones, and ChooseFor meets them in that order.
  if (!GlobalFolder.empty()) files->ReadFolder(GlobalFolder, icf_Global);
  if (!LocalFolder.empty()) files->ReadFolder(LocalFolder, icf_Local);
  return files;
}

std::unique_ptr<TWekImportCtrlFiles> TWekImportCtrlFiles::CreateDesktop(const std::string& Text) {
  auto files = std::make_unique<TWekImportCtrlFiles>();
  auto reader = std::make_unique<TWekImportCtrlReader>(icf_Desktop, -1, std::string(), ks_CtrlFile);
  // The reference is taken before the pointer is moved into the list. The reader itself stays
  // where it is on the heap, so the reference remains valid.
  TWekImportCtrlReader& r = *reader;
  files->Readers.push_back(std::move(reader));
  ReadCtrlText(r, Text);
  r.TakeMessages(files->Messages);
  return files;
}

void TWekImportCtrlFiles::ReadFolder(const std::string& Folder, int32_t Kind) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A missing folder is not an error: it adds neither readers nor a message.
  if (!fs::is_directory(Folder, ec)) return;
  std::vector<fs::path> names;
  // The loop uses the error code forms, so a folder that fails part way ends the listing without
  // an exception, and the names found so far are still read.
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (!EqualText(ExtractFileExtNoDot(name), "keli")) continue;
    // A separate error code keeps trouble with one entry from ending the whole loop, whose
    // condition tests ec.
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    names.push_back(p);
  }
  // The order of a directory listing is unspecified, so sorting makes the order of readers and
  // messages the same on each run.
  std::sort(names.begin(), names.end());
  for (const fs::path& p : names) {
    std::error_code e3;
    const auto time = fs::last_write_time(p, e3);
    // An unreadable time becomes -1, as for readers without a file. The count is in ticks of the
    // file clock, whose epoch the standard leaves open, so it suits comparison but not display as
    // a date.
    const int64_t stamp = e3 ? -1 : static_cast<int64_t>(time.time_since_epoch().count());
    auto reader = std::make_unique<TWekImportCtrlReader>(Kind, stamp, p.string(), ks_CtrlFile);
    TWekImportCtrlReader& r = *reader;
    // The reader joins the list before it is read, so a file that fails is still represented,
    // marked as failed, and ChooseFor passes over it.
    Readers.push_back(std::move(reader));
    // The exception is caught for each file, so one unreadable file costs a message and the others
    // are still read.
    try {
      ReadCtrlText(r, LoadCtrlFile(p));
      r.TakeMessages(Messages);
    } catch (const std::exception& e) {
      r.ReadFailed = true;
      Messages.push_back(Printf("%s: %s", r.FileName().c_str(), e.what()));
    }
  }
}

const TWekImportCtrlReader* TWekImportCtrlFiles::DesktopReader() const {
  // Looking at the first reader is enough, as CreateDesktop puts its single reader there.
  return (!Readers.empty() && Readers.front()->Kind == icf_Desktop) ? Readers.front().get() : nullptr;
}

bool TWekImportCtrlFiles::IsUsable() const {
  // Having no readers counts as usable; otherwise one reader without key errors is enough.
  if (Readers.empty()) return true;
  return std::any_of(Readers.begin(), Readers.end(), [](const auto& r) { return !r->HasErrors(); });
}

const TWekImportCtrlReader* TWekImportCtrlFiles::ChooseFor(const std::string& DataFileName,
                                                           const std::string& HeadText) const {
  if (Readers.empty()) return nullptr;
  const std::string ext = ExtractFileExtNoDot(DataFileName);
  std::vector<const TWekImportCtrlReader*> candidates;
  // Narrows the readers down by extension before any content is compared. An empty data file name,
  // as for data without a file, lets every extension through.
  for (const auto& r : Readers)
    if (!r->ReadFailed && (r->Extension == "*" || DataFileName.empty() || EqualText(r->Extension, ext))) candidates.push_back(r.get());

  // Runs through the candidates in list order. A later match replaces an earlier one if its kind
  // is lower; an equal or higher kind throws. Kinds 2 then 1 give the second reader, while 1 then
  // 1 is ambiguous and the message names both files.
  const auto pick = [&candidates](auto&& Matches, const char* Fmt) {
    const TWekImportCtrlReader* chosen = nullptr;
    for (const TWekImportCtrlReader* c : candidates) {
      if (!Matches(*c)) continue;
      if (chosen && c->Kind >= chosen->Kind) throw Exception(Printf(Fmt, c->FileName().c_str(), chosen->FileName().c_str()));
      chosen = c;
    }
    return chosen;
  };
  const TStringVector head = SplitTextLines(HeadText);
  const TWekImportCtrlReader* chosen = nullptr;
  // Content is tried first because a specifier found in the data says more than its extension.
  // Without head lines there is nothing to compare and the pass is skipped.
  if (!head.empty())
    chosen = pick([&head](const TWekImportCtrlReader& r) { return r.MatchesDataFile(head); },
                  "Non-unique IC_Specifier in Import Control Files:\r\n  %s\r\n  %s");
  // The second pass takes only readers without a specifier, so one whose specifier was not found
  // is not chosen by its extension after all. If nothing fits here either, the result is null.
  if (!chosen)
    chosen = pick([](const TWekImportCtrlReader& r) { return !r.Extension.empty() && r.Specifier.empty(); },
                  "Non-unique IC_Extension in Import Control Files:\r\n  %s\r\n  %s");
  return chosen;
}

}  // namespace kelo
