#pragma once
// TStyleManager: the named master styles of all kinds, the style names that
// new controls start from per window kind, and the style files (".kelt") that
// carry them. One global manager lives while the program runs; the style
// manager dialog edits a working copy and pushes its changes into the open
// graphs, the picture export and the document editors.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph/style/graph_style_base.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_layout.h"

class QComboBox;
class QListWidget;
class QWidget;

namespace kelo {

class TQStreamer;
class TIniFile;
class TGraphStyle_Picture;

// "Tumlex KeloTemplate 000 1.000": the template block of style files.
extern const char* const SStyleFileIdentifier;
// "kelt" and "KeloStyles.kelt".
extern const char* const SStyleFileExtension;
extern const char* const SStyleFileDefaultName;
// "--- no style ---"
extern const char* const SNoStyleItem;
constexpr int32_t StyleManagerBlockVersion = 2;
// Posted to the main window when the style names changed (its style menus).
constexpr uint32_t CM_StyleMenusChanged = 0x8810;
// Slots of the global manager: window kinds 0..6.
constexpr int32_t GlobalStyleSlotCount = 7;

struct TStylesForNewControlRec {
  TStringVector Names;
  std::vector<TGraphStyleTypes> Kinds;
  int32_t Current = -1;  // slot of the control being created; -1 for none
  int32_t Count() const { return static_cast<int32_t>(Names.size()); }
};

class TStyleManager {
 public:
  explicit TStyleManager(int32_t SlotCount);
  ~TStyleManager();
  TStyleManager(const TStyleManager&) = delete;
  TStyleManager& operator=(const TStyleManager&) = delete;

  std::string FileName;
  std::string Title;
  std::string Creator;
  std::vector<uint8_t> Tree;  // the manager dialog's tree layout, kept as bytes
  TStylesForNewControlRec NewControl;
  bool Modified = false;

  // ---- content ----
  void Clear();
  // Four reset styles named "Normal" (layout, picture, annotation where that
  // kind exists, editor), title "Base".
  void SetDefaults();
  int32_t Count() const { return static_cast<int32_t>(FStyles.size()); }
  TGraphStyle_Base* Items(int32_t Index) const { return FStyles.at(static_cast<size_t>(Index)).get(); }
  int32_t CountOfKind(int32_t Kind) const;
  void AddStyle(std::unique_ptr<TGraphStyle_Base> Style);
  // Frees Style; styles of its kind that inherit from it lose the link.
  bool DeleteStyle(TGraphStyle_Base* Style);
  // Names compare ignoring letter case; an empty name finds nothing.
  TGraphStyle_Base* FindStyle(int32_t Kind, const std::string& Name) const;
  bool HasStyle(int32_t Kind, const std::string& Name) const { return FindStyle(Kind, Name) != nullptr; }
  TGraphStyle_Base* FirstOfKind(int32_t Kind) const;
  std::string FirstNameOfKind(int32_t Kind) const;
  TGraphStyle_Base* FindByAppliedName(int32_t Kind, const std::string& Name) const;
  std::string CurrentNameOf(int32_t Kind, const std::string& AppliedName) const;
  TGraphStyle_Base* FindAncestorOf(const TGraphStyle_Base& Style) const;
  void RelinkSnapshots();
  void CleanAncestorLinks();
  void RenameAncestorRefs(const TGraphStyle_Base& Style);
  void NotifyRename(const TGraphStyle_Base& Style);
  // The rename of the manager dialog: trimmed; empty or taken names keep the
  // old one (false).
  bool RenameStyle(TGraphStyle_Base& Style, const std::string& NewName);
  void MarkAppliedNames();
  void UpdateNewControlNames();
  bool IsUnchanged(const TGraphStyle_Base& Style) const;
  std::vector<std::string> NamesOfKind(int32_t Kind) const;
  void FillStyleCombo(int32_t Kind, bool WithNone, QComboBox& Combo) const;
  void FillStyleList(int32_t Kind, bool WithNone, QListWidget& List) const;
  std::string MakeUniqueName(int32_t Kind, const TGraphStyle_Base* Template) const;
  bool IsNameFree(int32_t Kind, const TGraphStyle_Base* Except, const std::string& Name) const;

