/*
 * Turns key=value text into curve parameter records and back. A read loads a TWekTextFile, splits
 * it into data sets, evaluates their formulas through InitParams and hands plain pointers to
 * ReadCurveParamsOf or ReadCurveParamColumnOf, which take curves in data set order and records in
 * span order. Both go through GetParamRecord, which builds on the values a record already holds.
 * Writing gathers the records in a TWekParamObj, which shortens constant columns before they
 * become text. The ini readers work separately: LoadOld checks the count and collects raw entries,
 * which OldCoordinates and OldValues convert.
 */
#include "transfer/core/param_file.h"

#include <cstdio>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/vocabulary.h"
#include "transfer/core/data_set.h"
#include "transfer/core/params.h"
#include "transfer/core/text_file.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

namespace {

// The fixed text of about 110 characters and two 64-bit numbers of at most 20 characters each fit
// into the 200 bytes; snprintf would cut off a longer message.
[[noreturn]] void RaiseCountError(int64_t InFile, int64_t Count) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "Please check parameter-file, because number of parameters (%lld) in the file \r\n"
                "does not fit to number of curves (%lld).",
                static_cast<long long>(InFile), static_cast<long long>(Count));
  throw Exception(buf);
}

std::string KeyLine(const char* Key, const std::string& Value) { return std::string(Key) + "=" + QuoteValueText(Value, 0); }

// The settings and parameters of every block of a text, values not read; formulas evaluated.
template <class Load>
std::vector<std::unique_ptr<TWekDataSetText>> ParamDataSets(TWekTextFile& File, Load&& LoadIt) {
  LoadIt(File);
  auto sets = ReadTextDataSets(File, false);
  for (auto& ds : sets) ds->InitParams();
  return sets;
}

// The pointers do not own the data sets, so Sets has to stay alive for as long as the result is
// used.
std::vector<TWekDataSetBase*> Refs(const std::vector<std::unique_ptr<TWekDataSetText>>& Sets) {
  std::vector<TWekDataSetBase*> out;
  for (const auto& s : Sets) out.push_back(s.get());
  return out;
}

// ---- older ini layout

struct TOldParamFile {
  int32_t NumParam = 0;
  int32_t CoordSystem = cs_Cartesian;
  bool DrvIsRms = false;
  // Raw entry texts in file order, one per curve. Their number is checked and their numbers are
  // converted only when a column is stored.
  std::vector<std::string> Coordinates, Driving, Parameter;
};

// Ignores the keys, so an entry belongs to a curve by its position alone. Sections that repeat the
// name are joined: two of them with 2 and 3 entries give 5.
std::vector<std::string> SectionEntries(const std::vector<TIniFile::TSectionPairs>& Sections, const char* Name) {
  std::vector<std::string> out;
  for (const auto& s : Sections)
    if (EqualText(s.Name, Name))
      for (const auto& kv : s.Pairs) out.push_back(kv.second);
  return out;
}

