/*
 * Moves legends and property texts between a balloon graph and two dialogs. The legends dialog
 * describes its two axes to the base class, which does the loading and storing; Fill reads from
 * the graph, and Apply writes back and has the result drawn. The property texts are built in one
 * pass from the graph's data and display type, apart from any widget, and FillMemos then puts them
 * into the four memos. Each dialog keeps its own last page for the run of the program.
 */
#include "graph_balloon/dialogs/balloon_legends_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_balloon/qgraph_ballon.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

// ====================================================================== legends

int32_t& TForm_BallonLegends::LastPage() {
  static int32_t page = 0;
  return page;
}

// The 1 and 5 in the two axis entries are the Page codes from the header, not tab indices: the
// values sit on tab_Values = 2 but are asked for with 5.
TForm_BallonLegends::TForm_BallonLegends(QWidget* Owner, int32_t Page, TQGraph_Ballon& Graph)
    : TForm_AxisLegends(Owner, Graph, Page,
                        {{ai_X, "Axis", 1, "Assign to sibling as well", "Angular grid"},
                         {ai_Value, "Values", 5, "Assign to siblings as well", "Ordinate"}},
                        "Caption of Graph.\rOn the screen it forms the window header and the tree-list entry. On "
                        "printing an additional header-line is output.",
                        LastPage()),
      G_(Graph) {}

void TForm_BallonLegends::Fill() { LoadLegends(IsLevelDBBodeType(G_.GetDisplayType())); }

// The controls are stored before the refresh, so that the redraw already uses the new legends.
void TForm_BallonLegends::Apply() {
  StoreLegends();
  G_.Refresh(0);
  G_.SetModified();
}

// ====================================================================== properties

TBallonPropertyTexts BallonPropertyTexts(TQGraph_Ballon& Graph) {
  TBallonPropertyTexts t;
  const TBallonData& d = Graph.Data();
  // Ends each line with a newline, so an empty Line gives the blank line under a heading.
  const auto line = [](std::string& Text, const std::string& Line) { Text += Line + "\n"; };
  line(t.Origin, "Origin");
  line(t.Origin, "");
  line(t.Origin, "  Name = " + d.Name);
  line(t.Origin, "  Title = " + TrimText(d.Title));
  // A DateTime of exactly 0.0 counts as not set, and the line is left out instead of printing a
  // meaningless date.
  if (d.DateTime != 0.0) line(t.Origin, "  Date = " + DateTimeText(d.DateTime));
  t.History = "Process history\n\n" + d.Notes;

  const int32_t display = Graph.GetDisplayType();
  const TBalloonScalingRec s = d.GetScaling();
  line(t.Data, "Data properties");
  line(t.Data, "");
  line(t.Data, "  Directions = " + std::to_string(d.GetPointCount()));
  line(t.Data, "  Triangles = " + std::to_string(d.GetTriangleCount()));
  line(t.Data, "  Complex = " + std::string(d.IsComplex() ? "yes" : "no"));
  line(t.Data, "  Abscissa = " + FormatValueWithUnit(6, d.GetAbscissaUnit(), false, d.GetAbscissa(), false));
  line(t.Data, "  Domain = " + DomainText(s.Domain));
  line(t.Data, "  Level type = " + DBLevelTypeCaption(s.LevelType, " "));
  line(t.Data, "  Level reference = " + FloatToStrGeneral(true, s.LevelRef));
  line(t.Data, "  Bode type = " + BodeTypeText(display));
  line(t.Data, "  Units = " + UnitSymbolText(d.GetValueUnit(), false, 1));

  line(t.Integrals, "Integral over the sphere");
  line(t.Integrals, "");
  // Without both triangles and points there is nothing to integrate over, and the page says so
  // instead of showing zeros.
  if (d.GetTriangleCount() > 0 && d.HasPoints()) {
    double sum = 0.0, area = 0.0;
    // The integration runs before any result line is added. If it throws, the page holds the
    // heading and the error text but no partial result, and the other three texts are still
    // returned.
    try {
      d.IntegrateSquare(false, sum, area, d.GetAbscissa());
      line(t.Integrals, "  At " + FormatValueWithUnit(6, d.GetAbscissaUnit(), false, d.GetAbscissa(), false));
      line(t.Integrals, "  Integral of |value|^2 / 2 = " + FloatToStrGeneral(false, sum));
      line(t.Integrals, "  Area of the mesh = " + FloatToStrGeneral(false, area) + " (sphere 4 pi = 12.566)");
    } catch (const std::exception& E) {
      line(t.Integrals, std::string("  ") + E.what());
    }
  } else {
    line(t.Integrals, "  No meshed balloon");
  }
  return t;
}

int32_t& TForm_BallonProperty::LastPage() {
  static int32_t page = 0;
  return page;
}

// LastPage() is static, so it may be called here although neither the base class nor G_ has been
// built yet.
TForm_BallonProperty::TForm_BallonProperty(TQGraph_Ballon& Graph)
    : TForm_DataProperty(&Graph, "Balloon Data Properties", LastPage(), true), G_(Graph) {}

void TForm_BallonProperty::FillMemos() {
  const TBallonPropertyTexts t = BallonPropertyTexts(G_);
  Memo_Origin->setPlainText(Q(t.Origin));
  Memo_History->setPlainText(Q(t.History));
  Memo_Data->setPlainText(Q(t.Data));
  Memo_Integrals->setPlainText(Q(t.Integrals));
}

}  // namespace kelo
