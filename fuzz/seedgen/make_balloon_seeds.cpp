// Writes the seed corpora of the balloon fuzz targets from the program's own writers.
// Usage: fuzz_make_balloon_seeds <fuzz folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/stream/streamer.h"
#include "graph_balloon/core/arcball.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph/axes/qaxis.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_balloon/window/balloon_graph_form.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Builds balloon data, graphs and forms in memory, saves each to a stream and writes the stream's
// bytes as one corpus file. Three targets get two seeds each: one from a plain object, one from an
// object filled with the test balloon. main sets this folder once, and put reads it for each file,
// so it must be set before the first seed is made.
fs::path g_root;

// Writes the whole memory of the stream, whatever its position, and replaces a file of the same
// name, so a repeated run refreshes the corpus.
void put(const std::string& target, const std::string& name, TQStreamer& s) {
  const fs::path dir = g_root / "corpus" / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(s.GetMemory()), static_cast<std::streamsize>(s.GetSize()));
}

void balloonBlockSeeds() {
  TBallonData ico;
  ico.MakeIcosahedron();
  TQStreamer a = TQStreamer::CreateInMemory();
  ico.SaveToStream(a);
  // The arc ball goes into the same stream straight after the balloon data, so one seed carries
  // both records back to back.
  TArcBall(0, {-60, 0, 0}).SaveToStream(a);
  put("balloon_block", "icosahedron", a);

  TCurveDataListBallon list;
  MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
  TBallonData built;
  built.Build(list, 1.0);
  // Uses the same list the balloon was built from, so values and geometry belong together.
  built.UpdateValues(list, true, 1000.0);
  built.SetRotation({{10, 0, 5}, true});
  TQStreamer b = TQStreamer::CreateInMemory();
  built.SaveToStream(b);
  TArcBall(2, {30, 40, 50}).SaveToStream(b);
  put("balloon_block", "test_balloon", b);
}

void balloonGraphSeeds() {
  // Comes before the graphs, as Qt needs an application object before any widget is constructed.
  OffscreenApp();
  TQGraph_Ballon fresh;
  TQStreamer a = TQStreamer::CreateInMemory();
  fresh.SaveToStream(a);
  put("balloon_graph", "new_graph", a);

  TCurveDataListBallon list;
  MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
  TQGraph_Ballon g;
  g.SetData(list);
  g.UpdateValues(list, true, 1000.0);
  g.SetDisplayType(bt_LeveldB);
  g.SetScaleType(st_LinearZero);
  g.SetValueRange(TRange{-20, 0});
  g.SetValueRange(TRange{-30, 0});
  g.SetViewFlags(bvf_Contour | bvf_Points);
  g.SetUserBlob("host", 4);
  TQStreamer b = TQStreamer::CreateInMemory();
  g.SaveToStream(b);
  put("balloon_graph", "test_balloon", b);
}

void balloonFormSeeds() {
  OffscreenApp([] { InstallXAxisFactory(); });
  TForm_BallonGraph fresh(nullptr, false);
  TQStreamer a = TQStreamer::CreateInMemory();
  fresh.SaveToStream(a);
  put("balloon_form", "new_form", a);

  TForm_BallonGraph f(nullptr, false);
  MakeTestBalloonList(bmt_IcosahedronCentres, f.BallonList(), 1);
  // The list was filled in place through BallonList(), so the form has to be told of the new data.
  f.DataChanged();
  f.Scan.NumPoints = 12;
  f.RmsSettings.YIntegration = true;
  f.RmsSettings.XIntegration = true;
  f.RmsSettings.PowerOn = true;
  // Repeated because the scan and read-out settings changed after the first call; the save follows
  // only then.
  f.DataChanged();
  f.NotifyGraphsChanged();
  TQStreamer b = TQStreamer::CreateInMemory();
  f.SaveToStream(b);
  put("balloon_form", "test_balloon", b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <fuzz folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  balloonBlockSeeds();
  balloonGraphSeeds();
  balloonFormSeeds();
  return 0;
}
