#include "transfer/graphs/contour_targets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "graph/base/qgraph_base.h"
#include "graph/range/axis_records.h"
#include "transfer/core/data_set.h"
#include "transfer/core/keywords.h"

namespace kelo {

void ClearContourData(TQGraph_Base& Graph) {
  if (auto* c = dynamic_cast<IContourImportGraph*>(&Graph); c && Graph.IsContour()) c->ClearContour();
}

int32_t CheckOrdinates(const std::vector<TWekDataSetBase*>& DataSets, bool Balloon, int32_t& Points) {
  CheckCommonAbscissa(DataSets, Points);
  int32_t m = 0;
  for (TWekDataSetBase* d : DataSets) m += d->NumberOfCurves();
  if (m < 2)
    throw Exception(Balloon ? "There are not enough ordinates for displaying a balloon plot"
                            : "There are not enough ordinates for displaying a contour plot");
  return m;
}

void SetListTexts(const std::vector<TWekDataSetBase*>& DataSets, TCurveDataListBase& List) {
  const TWekCtrlImport& f = *DataSets.front()->Settings;
  const TWekCtrlImport& g = *DataSets.back()->Settings;
  const std::string from = ImportedFromLine(f), z = f.Graph.Axes[2].Legend, info = FileInfoText(*f.FileInfo);
  std::string history, text;
  if (f.SourceKind != sk_File) {
    history = from + "\r\n" + z;
    text = from + "\r\n" + z + "\r\n\r\n" + info;
  } else if (TWekCtrlBase::SourceDiffers(&f, &g)) {
    history = from + "\r\n" + z + "\r\n" + ShortenPath(f.FileName) + " ... " + ShortenPath(g.FileName);
    text = from + "\r\n" + f.SourceName() + " ... " + g.SourceName() + "\r\nFolder = " + f.SourcePath() +
           "\r\nFile stamps = " + DateText(f.FileInfo->Date) + " ... " + DateText(g.FileInfo->Date) + "\r\n\r\n" +
           info;
  } else {
    history = from + "\r\n" + z + "\r\n" + ShortenPath(f.FileName);
    text = from + "\r\n" + f.SourceName() + "\r\nFolder = " + f.SourcePath() + "\r\nFile stamps = " +
           DateText(f.FileInfo->Date) + "\r\n\r\n" + info;
  }
  List.AddHistory(std::string(1, '\0') + history);  // replaces
  if (!f.Report.empty()) List.AddHistory(f.Report);
  List.AddHistory(f.ScalingReport());
  List.OriginInfo = text;
}

namespace {

// Steps through the curves of all data sets as grid rows and fills one row each.
void FillRows(const std::vector<TWekDataSetBase*>& DataSets, TCurveDataListBase& List, int32_t Status,
              const TCurveScalingRec& Scaling) {
  size_t set = 0;
  int32_t index = 0;
  TMemoryLimitPacer memory;
  for (int32_t j = 0; j < List.GetCount(); ++j) {
    while (index >= DataSets[set]->NumberOfCurves()) {
      ++set;
      index = 0;
    }
    TWekDataSetBase& ds = *DataSets[set];
    const TWekCtrlImport& s = *ds.Settings;
    TCurveDataGraph& c = *List.GetCurve(j);
    c.Init(-1, -1);
    for (int32_t k = 0; k < ds.PointCount; ++k) c.AddComplexPoint(ds.CurveValue(k, index), ds.AbscissaAt(k));
    TCurveExtParamRec params;
    InitCurveParamRec(params);
    int32_t angular = 0;
    s.FillCurveParams(index, params, angular);
    c.ExtParams = params;
    c.UpdateParamValue();
    c.LinkName = ds.CurveIdentifierText(index);
    c.Status = Status;
    c.XUnit = s.CurveScaling.AbscUnits;
    c.YUnit = s.CurveScaling.BaseUnits;
    c.SetSource(s.SourceName(), j);
    c.SetLegendDefault(ds.LegendOfCurve(index));
    c.Scaling = Scaling;
    memory.CurveFilled(ds.PointCount);
    ++index;
  }
}

// The list's scaling with the settings' active parts.
TCurveScalingRec ListScaling(const TCurveDataListBase& List, const TWekCtrlImport& S) {
  TCurveScalingRec sc;
  List.GetScaling(sc);
  S.CopyCurveScaling(sc);
  return sc;
}

std::string FirstLinkText(const std::vector<TWekDataSetBase*>& DataSets) {
  return DataSets.front()->CurveIdentifierText(0);
}

// Rows still in import order: equal values need not be neighbours, so they are compared sorted.
bool ParamsDistinct(const TCurveDataListBase& List) {
  std::vector<double> v;
  for (int32_t i = 0; i < List.GetCount(); ++i) v.push_back(List.GetCurve(i)->GetParamValue());
  std::sort(v.begin(), v.end());
  for (size_t i = 1; i < v.size(); ++i)
    if (SameValueRel(1e-12, v[i - 1], v[i])) return false;
  return true;
}

// Whether a sign stands before the number at B of a name: after a blank, "_" or a letter, or
// first ("H-30", "hor -30", "-30"; not the "-" of a date or a range).
bool SignCounts(const std::string& Name, size_t B) {
  return B > 0 && (Name[B - 1] == '-' || Name[B - 1] == '+') &&
         (B == 1 || Name[B - 2] == ' ' || Name[B - 2] == '_' || std::isalpha(static_cast<unsigned char>(Name[B - 2])));
}

// Where a name ends in the words for the axis ("ON AXIS", "Spk_On-Axis", "onaxis"): their length.
size_t OnAxisEnding(std::string_view Name) {
  for (std::string_view w : {"on axis", "on-axis", "on_axis", "onaxis"}) {
    if (Name.size() < w.size() || !EqualText(Name.substr(Name.size() - w.size()), w)) continue;
    if (Name.size() == w.size() || !std::isalnum(static_cast<unsigned char>(Name[Name.size() - w.size() - 1])))
      return w.size();
  }
  return 0;
}

// The number a file name ends in ("Woofer_H -180.txt", "Woofer_H10.txt", "mic 7.5.txt"), also
// before the unit of an angle ("Spk_-30deg.frd", "Spk 30 °.txt"), with its sign; a name ending
// in "On Axis" gives 0. Stem receives the name before the number, in lower case and without the
// separators that end it ("hor 10.frd" and "Hor_20.frd": "hor").
bool NumberEndingName(const std::string& Path, double& Value, std::string* Stem = nullptr) {
  std::string name = ExtractFileNameNoExt(Path);
  for (std::string_view unit : {"degrees", "degree", "deg", "\xC2\xB0", "\xB0"}) {
    if (name.size() <= unit.size() || !EqualText(std::string_view(name).substr(name.size() - unit.size()), unit))
      continue;
    name.resize(name.size() - unit.size());
    while (!name.empty() && (name.back() == ' ' || name.back() == '_')) name.pop_back();
    break;
  }
  size_t b = name.size();
  if (const size_t axis = OnAxisEnding(name)) {
    Value = 0.0;
    b -= axis;
  } else {
    while (b > 0 && (std::isdigit(static_cast<unsigned char>(name[b - 1])) || name[b - 1] == '.')) --b;
    while (b < name.size() && name[b] == '.') ++b;  // "Take 3.": the point ends the name
    size_t e = name.size();
    while (e > b && name[e - 1] == '.') --e;
    if (b == e) return false;
    if (SignCounts(name, b)) --b;
    const char* first = name.data() + b;
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, name.data() + e, Value);
    if (r.ec != std::errc() || r.ptr != name.data() + e || !std::isfinite(Value)) return false;
  }
  if (Stem) {
    while (b > 0 && (name[b - 1] == ' ' || name[b - 1] == '_' || name[b - 1] == '-')) --b;
    Stem->assign(name, 0, b);
    for (char& c : *Stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

// The numbers in a file's name, in order, with their signs ("Spk_H30_V-10": 30, -10).
std::vector<double> NumbersInName(const std::string& Path) {
  const std::string name = ExtractFileNameNoExt(Path);
  std::vector<double> out;
  const auto digit = [&name](size_t i) { return i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); };
  for (size_t i = 0; i < name.size();) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    size_t b = i, e = i;
    while (digit(e)) ++e;
    if (e + 1 < name.size() && name[e] == '.' && digit(e + 1))
      for (++e; digit(e);) ++e;
    if (SignCounts(name, b)) --b;
    const char* first = name.data() + b + (name[b] == '+' ? 1 : 0);
    double v = 0.0;
    if (std::from_chars(first, name.data() + e, v).ec == std::errc() && std::isfinite(v)) out.push_back(v);
    i = e;
  }
  return out;
}

// Files of one curve each whose y parameter no settings give: their names may give it.
bool IsSeriesOfFiles(const std::vector<TWekDataSetBase*>& DataSets) {
  if (DataSets.size() < 2) return false;
  return std::all_of(DataSets.begin(), DataSets.end(), [](const TWekDataSetBase* D) {
    const TWekCtrlImport& s = *D->Settings;
    const int32_t axis = s.Graph.ParamAsYAxis;
    return s.SourceKind == sk_File && D->NumberOfCurves() == 1 && axis >= 0 && axis < CurveParamDateIndex &&
           !s.IsParamKeyGiven(axis);
  });
}

bool AllDistinct(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  for (size_t i = 1; i < Values.size(); ++i)
    if (SameValueRel(1e-12, Values[i - 1], Values[i])) return false;
  return true;
}

// Curves of a series of files, one curve each, take the numbers their names end in as their y
// parameter where those are distinct (the angle of "..._H -180.txt" .. "..._H 170.txt"), else
// the one number that differs from name to name where all other numbers stay the same
// ("Spk_H30_V0.txt", "Spk_H40_V0.txt").
bool ParamsFromFileNames(const std::vector<TWekDataSetBase*>& DataSets, TCurveDataListBase& List) {
  if (!IsSeriesOfFiles(DataSets) || static_cast<int32_t>(DataSets.size()) != List.GetCount()) return false;
  std::vector<double> numbers;
  bool ending = true;
  for (const TWekDataSetBase* d : DataSets) {
    const TWekCtrlImport& s = *d->Settings;
    double v = 0.0;
    ending = ending && NumberEndingName(s.FileName, v);
    numbers.push_back(v);
  }
  // "Spk-0", "Spk-10", ... "Spk-180": a hyphen before every number, also before 0, parts the name
  // from the angle (no one signs an angle of 0).
  if (ending && std::all_of(numbers.begin(), numbers.end(), [](double V) { return std::signbit(V); }) &&
      std::any_of(numbers.begin(), numbers.end(), [](double V) { return V == 0.0; }))
    for (double& v : numbers) v = -v;
  if (!ending || !AllDistinct(numbers)) {
    std::vector<std::vector<double>> all;
    for (const TWekDataSetBase* d : DataSets) all.push_back(NumbersInName(d->Settings->FileName));
    const size_t n = all[0].size();
    if (n == 0 || std::any_of(all.begin(), all.end(), [n](const std::vector<double>& A) { return A.size() != n; }))
      return false;
    int64_t varying = -1;
    for (size_t k = 0; k < n; ++k) {
      if (std::all_of(all.begin(), all.end(), [&](const std::vector<double>& A) { return A[k] == all[0][k]; }))
        continue;
      if (varying >= 0) return false;  // two numbers change: which one is the angle is unknown
      varying = static_cast<int64_t>(k);
    }
    if (varying < 0) return false;
    for (size_t j = 0; j < all.size(); ++j) numbers[j] = all[j][static_cast<size_t>(varying)];
    if (!AllDistinct(numbers)) return false;
  }
  for (int32_t j = 0; j < List.GetCount(); ++j) {
    TCurveDataGraph& c = *List.GetCurve(j);
    c.ExtParams.ParamValues[static_cast<size_t>(c.ExtParams.YParamIndex)] = numbers[static_cast<size_t>(j)];
    c.UpdateParamValue();
  }
  return true;
}

// Planes told apart by the names' stems before the angle ("hor 10", "ver 10"; "H10", "V10") or
// by their folders ("hor/10.frd", "ver/10.frd").
std::vector<std::vector<TWekDataSetBase*>> PlanesByStem(const std::vector<TWekDataSetBase*>& DataSets) {
  std::vector<std::string> stems;
  std::vector<double> angles;
  for (const TWekDataSetBase* d : DataSets) {
    double a = 0.0;
    std::string stem;
    if (!NumberEndingName(d->Settings->FileName, a, &stem)) return {};
    std::string folder = ExtractLastFolderName(d->Settings->FileName);
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    stems.push_back(folder + "/" + stem);
    angles.push_back(a);
  }
  if (AllDistinct(angles)) return {};  // one plane, or one series whose names differ
  std::vector<std::string> keys;
  std::vector<std::vector<TWekDataSetBase*>> planes;
  std::vector<std::vector<double>> planeAngles;
  for (size_t j = 0; j < DataSets.size(); ++j) {
    const size_t k = static_cast<size_t>(std::find(keys.begin(), keys.end(), stems[j]) - keys.begin());
    if (k == keys.size()) {
      keys.push_back(stems[j]);
      planes.emplace_back();
      planeAngles.emplace_back();
    }
    planes[k].push_back(DataSets[j]);
    planeAngles[k].push_back(angles[j]);
  }
  if (planes.size() < 2) return {};
  // Stems that differ in a number ("H0_V10", "H30_V10") name a grid of two angles, not planes.
  const auto digits = [](const std::string& S) {
    std::string d;
    for (char c : S)
      if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    return d;
  };
  for (size_t k = 0; k < planes.size(); ++k)
    if (planes[k].size() < 2 || !AllDistinct(planeAngles[k]) || digits(keys[k]) != digits(keys[0])) return {};
  return planes;
}

// Planes told apart by which of the names' numbers changes ("Spk_H30_V0" .. and "Spk_H0_V30" ..):
// each file leaves all numbers but one at their usual value; the file that leaves all of them
// (on axis) lies in every plane.
std::vector<std::vector<TWekDataSetBase*>> PlanesByVaryingNumber(const std::vector<TWekDataSetBase*>& DataSets) {
  std::vector<std::vector<double>> all;
  for (const TWekDataSetBase* d : DataSets) all.push_back(NumbersInName(d->Settings->FileName));
  const size_t n = all[0].size();
  if (n < 2 || std::any_of(all.begin(), all.end(), [n](const std::vector<double>& A) { return A.size() != n; }))
    return {};
  std::vector<double> usual(n);
  for (size_t k = 0; k < n; ++k) {
    std::vector<double> v;
    for (const auto& a : all) v.push_back(a[k]);
    std::sort(v.begin(), v.end());
    size_t best = 0;
    for (size_t i = 0, run = 0; i < v.size(); ++i) {
      run = i > 0 && v[i] == v[i - 1] ? run + 1 : 1;
      if (run > best) best = run, usual[k] = v[i];
    }
  }
  std::vector<int64_t> plane(all.size(), -1);  // -1: on axis
  for (size_t j = 0; j < all.size(); ++j)
    for (size_t k = 0; k < n; ++k) {
      if (all[j][k] == usual[k]) continue;
      if (plane[j] >= 0) return {};  // off two planes
      plane[j] = static_cast<int64_t>(k);
    }
  std::vector<std::vector<TWekDataSetBase*>> planes;
  for (size_t k = 0; k < n; ++k) {
    std::vector<TWekDataSetBase*> p;
    std::vector<double> angles;
    bool own = false;
    for (size_t j = 0; j < all.size(); ++j)
      if (plane[j] < 0 || plane[j] == static_cast<int64_t>(k)) {
        p.push_back(DataSets[j]);
        angles.push_back(all[j][k]);
        own = own || plane[j] >= 0;
      }
    if (!own) continue;
    if (p.size() < 2 || !AllDistinct(angles)) return {};
    planes.push_back(std::move(p));
  }
  if (planes.size() < 2) return {};
  return planes;
}

// The name of a series of files ("Woofer_H -180.frd" .. "Woofer_H 180.frd": "Woofer_H"): the stem
// the names share before their numbers, else the folder they lie in; empty when neither names it.
std::string SeriesName(const std::vector<TWekDataSetBase*>& DataSets) {
  std::string common;
  bool shared = true;
  for (const TWekDataSetBase* d : DataSets) {
    double a = 0.0;
    std::string stem;
    if (!NumberEndingName(d->Settings->FileName, a, &stem) || (d != DataSets.front() && stem != common)) {
      shared = false;
      break;
    }
    common = stem;
  }
  const std::string& first = DataSets.front()->Settings->FileName;
  if (shared && !common.empty()) return ExtractFileNameNoExt(first).substr(0, common.size());
  return ExtractLastFolderName(first);
}

TRange ValueRangeOf(const TCurveDataListBase& List, int32_t BodeType) {
  TRange r{};
  if (List.GetValueRange(BodeType, false, r) && std::isfinite(r.Min) && std::isfinite(r.Max)) return r;
  return InvalidRange();
}

}  // namespace

std::vector<std::vector<TWekDataSetBase*>> SeriesPlanes(const std::vector<TWekDataSetBase*>& DataSets) {
  if (IsSeriesOfFiles(DataSets)) {
    if (auto planes = PlanesByStem(DataSets); !planes.empty()) return planes;
    if (auto planes = PlanesByVaryingNumber(DataSets); !planes.empty()) return planes;
  }
  return {DataSets};
}

// ---------------------------------------------------------------- contour

TWekContour::TWekContour(bool ApplySettings, int64_t Stamp) : TWekGraphBase(ApplySettings, Stamp) {}
TWekContour::~TWekContour() = default;

IContourImportGraph* TWekContour::FindContour() const {
  TQGraph_Base* g = FindGraph();
  return g && g->IsContour() ? dynamic_cast<IContourImportGraph*>(g) : nullptr;
}

void TWekContour::Fill() {
  IContourImportGraph* contour = FindContour();
  if (!contour || DataSets.empty()) return;
  int32_t n = 0;
  const int32_t m = CheckOrdinates(DataSets, false, n);
  Current = FirstDataSet();
  TWekCtrlImport& s = *Current->Settings;
  if (!FBefore) {
    FBefore = std::make_unique<TCurveDataListGraph>(nullptr);
    FBefore->Assign(contour->ContourData());
  }
  contour->ClearContour();
  TCurveDataListGraph& list = contour->CreateDataGrid(n, m, s.Data.IsComplex, s.CurveScaling.DataKind);
  list.SetContinuousPhase(s.Data.IsContPhase);
  list.SetYUnit(s.Graph.Axes[1].Units);
  list.LinkText = FirstLinkText(DataSets);
  const TCurveScalingRec sc = ListScaling(list, s);
  TStretchShiftRec y;
  list.GetYScaling(y);
  s.CopyCurveYScaling(y);
  list.SetYScaling(y);
  FillRows(DataSets, list, list.LinkText.empty() ? cst_Imported : cst_Interfaced, sc);
  Current = FirstDataSet();
  if (!ParamsDistinct(list) && !ParamsFromFileNames(DataSets, list)) {
    // Made-up values: a warning, so that the import shows it.
    s.AddWarning("Y-axis parameters not complete or have equal values. Replaced by default");
    SpreadParamValues(list);
  }
  list.CheckCurves();
  list.SetPeriodic(true);
  SetListTexts(DataSets, list);
}

void TWekContour::ApplyXAxis(TQGraph_Base& Graph) {
  TWekGraphBase::ApplyXAxis(Graph);
  IContourImportGraph* contour = FindContour();
  if (!contour) return;
  TWekAxisRule rule(Graph, *Current->Settings, ai_Y, gk_Contour);
  rule.ApplyTexts();
  contour->SetYAxisType(rule.ScaleType());
  TRange data{};
  contour->ContourData().GetYRange(data);
  const TRange r = rule.ChooseRange(data);
  if (TWekAxisRule::Fits(r))
    contour->SetYRange(r);
  else
    contour->AutoYRange();
  Graph.SetShiftRange(ai_Y, true);
}

void TWekContour::Finish() {
  TWekGraphBase::Finish();
  IContourImportGraph* contour = FindContour();
  if (!contour || !Current || !ApplySettings) return;
  TQGraph_Base& g = *FindGraph();
  // A series of files is named as a series, not after its first file (in sort order "-10.frd").
  if (!Current->Settings->IsKeyGiven(wk_Graph_Caption) && IsSeriesOfFiles(DataSets))
    if (const std::string name = SeriesName(DataSets); !name.empty()) g.SetGraphCaption(name);
  TWekAxisRule rule(g, *Current->Settings, ai_Value, gk_Contour);
  rule.ApplyTexts();
  contour->SetZBodeType(rule.BodeType());
  contour->SetZAxisType(rule.ScaleType());
  const TRange r = rule.ChooseRange(ValueRangeOf(contour->ContourData(), contour->GetZBodeType()));
  if (TWekAxisRule::Fits(r))
    contour->SetZRange(r);
  else
    g.CheckXRange(16);
}

void TWekContour::Refresh() {
  IContourImportGraph* contour = FindContour();
  if (!contour || DataSets.empty()) return;
  contour->DoDataChanged();
  FindGraph()->Refresh(0);
}

void TWekContour::Revert(bool Refresh) {
  IContourImportGraph* contour = FindContour();
  if (!contour) return;
  contour->ClearContour();
  // What the graph held before the import comes back.
  if (FBefore && FBefore->GetCount() > 0) contour->ContourData().Assign(*FBefore);
  FBefore.reset();
  if (Refresh) {
    contour->DoDataChanged();
    FindGraph()->Refresh(0);
  }
}

void TWekContour::ShowParamDialog() {
  TQGraph_Base* g = FindContour() ? FindGraph() : nullptr;
  if (!g || DataSets.empty() || !g->HasData()) return;
  const TWekDataSetBase* ds = Current ? Current : FirstDataSet();
  if (ds->Settings->WantsParamDialog || ImportPrefs().WantsParamDialogAlwaysContour) g->ShowParamDialog();
}

// ---------------------------------------------------------------- balloon

TWekBallon::TWekBallon(bool ApplySettings, int64_t Stamp) : TWekGraphBase(ApplySettings, Stamp) {}
TWekBallon::~TWekBallon() = default;

IBalloonImportWindow* TWekBallon::GetBalloonWindow() const {
  TQGraph_Base* g = FindGraph();
  if (!g || !g->CanImportContour()) return nullptr;
  return dynamic_cast<IBalloonImportWindow*>(g->GetBalloonHost());
}

void TWekBallon::Fill() {
  IBalloonImportWindow* w = GetBalloonWindow();
  if (!w || DataSets.empty()) return;
  int32_t n = 0;
  const int32_t m = CheckOrdinates(DataSets, true, n);
  Current = FirstDataSet();
  const TWekCtrlImport& s = *Current->Settings;
  if (!FBefore) {
    FBefore = std::make_unique<TCurveDataListBase>(nullptr);
    FBefore->Assign(w->BalloonData());
  }
  w->ClearData();
  TCurveDataListBase& list = w->BalloonData();
  list.CreateCurves(n, m, s.CurveScaling.DataKind, s.Data.IsComplex, s.Graph.Axes[0].Units, s.Graph.Axes[2].Units);
  list.SetContinuousPhase(s.Data.IsContPhase);
  list.LinkText = FirstLinkText(DataSets);
  FillRows(DataSets, list, list.LinkText.empty() ? cst_Imported : cst_Interfaced, ListScaling(list, s));
  Current = FirstDataSet();
  list.CheckCurves();
  SetListTexts(DataSets, list);
}

void TWekBallon::ApplyXAxis(TQGraph_Base& Graph) {
  TWekGraphBase::ApplyXAxis(Graph);
  IBalloonImportWindow* w = GetBalloonWindow();
  auto* contour = dynamic_cast<IContourImportGraph*>(&Graph);
  if (!w || !contour) return;
  TWekAxisRule rule(Graph, *Current->Settings, ai_Y, gk_Contour);
  rule.ApplyTexts();
  // The projection's y axis is the polar angle, whichever parameter the data sets vary (a file of one
  // direction varies none, and its parameter axis would be the distance).
  if (!Current->Settings->IsKeyGiven(wk_Graph_yAxis_Units) && !rule.Style.EnforceLegends)
    Graph.SetAxisUnitType(ai_Y, ut_Degree);
  if (!TWekAxisRule::Fits(Graph.GetXRange())) w->PendingRanges |= 1;
  contour->SetYAxisType(rule.ScaleType());
  const TRange r = rule.ChooseRange(InvalidRange());
  if (TWekAxisRule::Fits(r))
    contour->SetYRange(r);
  else
    w->PendingRanges |= 2;
  Graph.SetShiftRange(ai_Y, true);
}

void TWekBallon::Finish() {
  TWekGraphBase::Finish();
  IBalloonImportWindow* w = GetBalloonWindow();
  if (!w || !Current || !ApplySettings) return;
  TQGraph_Base& g = *FindGraph();
  if (auto* balloon = dynamic_cast<IBalloonImportGraph*>(&g)) {
    TWekAxisRule rule(g, *Current->Settings, ai_Value, gk_Balloon);
    rule.ApplyTexts();
    balloon->SetDisplayType(rule.BodeType());
    balloon->SetScaleType(rule.ScaleType());
    const TRange r = rule.ChooseRange(ValueRangeOf(w->BalloonData(), balloon->GetDisplayType()));
    if (TWekAxisRule::Fits(r))
      g.SetValueRange(r);
    else
      w->PendingRanges |= 16;
    return;
  }
  auto* contour = dynamic_cast<IContourImportGraph*>(&g);
  if (!contour) return;
  TWekAxisRule rule(g, *Current->Settings, ai_Value, gk_Contour);
  rule.ApplyTexts();
  contour->SetZBodeType(rule.BodeType());
  contour->SetZAxisType(rule.ScaleType());
  const TRange r = rule.ChooseRange(ValueRangeOf(w->BalloonData(), contour->GetZBodeType()));
  if (TWekAxisRule::Fits(r))
    contour->SetZRange(r);
  else
    w->PendingRanges |= 16;
}

void TWekBallon::Refresh() {
  IBalloonImportWindow* w = GetBalloonWindow();
  if (!w || DataSets.empty()) return;
  w->DataChanged();
  w->NotifyGraphsChanged();
}

void TWekBallon::Revert(bool Refresh) {
  IBalloonImportWindow* w = GetBalloonWindow();
  if (!w) return;
  w->ClearData();
  if (FBefore && FBefore->GetCount() > 0) {
    w->BalloonData().Assign(*FBefore);
    w->DataChanged();
  }
  FBefore.reset();
  if (Refresh) w->NotifyGraphsChanged();
}

}  // namespace kelo
