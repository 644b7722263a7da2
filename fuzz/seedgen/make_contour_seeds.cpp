// Writes the seed corpus of the contour-graph fuzz target from the graph's own writer.
// Usage: fuzz_make_contour_seeds <fuzz folder>
#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph/axes/record_streams.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/window/contour_form.h"
#include "graph_curves/control/qgraph_curves.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Saves contour graphs and a contour page form to memory streams and writes their bytes under the
// corpus folder of the named target. Graph seeds go to the default target, form seeds name their
// own. fill supplies regular test data, so repeated runs give the graphs the same points. The last
// seed is composed by hand, field by field, to get the older block layout.
void put(const fs::path& root, const std::string& name, TQStreamer& s, const char* target = "contour_graph") {
  const fs::path dir = root / "corpus" / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(s.GetMemory()), static_cast<std::streamsize>(s.GetSize()));
}

// Curve i holds sin(0.3 * p + i) at x = 100 * (p + 1), so point 2 of curve 1 is sin(1.6) at 300.
// The third value is 0.5 for complex data and 0 otherwise.
void fill(TQGraph_Contour& G, int32_t Curves, int32_t Points, bool Complex) {
  TDataKindRec kind{dom_Frequency, dbl_Peak, 1.0};
  TCurveDataListGraph& l = G.CreateDataGrid(Points, Curves, Complex, kind);
  for (int32_t i = 0; i < Curves; ++i) {
    TCurveDataGraph& c = *l.GetCurve(i);
    for (int32_t p = 0; p < Points; ++p) c.SetPoint(p, 100.0 * (p + 1), std::sin(0.3 * p + i), Complex ? 0.5 : 0.0);
    c.Count = Points;
    // The curve parameter is stored in two places with the same value; with 13 curves it runs from
    // 0 to 360 in steps of 30.
    c.ExtParams.ParamValues[2] = 30.0 * i;
    c.SetParamValue(30.0 * i);
  }
  // Runs after the loop, when every curve has its points, count and parameter.
  l.CheckCurves();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Has to precede QApplication, which picks its platform plugin on construction. The last
  // argument 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InstallXAxisFactory();
  const fs::path root = argv[1];
  {
    // Each seed has its own scope, so no setting carries over to the next and the graph is gone
    // before the application object.
    TQGraph_Contour g;
    TQStreamer s = TQStreamer::CreateInMemory();
    g.SaveToStream(s);
    put(root, "empty", s);
  }
  {
    TQGraph_Contour g;
    fill(g, 4, 6, false);
    g.SetZRange(TRange{-1, 1});
    g.SetRenderLevel(TContourRenderLevelRec{rl_BelowValue, 0.5});
    uint8_t* block = g.SetCreationRecord("formula", 3);
    block[0] = 1;
    TQStreamer s = TQStreamer::CreateInMemory();
    g.SaveToStream(s);
    put(root, "real", s);
  }
  {
    TQGraph_Contour g;
    fill(g, 3, 5, true);
    g.SetZBodeType(bt_LeveldB);
    g.SetZAxisType(st_LinearZero);
    TQStreamer s = TQStreamer::CreateInMemory();
    g.SaveToStream(s);
    put(root, "complex_level", s);
  }
  // Contour page forms: the current block with read-outs on, and an old one with the settings inline.
  {
    TForm_ContourGraph f(nullptr, false);
    fill(*f.Contour, 13, 6, false);
    f.Contour->DoDataChanged();
    f.RmsSettings.YIntegration = true;
    f.RmsSettings.XIntegration = true;
    // Follows both integration switches, so the read-out curves are updated with them on.
    f.UpdateReadoutCurves();
    f.SetViewType(vt_ContourX);
    TQStreamer s = TQStreamer::CreateInMemory();
    f.SaveToStream(s);
    put(root, "current", s, "contour_form");
    TQStreamer o = TQStreamer::CreateInMemory();
    // The order and type of these writes are the format itself: moving or dropping one shifts
    // everything after it. The graphs come from the form above, so this seed carries the same
    // filled data as the current one.
    o.WriteBlockBegin(1);
    f.Contour->SaveToStream(o);
    o.WriteReserved(4);
    f.Graph_X->SaveToStream(o);
    o.WriteReserved(4);
    f.Graph_Y->SaveToStream(o);
    o.WriteInteger(6);
    for (int i = 0; i < 5; ++i) o.WriteStamp(0);
    o.WriteDouble(400.0);
    o.WriteDouble(30.0);
    o.WriteBoolean(true);
    o.WriteInteger(4);
    o.WriteDouble(20.0);
    o.WriteBoolean(false);
    o.WriteDouble(3.0);
    o.WriteDouble(1000.0);
    o.WriteInteger(1);
    o.WriteBoolean(false);
    o.WriteReserved(8);
    WriteFlagSet8(16, o);
    o.WriteInteger(vt_XGraph);
    o.WriteReserved(8);
    // Closes the block begun with 1 above, and must come before the stream is written out.
    o.WriteBlockEnd();
    put(root, "version1", o, "contour_form");
  }
  return 0;
}
