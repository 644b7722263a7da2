#pragma once
// "Assigning Styles" and "Assigning Annotation Styles": a graph, or the
// selected annotations of a graph, take one of the style manager's styles, or
// copy their own look to the clipboard for the manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/forms.h"
#include "graph/style/graph_style_layout.h"

#include <QImage>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kelo {

class TQGraph_Base;
class TGraphAnnot;
class TAnnotParamClass;
class TGraphStyle_Annot;
class TGraphStyle_Editor;
class TQRichViewEdit;

// The main window learns of a style given to a graph (wParam the style, lParam the graph).
constexpr uint32_t CM_GraphStyleAssigned = 0x880D;

// Puts a style on the clipboard for the style manager's paste: the graph-items
// clipboard unless tests install a writer of their own.
using TStyleClipboardWriter = std::function<void(const TGraphStyle_Base& Style)>;
void SetStyleClipboardWriter(TStyleClipboardWriter Writer);
bool WriteStyleToClipboard(const TGraphStyle_Base& Style);

// The explanation of the copy page; Subject "layout of this graph", Target "another graph.".
std::string StyleCopyExplanation(const std::string& Subject, const std::string& Target);

// The window in which the style dialogs show a style: the style editors'
// test graph once installed (SetTestGraphWindowFactory), else one plain graph.
class TTestGraphWindow : public TForm_HelpBase {
 public:
  using TForm_HelpBase::TForm_HelpBase;
  // The graph of GraphKind shows Style.
  virtual void ShowStyle(int32_t GraphKind, const TGraphStyle_Layout& Style) = 0;
  // The graph shown.
  virtual TQGraph_Base& Graph() = 0;
};
using TTestGraphWindowFactory = std::function<std::unique_ptr<TTestGraphWindow>(QWidget* Parent)>;
// Empty restores the plain window.
void SetTestGraphWindowFactory(TTestGraphWindowFactory Factory);
std::unique_ptr<TTestGraphWindow> CreateTestGraphWindow(QWidget* Parent = nullptr);

class TFormStyleAssign_Layout : public TForm_HelpBase {
 public:
  TFormStyleAssign_Layout(TQGraph_Base& Graph, QWidget* Parent = nullptr);
  ~TFormStyleAssign_Layout() override;

  QTabWidget* PageControl;
  QLabel* Label_StyleName;
  QListWidget* Listbox_Styles;
  QCheckBox* Check_Legends;  // "Legends and units"
  QCheckBox* Check_Ranges;   // "Default Ranges, Bode- and Axis-types"
  QPushButton* Button_Assign;
  QPushButton* Button_Undo;
  QPushButton* Button_TestGraph;
  QPushButton* Button_Copy;
  QCheckBox* Check_OpenManager;

  bool Assigned = false;
  bool OpenManager = false;
  TTestGraphWindow& TestGraph() { return *FTestGraph; }

  void AssignSelected();
  void Undo();
  void CopyAndClose();

 private:
  void selectGraphStyle();
  void updateLabel();
  void showSelectedInTest();
  const TGraphStyle_Layout* selectedStyle() const;

  TQGraph_Base& FGraph;
  TGraphStyle_Layout FWorkStyle{"Default"};  // the graph's style when the dialog opened
  std::unique_ptr<TTestGraphWindow> FTestGraph;
};

// "Assigning Annotation Styles": the selected annotations of a graph take one
// of the manager's annotation styles; a preview shows the chosen style.
class TFormStyleAssign_Annot : public TForm_HelpBase {
 public:
  TFormStyleAssign_Annot(TQGraph_Base& Graph, std::vector<TGraphAnnot*> Annotations, QWidget* Parent = nullptr);
  ~TFormStyleAssign_Annot() override;

  QTabWidget* PageControl;
  QLabel* Label_StyleName;
  QListWidget* Listbox_Styles;
  QPushButton* Button_Assign;
  QPushButton* Button_Undo;
  QLabel* Image_Preview;
  QPushButton* Button_Copy;
  QCheckBox* Check_OpenManager;

  bool Assigned = false;
  const QImage& Preview() const { return FPreview; }

  void AssignSelected();
  void Undo();
  void CopyAndClose();
  void DrawPreview();

 private:
  void selectFirstStyle();
  void updateLabel();
  const TGraphStyle_Annot* selectedStyle() const;

  TQGraph_Base& FGraph;
  std::vector<TGraphAnnot*> FAnnotations;                    // not owned
  std::vector<std::unique_ptr<TAnnotParamClass>> FUndoCopies;  // one per annotation
  QImage FPreview;
};

// False without a style manager; else whether a style was assigned.
bool ShowAssignAnnotStyleDialog(TQGraph_Base& Graph, const std::vector<TGraphAnnot*>& Annotations);

// 0 without a style manager or when nothing was assigned; 1 assigned; -1
// assigned or copied with the style manager to open (posted to the graph).
int32_t ShowAssignLayoutStyleDialog(TQGraph_Base& Graph);

// "Assigning Editor Styles": a document editor takes one of the manager's
// editor styles (paragraph and text formats and page set-up), or copies its
// own editor style to the clipboard for the manager. Closed with "Close".
class TFormStyleAssign_Editor : public TForm_HelpBase {
 public:
  TFormStyleAssign_Editor(TQRichViewEdit& Editor, QWidget* Parent = nullptr);
  ~TFormStyleAssign_Editor() override;

  QTabWidget* PageControl;
  QLabel* Label_StyleName;
  QListWidget* Listbox_Styles;
  QPushButton* Button_Assign;
  QPushButton* Button_Undo;
  QPushButton* Button_Copy;
  QCheckBox* Check_OpenManager;  // "&Open style-manager after copy and close"

  bool Assigned = false;
  bool OpenManager = false;

  void AssignSelected();
  void Undo();
  void CopyAndClose();

 private:
  void selectEditorStyle();
  void updateLabel();
  void applyToEditor(const TGraphStyle_Editor& Style);

  TQRichViewEdit& FEditor;
  std::unique_ptr<TGraphStyle_Editor> FUndo;  // the editor's style when the dialog opened
};

// 0 without a style manager or when nothing was assigned; 1 assigned (the
// main window is told, CM_EditorStyleAssigned); negated when the style
// manager is to open on the editor's style (posted to the editor).
int8_t ShowAssignEditorStyleDialog(TQRichViewEdit* Editor);

}  // namespace kelo
