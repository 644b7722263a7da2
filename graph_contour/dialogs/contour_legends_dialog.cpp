/*
 * Provides the legends form and the data properties form of a contour graph and registers both as
 * hooks. The legends form is loaded before it runs and stored after acceptance, so leaving it
 * otherwise writes nothing through Store. The properties form composes its texts in FillMemos from
 * the graph's data list. Each form hands its base class a tab index of its own that outlives the
 * form.
 */
#include "graph_contour/dialogs/contour_legends_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_contour/control/qgraph_contour.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Puts a line break between lines and none at the end; no lines give an empty text.
std::string joinLines(const TStringVector& Lines) {
  std::string out;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += Lines[i];
  }
  return out;
}

}  // namespace

// ====================================================================== legends

int32_t& TForm_ContourLegends::LastTab() {
  static int32_t tab = 0;
  return tab;
}

// Each entry ties an axis to its caption and page code; the value axis answers to code 5, although
// it is the third tab.
TForm_ContourLegends::TForm_ContourLegends(QWidget* Owner, TQGraph_Contour& Graph, int32_t Page)
    : TForm_AxisLegends(Owner, Graph, Page,
                        {{ai_X, "x-Axis", 1}, {ai_Y, "y-Axis", 2}, {ai_Value, "z-Axis", 5, "Assign to siblings as well"}},
                        nullptr, LastTab()),
      G_(Graph) {}

void TForm_ContourLegends::Load() {
  const int32_t bode = G_.GetZBodeType();
  // The flag is true for the two dB level types alone.
  LoadLegends(bode == bt_LeveldB || bode == bt_LeveldB_Phase);
}

void InstallContourLegendsDialog() {
  ContourGraphDialogs().Legends = [](TQGraph_Contour& Graph, int32_t Page) {
    TForm_ContourLegends dialog(&Graph, Graph, Page);
    PlaceFormNextToControl(&Graph, &dialog, 0);
    dialog.Load();
    // False tells the caller that nothing was stored; the layout form then skips its call to
    // Changed.
    if (RunModal(dialog) != QDialog::Accepted) return false;
    dialog.Store();
    return true;
  };
}

// ====================================================================== properties

int32_t& TForm_ContourProperty::LastTab() {
  static int32_t tab = 0;
  return tab;
}

TForm_ContourProperty::TForm_ContourProperty(TQGraph_Contour& Graph)
    : TForm_DataProperty(&Graph, "Contour Data Properties", LastTab(), false), G_(Graph) {}

void TForm_ContourProperty::FillMemos() {
  // Without a data list the memos are left as they are.
  if (TCurveDataListGraph* list = G_.GetDataList()) {
    Memo_Origin->setPlainText(Q(list->GetOriginInfoText()));
    Memo_History->setPlainText(Q("Process history\r\n\r\n" + list->History));
    TStringVector lines{"Data properties", " "};
    list->GetInfoText(lines);
    lines.push_back("  ");
    lines.push_back("  Bode type = " + BodeTypeText(G_.GetZBodeType()));
    // The unit depends on the Bode type as well as on the axis, so both are passed.
    lines.push_back("  Units = " + UnitSymbolText(G_.GetAxisUnitType(ai_Value, G_.GetZBodeType()), false, 1));
    Memo_Data->setPlainText(Q(joinLines(lines)));
    Memo_Integrals->setPlainText("Sorry, not yet implemented");
  }
}

void InstallContourPropertiesDialog() {
  ContourGraphDialogs().Properties = [](TQGraph_Contour& Graph, int32_t X, int32_t Y) {
    TForm_ContourProperty dialog(Graph);
    // The pair -1, -1 means that no position was given; a single -1 still counts as a point.
    if (X == -1 && Y == -1)
      PlaceFormNextToControl(&Graph, &dialog, 3);
    else
      PlaceFormAtPoint(TPoint{X, Y}, &dialog, true);
    RunModal(dialog);
  };
}

}  // namespace kelo
