#pragma once
// "Assigning Styles": gives a graph one of the style manager's layout styles,
// or copies the graph's layout to the clipboard for the manager. A test graph
// window shows the style chosen in the list before it is assigned.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/forms.h"
#include "graph/style/graph_style_layout.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kelo {

class TQGraph_Base;

// The main window learns of a style given to a graph (wParam the style, lParam the graph).
constexpr uint32_t CM_GraphStyleAssigned = 0x880D;

// Puts a style on the clipboard for the style manager's paste; installed by
// the graph-items clipboard. Without it the copy button does nothing.
using TStyleClipboardWriter = std::function<void(const TGraphStyle_Base& Style)>;
void SetStyleClipboardWriter(TStyleClipboardWriter Writer);
// True when a writer is installed and took the style.
bool WriteStyleToClipboard(const TGraphStyle_Base& Style);

// The explanation of the copy page; Subject "layout of this graph", Target "another graph.".
std::string StyleCopyExplanation(const std::string& Subject, const std::string& Target);

// A plain window showing one graph of a given kind in a given style.
class TForm_TestGraph : public QDialog {
 public:
  explicit TForm_TestGraph(QWidget* Parent = nullptr);
  ~TForm_TestGraph() override;
  TQGraph_Base& Graph() { return *FGraph; }
  void ShowStyle(int32_t GraphKind, const TGraphStyle_Layout& Style);

 private:
  TQGraph_Base* FGraph;
};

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
  TForm_TestGraph& TestGraph() { return *FTestGraph; }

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
  std::unique_ptr<TForm_TestGraph> FTestGraph;
};

// 0 without a style manager or when nothing was assigned; 1 assigned; -1
// assigned or copied with the style manager to open (posted to the graph).
int32_t ShowAssignLayoutStyleDialog(TQGraph_Base& Graph);

}  // namespace kelo
