/*
 * Turns measurement files, pasted text or a stream block into data sets and passes them to
 * CreateGraphsFromDataSets, which calls back for new graphs. A file is tried as stream data first
 * and otherwise read as text; a text file without data sets counts as unknown. Standard exceptions
 * end up as lines in TFileImportResult, so a batch goes on with the next file. ResultMessage joins
 * those lines into one text for the user.
 */
#include "app/main/file_import.h"

#include <filesystem>
#include <memory>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/base/graph_server.h"
#include "graph_curves/control/qgraph_curves.h"

#include "transfer/core/stream_file.h"
#include "transfer/core/text_file.h"

namespace kelo {

const char* const SUnknownFormatFiles = "Some files with unknown format: %s";
const char* const SNoGraphForKind = "This version shows no graphs of graph kind ";

namespace {
// Curves that came without a legend are named after their file.
void nameCurves(const std::vector<int64_t>& Stamps, const std::string& File) {
  const std::string stem = std::filesystem::path(File).stem().string();
  for (int64_t stamp : Stamps) {
    // FindByStamp may find nothing, and dynamic_cast passes null on, so a missing graph and one of
    // another type are both skipped.
    auto* g = dynamic_cast<TQGraph_Curves*>(GraphServer().FindByStamp(static_cast<uint64_t>(stamp)));
    if (!g) continue;
    // Collected before naming, because the form of the name depends on how many there are.
    std::vector<TCurveDataGraph*> unnamed;
    for (TCurveDataListGraph* list : {&g->GetCurvesZL(), &g->GetCurvesZR()})
      for (int32_t i = 0; i < list->GetCount(); ++i)
        if (TCurveDataGraph* c = list->GetCurve(i); c && c->Legend.empty()) unnamed.push_back(c);
    // For run7.txt a single unnamed curve becomes "run7"; three become "run7, 1" to "run7, 3",
    // counted through ZL first and then ZR.
    for (size_t i = 0; i < unnamed.size(); ++i)
      unnamed[i]->Legend = unnamed.size() == 1 ? stem : stem + ", " + std::to_string(i + 1);
    g->UpdateLegendListbox();
  }
}

void importFile(const std::string& Name, const TCreateGraphFunc& CreateGraph, TFileImportResult& R) {
  std::vector<int64_t> made;
  // Stamp 0 means that no graph was made; an unset CreateGraph counts the same.
  const TCreateGraphFunc Create = [&](int32_t Kind, const std::string& Group) {
    const int64_t stamp = CreateGraph ? CreateGraph(Kind, Group) : 0;
    if (stamp)
      made.push_back(stamp);
    else
      R.Errors.push_back(Name + ": " + SNoGraphForKind + std::to_string(Kind));
    return stamp;
  };
  // The destructor names the curves on every way out, so graphs made before an exception get their
  // names too. It refers to made, which must therefore be declared earlier.
  struct Namer {
    std::vector<int64_t>& made;
    const std::string& name;
    ~Namer() { nameCurves(made, name); }
  } namer{made, Name};
  // Plain pointers only: sets owns the data sets and has to live until the graphs are made.
  std::vector<TWekDataSetBase*> refs;
  if (IsStreamDataFile(Name)) {
    TWekStreamFile f(nullptr, false);
    f.LoadFromFile(Name);
    auto sets = ReadStreamDataSets(f);
    for (auto& s : sets) refs.push_back(s.get());
    CreateGraphsFromDataSets(refs, Create);
    // Counted after the graphs are made, so a file that throws adds nothing.
    R.DataSets += static_cast<int32_t>(sets.size());
    return;
  }
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(Name);
  auto sets = ReadTextDataSets(f);
  if (sets.empty()) {
    R.Unknown.push_back(Name);
    return;
  }
  for (auto& s : sets) refs.push_back(s.get());
  CreateGraphsFromDataSets(refs, Create);
  R.DataSets += static_cast<int32_t>(sets.size());
}
}  // namespace

TFileImportResult TFileImporter::ImportFiles(const std::vector<std::string>& Files) {
  TFileImportResult r;
  const int64_t total = static_cast<int64_t>(Files.size());
  int64_t done = 0;
  for (const std::string& name : Files) {
    try {
      // Own files are listed as unknown without being read.
      if (IsOwnFile && IsOwnFile(name))
        r.Unknown.push_back(name);
      else
        importFile(name, OnCreateGraph, r);
    } catch (const std::exception& E) {
      r.Errors.push_back(name + ": " + E.what());
    }
    // Reported for failed files as well: three files give (3, 1), (3, 2), (3, 3).
    if (OnProgress) OnProgress(total, ++done);
  }
  return r;
}

// The returned function keeps a reference to R and the importer's pointer, so it may be used only
// while both live. It collects no stamps, hence no curve naming here.
TCreateGraphFunc TFileImporter::reporting(TFileImportResult& R, const std::string& Source) const {
  return [this, &R, Source](int32_t Kind, const std::string& Group) {
    const int64_t stamp = OnCreateGraph ? OnCreateGraph(Kind, Group) : 0;
    if (!stamp) R.Errors.push_back(Source + ": " + SNoGraphForKind + std::to_string(Kind));
    return stamp;
  };
}

TFileImportResult TFileImporter::ImportText(const std::string& Text) {
  TFileImportResult r;
  try {
    TWekTextFile f(nullptr, false);
    f.LoadFromText(Text);
    auto sets = ReadTextDataSets(f);
    std::vector<TWekDataSetBase*> refs;
    for (auto& s : sets) refs.push_back(s.get());
    CreateGraphsFromDataSets(refs, reporting(r, "(From clipboard)"));
    r.DataSets = static_cast<int32_t>(sets.size());
  } catch (const std::exception& E) {
    r.Errors.push_back(std::string("(From clipboard): ") + E.what());
  }
  return r;
}

TFileImportResult TFileImporter::ImportStream(std::vector<uint8_t> Stream) {
  TFileImportResult r;
  try {
    TWekStreamFile f(nullptr, false);
    f.LoadFromStream(std::move(Stream));
    auto sets = ReadStreamDataSets(f);
    std::vector<TWekDataSetBase*> refs;
    for (auto& s : sets) refs.push_back(s.get());
    CreateGraphsFromDataSets(refs, reporting(r, "(From stream)"));
    r.DataSets = static_cast<int32_t>(sets.size());
  } catch (const std::exception& E) {
    r.Errors.push_back(std::string("(From stream): ") + E.what());
  }
  return r;
}

// Errors "a: x" and "b: y" with unknown files c and d give three paragraphs, the last ending in
// "c, d".
std::string TFileImporter::ResultMessage(const TFileImportResult& R) {
  std::string text;
  for (const std::string& e : R.Errors) text += (text.empty() ? "" : "\n\n") + e;
  if (!R.Unknown.empty()) {
    std::string names;
    for (const std::string& n : R.Unknown) names += (names.empty() ? "" : ", ") + n;
    std::string line = SUnknownFormatFiles;
    line.replace(line.find("%s"), 2, names);
    text += (text.empty() ? "" : "\n\n") + line;
  }
  return text;
}

}  // namespace kelo
