/*
 * Turns curve sources, or one contour source, into export text and sends it to files, the
 * clipboard or a preview. Setup makes a description for each source it uses, all bound to the one
 * List, and the build methods empty List and have the descriptions write keys and data into it.
 * Saving, copying and previewing then read that same List, so each build replaces the text of the
 * one before. Setup has to run before a build, and ApplySettings has to run again after Settings
 * change, because the descriptions are handed the settings there.
 */
#include "transfer/core/export_main.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "foundation/core/global.h"
#include "foundation/files/settings.h"
#include "foundation/text/strings.h"

namespace kelo {

namespace {

// Stands in for a file name when SaveGroups builds for the clipboard. It must stay non-empty,
// since an empty name selects the preview.
const std::string kClipName = " Clip ";

// Trims S, doubles each inner quote and wraps the result in quotes: it's becomes 'it''s'.
std::string Quoted(const std::string& S) {
  std::string r = "'";
  for (char c : TrimText(S)) {
    r.push_back(c);
    if (c == '\'') r.push_back('\'');
  }
  return r + "'";
}

}  // namespace

TExport_Main::TExport_Main(const TExportGraphInfo& Graph, bool Contour)
    : Settings(DefaultExportSettings(Contour)), FGraph(Graph), FContour(Contour) {}

void TExport_Main::LoadSettings() {
  try {
    ReadExportSettings(*OpenUserIniFile(), FContour, Settings);
  } catch (const std::exception&) {
  }
}

void TExport_Main::SaveSettings() const {
  try {
    auto ini = OpenUserIniFile();
    WriteExportSettings(*ini, FContour, Settings);
  } catch (const std::exception&) {
  }
}

// Gives null for a contour description. The index is not checked, so callers must keep it below
// FDescs.size().
TWekCtrlExportGraph* TExport_Main::GraphDesc(size_t I) const {
  return dynamic_cast<TWekCtrlExportGraph*>(FDescs[I].get());
}

void TExport_Main::Setup(const std::vector<const TExportSource*>& Sources) {
  List.Clear();  // its number blocks are written by the descriptions
  FDescs.clear();
  AnyContPhase = AnyComplex = false;
  if (FContour) {
    if (!Sources.empty() && Sources.front()) {
      FDescs.push_back(std::make_unique<TWekCtrlExportContour>(&FGraph, 1, &List, Sources.front()));
      AnyContPhase = Sources.front()->IsContPhase();
      AnyComplex = Sources.front()->IsComplex();
    }
  } else {
    int32_t n = 0;
    for (const TExportSource* s : Sources) {
      if (!s) continue;
      // Null sources use up no number: from {a, null, b}, a gets 1 and b gets 2, so a number is
      // always the index in FDescs plus one.
      FDescs.push_back(std::make_unique<TWekCtrlExportGraph>(&FGraph, ++n, &List, s));
      AnyContPhase = AnyContPhase || s->IsContPhase();
      AnyComplex = AnyComplex || s->IsComplex();
    }
  }
  ApplySettings();
}

void TExport_Main::ApplySettings() {
  for (auto& d : FDescs) {
    d->SetSettings(Settings);
    d->Prepare();
  }
}

void TExport_Main::BuildCurve(int32_t Index, bool Append) {
  if (!Append) List.Clear();
  if (FDescs.empty() || FContour) return;
  TWekCtrlExportGraph* d = GraphDesc(static_cast<size_t>(Index));
  // The header is left out only when a later curve is appended. Curve 2 built alone for its own
  // file gets one; curve 2 appended by BuildAll does not.
  if (!(Append && Index != 0)) d->WriteHeaderKeys();
  d->WriteGraphKeys();  // each curve its own axis: set keys carry over to the sets after them
  d->WriteCurveKeys();
  d->WriteCurveData();
  CheckMemoryLimit(0);
}

void TExport_Main::BuildAll() {
  List.Clear();
  for (size_t i = 0; i < FDescs.size(); ++i) {
    // In a shared list keys stay in force for later sets, so each description is given its
    // predecessor before it writes its own keys.
    if (i > 0) FDescs[i]->RestateKeysOf(*FDescs[i - 1]);
    BuildCurve(static_cast<int32_t>(i), true);
    List.AddSeparator(false);
    List.AddSeparator(false);
  }
}

void TExport_Main::BuildContour() {
  List.Clear();
  if (FDescs.empty()) return;
  auto* d = dynamic_cast<TWekCtrlExportContour*>(FDescs.front().get());
  d->WriteHeaderKeys();
  d->WriteGraphKeys();
  d->WriteContourKeys();
  d->WriteContourData();
  CheckMemoryLimit(0);
}

void TExport_Main::WriteOut(const std::string& FileName) const {
  if (IsStream()) List.SaveStreamFile(FileName);
  else List.SaveTextFile(FileName);
}

// Puts the number between stem and extension: "out/run.txt" with 7 gives "out/run_007.txt", and
// with 1234 gives "out/run_1234.txt".
std::string TExport_Main::NumberedFileName(const std::string& FileName, int32_t N) {
  const std::filesystem::path p(FileName);
  std::string folder = p.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string ext = p.extension().string();
  // extension() includes the leading dot, which is removed here because the return line adds one.
  if (!ext.empty()) ext.erase(0, 1);
  char num[16];
  std::snprintf(num, sizeof num, "%.3d", N);
  return folder + p.stem().string() + "_" + num + "." + ext;
}

void TExport_Main::Save(const std::string& FileName) {
  SaveFiles(FileName);
  FinishSave(FileName);
}

void TExport_Main::SaveFiles(const std::string& FileName) {
  Settings.RecentFolder = std::filesystem::path(FileName).parent_path().string();
  if (FContour) {
    BuildContour();
    WriteOut(FileName);
    return;
  }
  // TryMatrix is tested before SingleFile; SaveGroups looks at SingleFile itself.
  if (Settings.TryMatrix) {
    SaveGroups(FileName);
    return;
  }
  if (Settings.SingleFile) {
    if (!FDescs.empty()) {
      BuildAll();
      WriteOut(FileName);
    }
  } else {
    for (size_t i = 0; i < FDescs.size(); ++i) {
      BuildCurve(static_cast<int32_t>(i), false);
      WriteOut(FDescs.size() == 1 ? FileName : NumberedFileName(FileName, static_cast<int32_t>(i) + 1));
    }
  }
}

// Sorts the curves into groups by comparing each one with the first member of every earlier class.
// It also rewrites AbscGroup and KindGroup in the descriptions. If A, B and C share an abscissa
// but B differs in kind, the keys are (0,0), (0,1), (0,0) and the groups {A, C}, {B}.
std::vector<std::vector<TWekCtrlExportGraph*>> TExport_Main::MatrixGroups() const {
  // Groups keyed by the first member of their abscissa and kind classes, in data-set order.
  std::vector<std::vector<TWekCtrlExportGraph*>> groups;
  // Maps a key pair to its position in groups; the vector, not the map, keeps the order of first
  // appearance.
  std::map<std::pair<int32_t, int32_t>, size_t> index;
  std::vector<TWekCtrlExportGraph*> descs;
  for (size_t i = 0; i < FDescs.size(); ++i) descs.push_back(GraphDesc(i));
  for (size_t i = 0; i < descs.size(); ++i) {
    // Each curve starts as the first member of its own classes and stays so if no earlier one
    // matches.
    descs[i]->AbscGroup = descs[i]->KindGroup = static_cast<int32_t>(i);
    for (size_t j = 0; j < i; ++j) {
      if (descs[j]->AbscGroup == static_cast<int32_t>(j) &&
          ExportSameAbscissa(*descs[i]->Source(), *descs[j]->Source())) {
        descs[i]->AbscGroup = static_cast<int32_t>(j);
        break;
      }
    }
    for (size_t j = 0; j < i; ++j) {
      if (descs[j]->KindGroup == static_cast<int32_t>(j) && ExportSameKind(*descs[i]->Source(), *descs[j]->Source())) {
        descs[i]->KindGroup = static_cast<int32_t>(j);
        break;
      }
    }
    const auto key = std::make_pair(descs[i]->AbscGroup, descs[i]->KindGroup);
    auto it = index.find(key);
    if (it == index.end()) {
      index.emplace(key, groups.size());
      groups.push_back({descs[i]});
    } else {
      groups[it->second].push_back(descs[i]);
    }
  }
  return groups;
}

// Follows the branches of SaveFiles and SaveGroups without writing anything, so a change to how
// files are split or named there must be made here too.
std::vector<std::string> TExport_Main::SaveFileNames(const std::string& FileName) {
  size_t files = FDescs.empty() ? 0 : 1;
  if (FContour) files = 1;
  else if (Settings.TryMatrix) files = Settings.SingleFile ? std::min<size_t>(1, FDescs.size()) : MatrixGroups().size();
  else if (!Settings.SingleFile) files = FDescs.size();
  if (files <= 1) return std::vector<std::string>(files, FileName);
  std::vector<std::string> out;
  for (size_t i = 0; i < files; ++i) out.push_back(NumberedFileName(FileName, static_cast<int32_t>(i) + 1));
  return out;
}

void TExport_Main::SaveGroups(const std::string& Name) {
  const std::vector<std::vector<TWekCtrlExportGraph*>> groups = MatrixGroups();
  const bool toFile = !Name.empty() && Name != kClipName;
  const size_t count = Name.empty() ? std::min<size_t>(1, groups.size()) : groups.size();
  // True when all groups built go into one list. A single group counts too, so its file keeps the
  // plain name, as in SaveFileNames.
  const bool oneList = Name == kClipName || Settings.SingleFile || Name.empty() || groups.size() == 1;
  List.Clear();
  for (size_t g = 0; g < count; ++g) {
    CheckMemoryLimit(0);
    if (!oneList) List.Clear();
    TWekCtrlExportGraph* first = groups[g].front();
    if (oneList && g > 0) {
      List.AddSeparator(false);
      List.AddSeparator(false);
    }
    if (!oneList || g == 0) first->WriteHeaderKeys();
    if (oneList && g > 0) first->RestateKeysOf(*groups[g - 1].front());
    first->WriteGraphKeys();
    first->WriteGroupKeys(groups[g]);
    first->WriteGroupData(groups[g]);
    if (!oneList) WriteOut(NumberedFileName(Name, static_cast<int32_t>(g) + 1));
  }
  if (oneList && toFile && !groups.empty()) WriteOut(Name);
}

void TExport_Main::Copy(TExportClipboard* Sink) {
  BuildCopy();
  FinishCopy(Sink);
}

void TExport_Main::BuildCopy() {
  // Empties List if a build throws. Done is set as the last step, so a finished text survives for
  // FinishCopy.
  struct ClearOnError {
    TWekExportList& L;
    bool Done = false;
    ~ClearOnError() {
      if (!Done) L.Clear();
    }
  } clear{List};
  if (FContour) BuildContour();
  else if (Settings.TryMatrix) SaveGroups(kClipName);
  else BuildAll();
  clear.Done = true;
}

void TExport_Main::FinishCopy(TExportClipboard* Sink) {
  struct ClearOnExit {
    TWekExportList& L;
    ~ClearOnExit() { L.Clear(); }
  } clear{List};
  if (Sink) List.RenderTo(IsStream(), *Sink);
  else List.CopyToClipboard(IsStream());
}

// Leaves the text in List for PreviewText: the whole contour, the first matrix group or the first
// curve.
void TExport_Main::BuildPreview() {
  if (FContour) BuildContour();
  else if (Settings.TryMatrix) SaveGroups("");
  else BuildCurve(0, false);
}

void TExport_Main::CopyZeltorSnippet(const std::string& FileName) {
  if (FContour || FDescs.empty() || !ExportPrefs().PlainText_CopyZeltorDefImport || !ExportClipboard()) return;
  const TWekCtrlExportBase& d = *FDescs.front();
  const TExportSource* s = d.Source();
  if (!s) return;
  const std::string a = Quoted(s->ValueAxis().Legend);
  const std::string l = Quoted(s->Legend());
  const std::string f = Quoted(std::filesystem::absolute(FileName).string());
  const int32_t D = Settings.DataBodeType;
  // The word is added only for a complex source whose DataBodeType lies between the two bounds,
  // both included, so this depends on the order of the bt_ constants.
  const std::string c = s->IsComplex() && D >= bt_Complex && D <= bt_LeveldB_Phase ? "Complex" : "";
  ExportClipboard()->SetText("Def_Import  " + a + "\r\n  Legend=" + l + "\r\n  Filename=" + f + "\r\n  " + c);
}

}  // namespace kelo
