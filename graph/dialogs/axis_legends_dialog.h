#pragma once
// "Edit Legends" of a graph whose axes each have a legend and a unit (contour
// and balloon graphs): a "Graph" tab with the caption (shown only when the
// graph's host answers for its caption) and one tab per axis with the legend
// text, the unit ("&Auto" puts the unit's quantity name into the legend) and,
// where the graph has siblings, "assign to siblings as well".
//
//   TForm_AxisLegends d(owner, graph, page, {{ai_X, "x-Axis"}, ...}, nullptr, lastTab);
//   d.LoadLegends(false);
//   if (d.exec() == QDialog::Accepted) d.StoreLegends();
#include <cstdint>
#include <vector>

#include "foundation/ui/forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace kelo {

class TQGraph_Base;

// One axis tab.
struct TLegendAxisPage {
  int32_t Axis = 0;
  const char* Tab = "";
  // The Page argument that opens this tab.
  int32_t Page = 0;
  const char* Siblings = "Assign to sibling as well";
  // A line above the legend, or none.
  const char* Heading = nullptr;
};

class TForm_AxisLegends : public TForm_HelpBase {
 public:
  enum : int32_t { tab_Graph = 0 };
  // Page: 0 the tab used last (LastTab, kept by the caller between dialogs), else
  // the Page of an axis tab. CaptionNote: a text under the caption, or none. The
  // last axis tab holds the note that dB levels hide the unit.
  TForm_AxisLegends(QWidget* Owner, TQGraph_Base& Graph, int32_t Page, std::vector<TLegendAxisPage> Axes,
                    const char* CaptionNote, int32_t& LastTab);

  // The graph's caption and legend formats into the controls; DbLevel shows the note.
  void LoadLegends(bool DbLevel);
  // The controls back into the graph (after OK).
  void StoreLegends();

  QTabWidget* PageControl = nullptr;
  QLineEdit* Edit_Caption = nullptr;
  // Per axis tab, in the order given.
  std::vector<QLineEdit*> Edit_Legend;
  std::vector<QComboBox*> Combo_Unit;
  std::vector<QCheckBox*> Check_Siblings;
  QLabel* Label_dBNote = nullptr;

 private:
  TQGraph_Base& G_;
  int32_t Page_;
  std::vector<TLegendAxisPage> Axes_;
  int32_t& LastTab_;
};

}  // namespace kelo