TOldParamFile LoadOld(const std::string& FileName, int64_t Count) {
  // A fifo or device reads as an empty ini file: say so rather than that the curve count is wrong.
  if (IniNotRegular(FileName)) throw Exception("Cannot open file \"" + FileName + "\". Not a regular file");
  std::vector<TIniFile::TSectionPairs> sections;
  TIniFile(FileName).ReadAllSections(sections);
  TOldParamFile f;
  // These stand in for a missing Control section: a NumParam of 0 fits only an empty span, and the
  // flag stays false.
  std::string numText = "0", coord, rms = "0";
  for (const auto& s : sections)
    if (EqualText(s.Name, "Control")) {
      // The value found so far is passed as the default, so a second Control section overrides
      // just the keys it has.
      numText = s.Value("NumParam", numText);
      coord = s.Value("CoordSystem", coord);
      rms = s.Value("DrvIsRms", rms);
    }
  TIntegerVector n;
  try {
    if (ParseIntList(TrimText(numText), 1, n) == 1) f.NumParam = n[0];
  } catch (const EConvertError&) {
    // A NumParam that is not a number counts as 0, so for a non-empty span the user sees the count
    // error instead of a conversion error.
    f.NumParam = 0;
  }
  if (f.NumParam != Count) RaiseCountError(f.NumParam, Count);
  f.CoordSystem = cs_Cartesian;
  // An unknown name matches none of the texts and leaves Cartesian in place. The loop relies on
  // the constants from cs_Cartesian to cs_Cylindrical being consecutive.
  for (int32_t cs = cs_Cartesian; cs <= cs_Cylindrical; ++cs)
    if (EqualText(TrimText(coord), CoordSystemText(cs))) f.CoordSystem = cs;
  {
    const std::string r = TrimText(rms);
    TIntegerVector b;
    try {
      // Exactly one integer other than 0 sets the flag: "1" gives true, while "0" or a word gives
      // false.
      f.DrvIsRms = ParseIntList(r, 1, b) == 1 && b[0] != 0;
    } catch (const EConvertError&) {
      f.DrvIsRms = false;
    }
  }
  f.Coordinates = SectionEntries(sections, "Coordinates");
  f.Driving = SectionEntries(sections, "Driving");
  f.Parameter = SectionEntries(sections, "Parameter");
  return f;
}

void CheckEntries(const std::vector<std::string>& List, int64_t Count) {
  if (static_cast<int64_t>(List.size()) != Count) RaiseCountError(static_cast<int64_t>(List.size()), Count);
}

// Accepts exactly one number, so a blank entry stops the read instead of silently becoming 0.
double StrictNumber(const std::string& Text) {
  TZahlVector v;
  if (ParseFloatList(TrimText(Text), 2, v) != 1) throw EConvertError("\"" + Text + "\" is not a valid floating point value");
  return v[0];
}

// The entry count is checked before the first record is touched. An OnlyColumn of -1 stores all
// three coordinates, 0 to 2 just one: with 1 and an entry of 4, 5 and 6, only ParamValues[1]
// changes, to 5.
void OldCoordinates(const TOldParamFile& f, std::span<TCurveExtParamRec> Params, int32_t OnlyColumn) {
  CheckEntries(f.Coordinates, static_cast<int64_t>(Params.size()));
  // Coordinates an entry leaves out keep the values of the entry before.
  T3Vector v;
  for (size_t i = 0; i < Params.size(); ++i) {
    ParseVector3(f.Coordinates[i], v);
    const double xyz[3] = {v.X, v.Y, v.Z};
    for (size_t k = 0; k < 3; ++k)
      if (OnlyColumn < 0 || OnlyColumn == static_cast<int32_t>(k)) Params[i].ParamValues[k] = xyz[k];
  }
}

void OldValues(const std::vector<std::string>& List, std::span<TCurveExtParamRec> Params, size_t Column) {
  CheckEntries(List, static_cast<int64_t>(Params.size()));
  for (size_t i = 0; i < Params.size(); ++i) Params[i].ParamValues[Column] = StrictNumber(List[i]);
}

}  // namespace

// The counter taken runs on across the data sets: after a set with 2 curves, curve 0 of the next
// set fills Params[2]. Having more curves than records is an error, raised at the first curve too
// many; having fewer is accepted as long as there is at least one.
void ReadCurveParamsOf(const std::vector<TWekDataSetBase*>& Sets, const std::string& Name,
                       std::span<TCurveExtParamRec> Params, int32_t& CoordSystem) {
  const int64_t count = static_cast<int64_t>(Params.size());
  int64_t taken = 0;
  for (TWekDataSetBase* ds : Sets) {
    const int32_t n = ds->ParamCount();
    for (int32_t j = 0; j < n; ++j) {
      if (taken >= count) RaiseCountError(n, count);
      TCurveExtParamRec& dest = Params[static_cast<size_t>(taken)];
      const TDateTime date = dest.Date;  // parameter files carry no date
      GetParamRecord(*ds, j, dest);
      dest.Date = date;
      ++taken;
    }
  }
  if (taken == 0) throw Exception("No parameters found in file \"" + Name + "\"");
  // Taken after the records are filled, so it follows the first curve's keys, or what that record
  // held before if no key gave a system.
  if (count > 0) CoordSystem = Params[0].CoordSystem;
}

