#pragma once
// The export engine: one description per exported curve (or one for a contour),
// the line list they write into, and the outputs: one file per curve, one file for
// all, matrix groups of curves sharing abscissa and kind, the clipboard, a preview
// text, and the definition snippet for the simulation program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/export_desc.h"

namespace kelo {

class TExport_Main {
 public:
  // Graph must outlive the engine; Contour: the graph is a contour graph.
  TExport_Main(const TExportGraphInfo& Graph, bool Contour);

  // The settings in the user's settings file; errors are ignored.
  void LoadSettings();
  void SaveSettings() const;

  bool IsStream() const { return Settings.Format == ef_Stream; }
  bool IsContour() const { return FContour; }

  // Curves graphs: one source per curve, in the order to number them. Contour graphs:
  // the contour's curve list as the only source. Sources must outlive the engine.
  void Setup(const std::vector<const TExportSource*>& Sources);
  void ApplySettings();

  void Save(const std::string& FileName);
  // The two halves of Save: the files (any thread: PollAbort() stops it between
  // parts), then the clipboard snippet (main thread).
  void SaveFiles(const std::string& FileName);
  void FinishSave(const std::string& FileName) { CopyZeltorSnippet(FileName); }
  // The files Save(FileName) writes with the current settings, in writing order.
  std::vector<std::string> SaveFileNames(const std::string& FileName);
  // Everything into the clipboard (Sink, when answering a clipboard request; else the
  // installed export clipboard).
  void Copy(TExportClipboard* Sink = nullptr);
  // The two halves of Copy: the text built (any thread: PollAbort() stops it), then
  // handed to the clipboard (main thread). The list is emptied after either fails.
  void BuildCopy();
  void FinishCopy(TExportClipboard* Sink = nullptr);
  void BuildPreview();
  std::string PreviewText() const { return List.GetText(); }
  // After saving curves: "Def_Import ..." for the simulation program, as clipboard text.
  void CopyZeltorSnippet(const std::string& FileName);

  // "<folder><name>_<n>.<ext>" with n of three digits at least.
  static std::string NumberedFileName(const std::string& FileName, int32_t N);

  int32_t DescriptionCount() const { return static_cast<int32_t>(FDescs.size()); }
  TWekCtrlExportBase& Description(int32_t I) const { return *FDescs.at(static_cast<size_t>(I)); }

  TExportSettingsRec Settings;
  TWekExportList List;
  bool AnyContPhase = false;
  bool AnyComplex = false;

 private:
  void BuildCurve(int32_t Index, bool Append);
  void BuildAll();
  void BuildContour();
  void WriteOut(const std::string& FileName) const;
  // Name: a file name, empty for the preview, or ClipName for the clipboard.
  void SaveGroups(const std::string& Name);
  // The matrix groups: curves sharing abscissa and kind, in data-set order.
  std::vector<std::vector<TWekCtrlExportGraph*>> MatrixGroups() const;
  TWekCtrlExportGraph* GraphDesc(size_t I) const;

  const TExportGraphInfo& FGraph;
  bool FContour;
  std::vector<std::unique_ptr<TWekCtrlExportBase>> FDescs;
};

}  // namespace kelo
