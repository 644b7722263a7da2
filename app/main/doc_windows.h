#pragma once
// The document windows the main window makes until their own modules exist:
// a curves window (one curves graph with its legend list) for the Cartesian
// and polar kinds, and a placeholder for the contour and balloon kinds. The
// driver-parameter window (kind 2) comes from curves_window/.
#include <cstdint>
#include <memory>

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"

class QSplitter;

namespace kelo {

// Version of the block a curves window writes after the base block.
constexpr int32_t CurvesWindowBlockVersion = 1;

// Window kinds 0 (Cartesian curves) and 3 (polar curves).
class TForm_WekCurves : public TForm_Wek_Base {
 public:
  TForm_WekCurves(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind = 0);
  ~TForm_WekCurves() override;

  TQGraph_Curves* Graph() const { return FGraph; }
  TQGListbox* Legend() const { return FLegend; }

  TQGraph_Base* GetActiveGraph() override;
  TQGraph_Base* GetGraphControl() override;
  TQGraph_Base* GetMainGraph() override;
  bool IsMainGraph(TQGraph_Base* Graph) override;
  bool IsShownGraphControl(QWidget* Control) override;
  bool ShowsGraphId(uint64_t Id) override;
  void CollectGraphControls(std::vector<TQGraph_Base*>& List) override;
  void SaveToStream(TQStreamer& S) override;
  bool LoadFromStream(TQStreamer& S, bool ApplyIds) override;
  void AfterLoad(bool Flag) override;
  // Copies a curves graph, or the whole of another curves window, into this
  // new window: layout, axes and ranges, markers, curves and the legend list.
  // The window has no notes memo yet, so the notes are not kept.
  void AssignFrom(QWidget* Source, const std::string& Notes) override;

  // Widens the legend list to its widest drawn line until the user sizes it.
  void FitLegendWidth();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QSplitter* FSplitter;
  TQGraph_Curves* FGraph;
  TQGListbox* FLegend;
  bool FLegendSized = false;  // the user (or a copied window) set the list's width
  bool FFitPending = false;
};

// The legend list's width for lines ContentWidth wide: never narrower than
// Current, at most 360 pixels and half of Total.
int32_t LegendListWidthFor(int32_t ContentWidth, int32_t Current, int32_t Total);

// Window kinds without their own module yet: shows what the window is and
// writes back what it read.
class TForm_WekPlaceholder : public TForm_Wek_Base {
 public:
  TForm_WekPlaceholder(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind);
};

// Registers the makers of kinds 0 to 5 with the window factory.
void RegisterStandardWindowKinds();

}  // namespace kelo