void ReadCurveParamColumnOf(const std::vector<TWekDataSetBase*>& Sets, std::span<TCurveExtParamRec> Params,
                            int32_t Column) {
  if (Column < 0 || Column >= ParamColumnCount) throw Exception("Parameter column out of range");
  const int64_t count = static_cast<int64_t>(Params.size());
  const size_t c = static_cast<size_t>(Column);
  int64_t taken = 0;
  for (TWekDataSetBase* ds : Sets) {
    const int32_t n = ds->ParamCount();
    if (n > 0) {
      for (int32_t j = 0; j < n; ++j) {
        if (taken >= count) RaiseCountError(n, count);
        TCurveExtParamRec& dest = Params[static_cast<size_t>(taken)];
        // GetParamRecord may replace any field, so it works on a copy and only the wanted column
        // is carried over. Starting from dest keeps the old value when the curve gives none.
        TCurveExtParamRec rec = dest;
        GetParamRecord(*ds, j, rec);
        dest.ParamValues[c] = rec.ParamValues[c];
        if (Column == 3) dest.DrvIsRms = rec.DrvIsRms;
        ++taken;
      }
    } else if (ds->Settings->IsSingleColModeGiven()) {
      // A one-column number file: one value per curve. A parameters-only read kept its lines.
      auto* text = dynamic_cast<TWekDataSetText*>(ds);
      // Only a text data set without points is parsed here; one that already has its points is
      // used as it is, and other kinds of data set give a null pointer.
      if (text && text->PointCount == 0 && !text->LineObjects.empty()) {
        text->ReadTextData();
        text->Finish();
        text->Convert();
      }
      const int32_t points = ds->PointCount;
      // Checked before the first value is stored, so a file with too many numbers changes no
      // record in this loop.
      if (count < points) RaiseCountError(points, count);
      for (int32_t p = 0; p < points; ++p) Params[static_cast<size_t>(p)].ParamValues[c] = ds->CurveValue(p, 0).Re;
      // The first one-column data set ends the read; later sets are not looked at.
      return;
    }
  }
}

