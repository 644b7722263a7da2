#pragma once
// TForm_StyleManager ("Style manager"): the project's styles of every kind in
// a tree, on a private working copy of the program's style set. Styles are
// created, edited (in the editor of their kind), renamed, copied, cut,
// pasted and deleted there; "Apply" hands the copy to the project and the
// open windows; style files (".kelt") keep a set for new projects.
//
//   ShowStyleManager(true, gst_Layout, graph.Layout().Name);  // modal
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ui/forms.h"
#include "style_editors/manager/style_tree.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;

namespace kelo {

class TForm_Style_Base;
class TForm_TestGraph;
class TGraphStyle_Base;
class TQFileRecentMenu2;
class TStyleManager;

class TForm_StyleManager : public TForm_HelpBase, public TStyleTreeOwner {
 public:
  explicit TForm_StyleManager(QWidget* Owner = nullptr);
  ~TForm_StyleManager() override;

  // The style file and recent files from the settings, the working copy from
  // the project's set, the tree, and the style to select.
  void Init(bool SelectGiven, int32_t Kind, const std::string& Name);

  void SetModified(bool Value) override;
  bool Modified() const { return FModified; }
  const TGraphStyle_Base* GetSelectedStyleOfKind(int32_t Kind) const;
  void ShowInTestGraph(const TGraphStyle_Base* Style) override;
  void EditStyle() override;
  void NewStyle() override;
  void DeleteStyle() override;
  void ApplyToProject();
  // True when the dialog may close or load another file.
  bool AskApply();
  // The current file into the working set; a failure shows why and changes nothing.
  bool LoadFile();
  bool SaveFile(bool AskName);
  // The commands of the menus.
  void OpenFile();
  void Save();
  // The recent-files menu: the name to keep in the list.
  std::string OpenRecentFile(const std::string& FileName);

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Name);
  TStyleManager& WorkingSet() { return *FWorking; }
  TTreeview_StyleManger* Tree() const { return FTree; }
  TForm_TestGraph* TestGraph() const { return FTestGraph.get(); }
  TForm_Style_Base* Editor(int32_t Kind) const;
  TQFileRecentMenu2* RecentFiles() const { return FRecent; }

  // Controls and actions, by their form names.
  QLabel* StatusPane_Filename;
  QLabel* StatusPane_Mod;
  QLabel* Label_FileHint;
  QPushButton* Button_Apply;
  QPushButton* Button_Exit;
  QPushButton* Button_Help;
  QAction* Action_File_Open;
  QAction* Action_File_Save;
  QAction* Action_File_SaveAs;
  QAction* Action_Project_Apply;
  QAction* Action_Exit;
  QAction* Action_Styles_New;
  QAction* Action_Styles_Edit;
  QAction* Action_Styles_Rename;
  QAction* Action_Styles_Copy;
  QAction* Action_Styles_Cut;
  QAction* Action_Styles_Paste;
  QAction* Action_Styles_Del;
  QAction* Action_ShowGraph;
  QAction* Action_Help;
  QMenu* PopupMenu;
  QMenu* PopupMenu_RecentFiles;

  // Enables the actions for the current selection and clipboard.
  void UpdateActions();

 protected:
  void closeEvent(QCloseEvent* E) override;
  void reject() override;
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void buildActions();
  void buildLayout();
  void saveSettings();
  void showFileName();

  std::string FFileName;
  std::unique_ptr<TStyleManager> FWorking;
  std::unique_ptr<TForm_TestGraph> FTestGraph;
  std::array<std::unique_ptr<TForm_Style_Base>, 4> FEditors;
  TTreeview_StyleManger* FTree = nullptr;
  TQFileRecentMenu2* FRecent = nullptr;
  QMenuBar* FMenuBar = nullptr;
  QToolBar* FToolBar = nullptr;
  bool FModified = false;
  bool FClosing = false;
};

// The modal style manager; true when it ended with OK (its own commands end it
// with Cancel). Without the program's style set nothing is shown.
bool ShowStyleManagerDialog(bool SelectGiven, int32_t Kind, const std::string& Name);

}  // namespace kelo
