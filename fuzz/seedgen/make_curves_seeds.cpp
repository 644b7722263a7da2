// Writes the seed corpus of the curves-graph fuzz target from the graph's own writer.
// Usage: fuzz_make_curves_seeds <fuzz folder>
#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/clipboard/clip_curves.h"
#include "graph_curves/control/qgraph_curves.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Saves curves graphs and clipboard streams to memory and writes their bytes as corpus files, the
// clipboard ones under a target of their own. fill gives the curves smooth data over a fixed x
// range. The clipboard seeds share one graph, and the second reuses a curve from the first.
void put(const fs::path& root, const std::string& name, TQStreamer& s, const char* target = "curves_graph") {
  const fs::path dir = root / "corpus" / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(s.GetMemory()), static_cast<std::streamsize>(s.GetSize()));
}

// Spreads the points evenly on a log scale from 20 to 20000: four points give 20, 200, 2000 and
// 20000. Points must be at least 2, as Points - 1 is the divisor.
void fill(TCurveDataGraph* c, int32_t Points, double Scale) {
  for (int32_t i = 0; i < Points; ++i) {
    const double f = 20.0 * std::pow(10.0, 3.0 * i / (Points - 1));
    c->AddPoint(f, Scale / (1.0 + f / 1000.0), 0.1 * i);
  }
  // Needed once the points are in, so that the range covers them.
  c->UpdateXRange();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Set before QApplication is constructed, which reads it; a value already in the environment
  // stays.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InstallXAxisFactory();
  const fs::path root = argv[1];
  {
    TQGraph_Curves g;
    TQStreamer s = TQStreamer::CreateInMemory();
    g.SaveToStream(s);
    put(root, "empty", s);
  }
  {
    TQGraph_Curves g;
    g.SetZLBodeType(bt_LeveldB);
    g.SetZRBodeType(bt_Phase);
    // The number of points passed to fill matches the number the curve was created with.
    fill(g.NewCurveZL(8, true, "left", false), 8, 1.0);
    fill(g.NewCurveZR(5, true, "right", false), 5, 2.0);
    TQStreamer s = TQStreamer::CreateInMemory();
    g.SaveToStream(s);
    put(root, "both_sides", s);
  }
  {
    TQGraph_Curves g;
    g.SetGraphKind(gk_Polar);
    g.SetZLBodeType(bt_Ampl);
    g.SetZLAxisType(st_LogPos);
    fill(g.NewCurveZL(6, false, "polar", false), 6, 1.0);
    TQStreamer s = TQStreamer::CreateInMemory();
    g.SaveToStream(s);
    put(root, "polar", s);
  }
  // Curves streams of the clipboard: both sides, and one curve of the right side only.
  {
    TQGraph_Curves g;
    TClipCurvesPaste both;
    both.AddCurve(g.NewCurveZL(4, true, "left", false));
    // fill works on the last entry of the list, so it must directly follow the AddCurve it belongs
    // to.
    fill(both.Curves().back(), 4, 1.0);
    both.AddCurve(g.NewCurveZR(3, false, "right", false));
    fill(both.Curves().back(), 3, 2.0);
    both.WriteToStream(g);
    put(root, "both_sides", both.Streamer(), "curves_clipboard");
    TClipCurvesPaste right;
    right.Cut = true;
    // The last curve of the first paste is the right-hand one, so this stream has no left curve.
    right.AddCurve(both.Curves().back());
    right.WriteToStream(g);
    put(root, "right_only_cut", right.Streamer(), "curves_clipboard");
  }
  return 0;
}