// One list per column is built from all records, then Compact shortens those that do not vary.
// Three curves with x1 of 1, 2, 3 and a driving value of 5 throughout give "1,2,3" for x1 and a
// single "5" for the driving value.
std::string CurveParamFileText(std::span<const TCurveExtParamRec> Params) {
  if (Params.empty()) return std::string();
  TWekParamObj p;
  p.AssignFromRecord(Params[0]);
  for (size_t i = 1; i < Params.size(); ++i) p.AppendRecordValues(Params[i]);
  p.Compact();
  static const char* const kKeys[5] = {"Param_Coord_x1", "Param_Coord_x2", "Param_Coord_x3", "Param_Drv",
                                       "Param_Param"};
  std::vector<std::string> lines = {KeyLine("SourceDesc", "KELO_Data_Text"), KeyLine("Version", "2.1.0"), " "};
  // The index is both the place in kKeys and the column, so the keys must stay in the order x1,
  // x2, x3, driving value, parameter.
  for (int32_t i = 0; i < 5; ++i) lines.push_back(KeyLine(kKeys[i], p.ValuesText(i)));
  // The coordinate system, the directions and the rms flag come from Params[0]; appending the
  // other records took over their values only.
  lines.push_back(KeyLine("Param_Coord_Type", CoordSystemText(p.CoordSystem)));
  lines.push_back(KeyLine("Param_Coord_Top", p.TopText()));
  lines.push_back(KeyLine("Param_Coord_Front", p.FrontText()));
  lines.push_back(KeyLine("Param_Coord_AngularFormat", "degree"));
  lines.push_back(KeyLine("Param_DrvIsRms", BoolText(p.DrvIsRms, true)));
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

void WriteCurveParamFile(const std::string& FileName, std::span<const TCurveExtParamRec> Params) {
  // Returning here keeps an existing file from being replaced by an empty one.
  if (Params.empty()) return;
  SaveFileSafely(FileName, CurveParamFileText(Params));
}

void ReadCurveParamFile(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem) {
  // Declared before the data sets, so it is destroyed after them.
  TWekTextFile file(nullptr, true);
  auto sets = ParamDataSets(file, [&](TWekTextFile& f) { f.LoadFromFile(FileName); });
  ReadCurveParamsOf(Refs(sets), FileName, Params, CoordSystem);
}

void ReadCurveParamText(std::string_view Text, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem) {
  TWekTextFile file(nullptr, true);
  auto sets = ParamDataSets(file, [&](TWekTextFile& f) { f.LoadFromText(Text); });
  ReadCurveParamsOf(Refs(sets), "(From clipboard)", Params, CoordSystem);
}

void ReadCurveParamColumn(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t Column) {
  TWekTextFile file(nullptr, true);
  auto sets = ParamDataSets(file, [&](TWekTextFile& f) { f.LoadFromFile(FileName); });
  ReadCurveParamColumnOf(Refs(sets), Params, Column);
}

void ReadCurveParamColumnText(std::string_view Text, std::span<TCurveExtParamRec> Params, int32_t Column) {
  TWekTextFile file(nullptr, true);
  auto sets = ParamDataSets(file, [&](TWekTextFile& f) { f.LoadFromText(Text); });
  ReadCurveParamColumnOf(Refs(sets), Params, Column);
}

void ReadOldCurveParamFile(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem) {
  // A wrong NumParam throws here, before anything is changed. A section of the wrong size is
  // noticed only in the steps below, when CoordSystem and the flags are already set.
  const TOldParamFile f = LoadOld(FileName, static_cast<int64_t>(Params.size()));
  CoordSystem = f.CoordSystem;
  for (TCurveExtParamRec& r : Params) r.DrvIsRms = f.DrvIsRms;
  OldCoordinates(f, Params, -1);
  OldValues(f.Driving, Params, 3);
  OldValues(f.Parameter, Params, 4);
}

void ReadOldCurveParamColumn(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t Column) {
  if (Column < 0 || Column >= ParamColumnCount) throw Exception("Parameter column out of range");
  const TOldParamFile f = LoadOld(FileName, static_cast<int64_t>(Params.size()));
  // The range check leaves only 4 for the last branch. Just the section that is read has its size
  // checked, so a wrong Parameter section does not stop a read of the driving column.
  if (Column <= 2) {
    OldCoordinates(f, Params, Column);
  } else if (Column == 3) {
    for (TCurveExtParamRec& r : Params) r.DrvIsRms = f.DrvIsRms;
    OldValues(f.Driving, Params, 3);
  } else {
    OldValues(f.Parameter, Params, 4);
  }
}

bool IsOldCurveParamFile(const std::string& FileName) { return HasFileExt(FileName, "kelp"); }

// Only the active parameter is converted here. Its scaling is applied first, in the unit that
// FillCurveParams reports in angular, and the scaled angle is then turned into degrees. With an
// index outside 0 to 4 no value is converted and the index is returned unchanged.
int32_t GetParamRecord(const TWekDataSetBase& DataSet, int32_t Curve, TCurveExtParamRec& Rec) {
  int32_t angular = au_Degrees;
  DataSet.Settings->FillCurveParams(Curve, Rec, angular);
  const int32_t index = Rec.YParamIndex;
  if (index >= 0 && index < ParamColumnCount) {
    double& v = Rec.ParamValues[static_cast<size_t>(index)];
    v = DataSet.Settings->DataScaling.Y.Apply(v);
    if (Rec.CoordSystem == cs_Spherical && IsCurveParamAngle(index, cs_Spherical)) v = AngleToDegrees(angular, v);
  }
  return index;
}

}  // namespace kelo
