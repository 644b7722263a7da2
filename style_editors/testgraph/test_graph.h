#pragma once
// TForm_TestGraph ("Test Graph"): example graphs on which the style manager
// and the style editors preview graph layout and annotation styles. A
// Cartesian and a polar curves graph hold twelve synthetic curves each (six on
// each value axis), spread over the default ranges of the layout style being
// previewed, so that grids, axes, legends, fonts and colours can be judged.
//
//   TForm_TestGraph test(owner, [&](int32_t Kind) { return selectedStyleOf(Kind); });
//   test.ShowWindow();            // non-modal
//   test.ApplyStyle(&layoutOrAnnotationStyle);
//
// A contour graph shows a two-dimensional sinc surface over the style's
// contour ranges with its colour map and level legend.
#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/core/types.h"
#include "graph/dialogs/style_assign_dialogs.h"

class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;
class QToolButton;

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TGraphStyle_Base;
class TGraphStyle_Layout;
class TQGListbox;
class TQGraph_Contour;
class TQGraph_Curves;
class TCurveDataListGraph;
class TQGraph_Marker;

class TForm_TestGraph : public TTestGraphWindow {
 public:
  // Asks the owner for its selected style of a kind (0 layout, 2 annotation); none: null.
  using TStyleRequest = std::function<const TGraphStyle_Base*(int32_t Kind)>;

  explicit TForm_TestGraph(QWidget* Owner = nullptr, TStyleRequest StyleRequest = {});
  ~TForm_TestGraph() override;

  // A layout style becomes the layout of every example graph, an annotation
  // style the look of their annotations; other kinds change nothing. Without
  // a style the owner's selected layout, else annotation, style is taken.
  // The graphs are filled again and the caption names the layout style.
  void ApplyStyle(const TGraphStyle_Base* Style);
  // Shows the tab of graph kind 0 (Cartesian), 1 (polar) or 2 (contour); others change nothing.
  void SetGraphKind(int32_t Kind);
  int32_t GetGraphKind() const;
  bool IsContourShown() const;
  // Shows the window non-modally; the first time it also settles its tabs and the screen view.
  void ShowWindow();

  // TTestGraphWindow
  void ShowStyle(int32_t GraphKind, const TGraphStyle_Layout& Style) override;
  TQGraph_Base& Graph() override;

  // The screen view (false) or the view of pictures, documents and printouts (true).
  void SetExportView(bool Export);
  bool IsExportView() const { return FExportView; }
  // Moves the right curves of both curves graphs to the other value axis and back.
  void ToggleRightCurves();
  // The graph of the shown tab adds a marker, or an annotation in the owner's selected annotation style.
  void NewMarker();
  void NewAnnotation();
  // Fills the example graphs for their current layout styles.
  void FillGraphs();

  // The range the examples span on an axis (0 x, 1 y, 2 left, 3 right, 4
  // value) of a graph kind: the style's default range (dB levels as amplitude
  // ratios), -1..1 when that is automatic or not valid, -180..180 on the polar angle axis.
  static TRange GetTestRange(const TGraphStyle_Layout& Style, int32_t GraphKind, int32_t Axis);
  // The curve's capacity of points on X, with values Y's centre + half height * sinc(2 pi u + Shift), u in -1..1.
  static void FillTestCurve(const TRange& X, const TRange& Y, TCurveDataBase& Curve, double Shift);
  // Every curve j of m placed at Y's centre + half height * v (v in -1..1), with values
  // Z's centre + half height * sinc(2 pi u) * sinc(2 pi v) over X.
  static void FillTestContour(const TRange& X, const TRange& Y, const TRange& Z, TCurveDataListGraph& List);
  // The caption the example graphs share ("Test Graph" at start).
  static std::string& SharedCaption();

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Cartesian = nullptr;
  QWidget* TabSheet_Polar = nullptr;
  QWidget* TabSheet_Contour = nullptr;
  TQGraph_Curves* Graph_Cartesian = nullptr;
  TQGraph_Curves* Graph_Polar = nullptr;
  TQGListbox* Legends_Cartesian = nullptr;
  TQGListbox* Legends_Polar = nullptr;
  TQGraph_Contour* Graph_Contour = nullptr;
  QToolButton* Btn_ViewScreen = nullptr;
  QToolButton* Btn_ViewExport = nullptr;
  QToolButton* Btn_RightOrdi = nullptr;
  QToolButton* Btn_NewMarker = nullptr;
  QToolButton* Btn_NewAnnotation = nullptr;
  QAction* QActionRange = nullptr;
  QAction* Action_ShowRightCurves = nullptr;
  QAction* Action_ViewScreen = nullptr;
  QAction* Action_ViewExport = nullptr;
  QAction* Action_NewMarker = nullptr;
  QAction* Action_NewAnnotation = nullptr;
  QAction* Action_Help = nullptr;
  QMenu* PopMenu_Graph = nullptr;
  // Entries 0..5 left and 6..11 right curves of the Cartesian graph, 12..23 the same of the polar graph.
  std::array<TCurveDataGraph*, 24> TestCurves{};

 private:
  void createTestData();
  void fillCurvesGraph(TQGraph_Curves& G, int32_t Kind, int32_t First);
  void fillContourGraph();
  // The three example graphs.
  std::array<TQGraph_Marker*, 3> graphs() const;
  TQGraph_Marker* shownGraph() const;
  void setCaption(const std::string& Text);
  TStyleRequest FStyleRequest;
  bool FShown = false;
  bool FExportView = false;
};

// Lets the style dialogs of lower layers show their styles in this window.
void InstallStyleTestGraph();

}  // namespace kelo