  // ---- styles for new controls (owned by the caller) ----
  std::unique_ptr<TGraphStyle_Layout> CreateLayoutForNewControl();
  std::unique_ptr<TGraphStyle_Editor> CreateEditorForNewControl();

  // ---- streams and files ----
  void SaveToStream(TQStreamer& Streamer) const;
  // All or nothing: a stream that fails part-way leaves the manager as it was.
  // The stored file name is passed over; stored slot names fill the own slots.
  void LoadFromStream(TQStreamer& Streamer);
  // A project's styles: modified when they are not the ones the manager held
  // (a project saved with the style file's styles opens unmodified).
  void LoadFromProject(TQStreamer& Streamer);
  // Everything of Other but the file name, slot names included.
  void AssignFrom(const TStyleManager& Other);
  // Saves atomically; errors pass on.
  void SaveToFile(const std::string& FileName);
  // A file of another kind raises the file-version error. Whatever happens the
  // new-control slots stay as they were, and a failed load changes nothing.
  void LoadFromFile(const std::string& FileName);

  // ---- pushing the edits of a working copy into the open controls ----
  // Each open graph's style merges the change between the global manager's
  // style of its name and this copy's style applied under that name.
  void PushToGraphs() const;
  void PushToPicture(TGraphStyle_Picture* PictureStyle) const;
  void PushToEditors() const;

 private:
  std::vector<std::unique_ptr<TGraphStyle_Base>> FStyles;
  template <class T>
  std::unique_ptr<T> createForNewControl(int32_t Kind);
  void pushInto(TGraphStyle_Base& Target, int32_t Kind) const;
};

// ---- the global manager ----
TStyleManager* GlobalStyleManager();
// Creates the global manager (7 slots: window kinds 0..4 layout, 5 editor,
// 6 layout) and connects the document editors to it.
TStyleManager& CreateStyleManager(int32_t SlotCount = GlobalStyleSlotCount);
void FreeStyleManager();
// Settings "Styles"/"TemplateFilename": that file when it exists, else (and
// on any failure) the default styles.
void LoadDefaultStyleFile();
std::string StyleTemplateFileName();
void SetStyleTemplateFileName(const std::string& FileName);
// The new-control slot names in the settings ("StylenameNewControl_<i>").
void LoadNewControlStyleNames(const TIniFile& Ini, TStyleManager& Manager);
void SaveNewControlStyleNames(TIniFile& Ini, const TStyleManager& Manager);

// The picture export's style and the refresh of the windows, installed by the
// program; tests leave them empty.
struct TStyleManagerHooks {
  std::function<TGraphStyle_Picture*()> PictureStyle;
  // The picture export window's style was changed in place.
  std::function<void()> PictureStyleChanged;
  std::function<void()> RefreshAll;
};
TStyleManagerHooks& StyleManagerHooks();

// The dialog's OK: pushes Working into the open controls, takes it over into
// the global manager, refreshes the windows and tells the main window.
void ApplyStyleManagerChanges(TStyleManager& Working);

// ---- style file dialogs ----
// The folder style files start in: the user data folder.
std::string StyleFileFolder();
bool OpenStyleFileDialog(QWidget* Owner, std::string& FileName);
bool SaveStyleFileDialog(QWidget* Owner, std::string& FileName);
bool OpenUserIconPictureDialog(QWidget* Owner, const std::string& Filter, std::string& FileName,
                               int32_t& FilterIndex, std::string& Folder);
// Asked before a project closes: true to go on. Modified styles are offered
// for saving into the style file.
bool PromptSaveStyleFile(QWidget* Owner);
std::string StyleFileSavePromptText(const std::string& FileName);

}  // namespace kelo
