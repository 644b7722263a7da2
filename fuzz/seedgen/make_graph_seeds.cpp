// Writes the seed corpora of the graph framework's fuzz targets from its own writers.
// Usage: fuzz_make_graph_seeds <fuzz folder>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/stream/streamer.h"
#include "graph/axes/axis_streams.h"
#include "graph/base/graph_files.h"
#include "graph/base/graph_startup.h"
#include "graph/base/qgraph_base.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

fs::path g_root;

void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path dir = g_root / "corpus" / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> bytesOf(TQStreamer& s) { return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize()); }

void styleSeeds() {
  TGraphStyle_Layout reset("Default");
  TQStreamer a = TQStreamer::CreateInMemory();
  reset.SaveToStream(a);
  put("layout_style", "reset", bytesOf(a));

  TGraphStyle_Layout changed("Report");
  changed.AncestorName = "Default";
  changed.General.GridLines[8].PaintType = 2;
  changed.Fonts.FontName = "DejaVu Sans";
  changed.Fonts.Groups[fg_Marker].SizeDiff = 3;
  changed.UserIcons.ShowIcon = true;
  changed.UserIcons.Kind1 = uik_PNG;
  changed.UserIcons.FileName1 = "logo.png";
  changed.UserIcons.Data1 = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  changed.DefRanges.EnforceRanges = true;
  changed.DefRanges.CartesianX = TAxisScalingRec{0, st_LogPos, TAxisStepRec{0, 0, 2, 0, 1}, 0, 20, 20000};
  TQStreamer b = TQStreamer::CreateInMemory();
  changed.SaveToStream(b);
  put("layout_style", "changed", bytesOf(b));

  TGraphStyle_Picture picture("Print");
  TQStreamer c = TQStreamer::CreateInMemory();
  picture.SaveToStream(c);
  put("layout_style", "picture", bytesOf(c));
}

void axisSeeds() {
  TQStreamer s = TQStreamer::CreateInMemory();
  uint8_t flags = 1 | (2 << 1) | 32;
  s.WriteBuffer(&flags, 1);
  TAxisBaseStoredRec base;
  base.ScaleType = st_LogPos;
  base.LegacyLegendText = "f";
  WriteAxisBaseBlock(base, s);
  TXAxisStoredRec x;
  x.LinRange = TRange{20, 20000};
  x.LinHistory[0] = x.LinRange;
  WriteXAxisBlock(x, s);
  WriteYAxisBlock(x, TAxisIsoRec{1, 0, 2, 0, 0}, s);
  TValueAxisStoredRec z;
  z.DisplayType = bt_Ampl;
  z.AxisTypes[bt_Ampl] = st_LogPos;
  z.LinRanges[bt_LeveldB] = TRange{-50, 10};
  WriteValueAxisBlock(z, s);
  WriteContourTopRules(TContourTopRules{}, s);
  WriteViewSettingsRec(TViewSettingsRec{}, s);
  WriteFlagSet8(0x81, s);
  put("axis_records", "all_blocks", bytesOf(s));
}

// Marker graphs (with the x axis): all three marker types and a process
// window, and an old block holding a process window after every marker.
void markerBlockSeeds() {
  TQGraph_Marker graph;
  graph.SetXRange(TRange{0.0, 100.0});
  graph.CreateMarker(mtc_Line, {25.0, 0.0});
  graph.CreateMarker(mtc_Cross, {40.0, 2.0});
  graph.CreateMarker(mtc_LevelLegend, {-6.0, 0.0});
  graph.AnnotStyleName = "Notes";
  TProcWinRec w;
  w.Active = true;
  w.Kind = 2;
  w.LowerA = 10.0, w.LowerB = 20.0, w.UpperB = 60.0, w.UpperA = 80.0;
  w.LowerSoft = true;
  graph.ProcWin().SetRecord(w);
  TQStreamer a = TQStreamer::CreateInMemory();
  graph.SaveToStream(a);
  put("marker_block", "v5_three_markers", bytesOf(a));

  TQGraph_Marker old;
  TQStreamer b = TQStreamer::CreateInMemory();
  old.TQGraph_Base::SaveToStream(b);
  b.WriteBlockBegin(1);
  b.WriteInteger(2);
  for (int32_t type : {mtc_Line, mtc_Cross}) {
    b.WriteInteger(type);
    b.WriteBlockBegin(1);
    b.WriteDouble(30.0 + type);
    b.WriteDouble(1.0);
    b.WriteBlockEnd();
    if (type == mtc_Cross) {
      b.WriteBlockBegin(1);
      b.WriteBlockEnd();
    }
    old.ProcWin().SaveToStream(b);
  }
  b.WriteBlockEnd();
  put("marker_block", "v1_two_windows", bytesOf(b));
}

// Graph blocks of each kind (without an x axis, which the graph only has with
// the axis library), and one older block without a layout style.
void graphBlockSeeds() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "fuzz_make_graph_seeds";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  for (int32_t kind : {gk_Cartesian, gk_Polar, gk_Contour}) {
    TQGraph_Base graph;
    graph.SetGraphKind(kind);
    graph.Info = "seed";
    graph.Layout().General.FrameType = kind;
    TQStreamer s = TQStreamer::CreateInMemory();
    graph.SaveToStream(s);
    put("graph_block", "v4_kind" + std::to_string(kind), bytesOf(s));
  }
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(2);
  s.WriteStamp(42);
  s.WriteEnum(1);
  s.WriteDouble(0.75);
  s.WriteString("old");
  s.WriteBlockEnd();
  put("graph_block", "v2", bytesOf(s));

  // Graph files of each kind, with the x axis.
  InitGraphFramework();
  for (int32_t kind : {gk_Cartesian, gk_Polar, gk_Contour, gk_Balloon}) {
    TQGraph_Base graph;
    graph.SetGraphKind(kind);
    graph.Info = "file seed";
    graph.SetXScaleType(kind == gk_Cartesian ? st_LogPos : st_Linear);
    graph.SetXRange(kind == gk_Cartesian ? TRange{20.0, 20000.0} : TRange{0.0, 10.0});
    const std::string bytes = GraphFileBytes(graph);
    put("graph_file", "kind" + std::to_string(kind), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  markerBlockSeeds();
  SetXAxisFactory({});
}

}  // namespace

// Graph-items streams: markers of every type, and styles.
void graphItemsSeeds() {
  int argc = 1;
  char name[] = "fuzz_make_graph_seeds";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TQGraph_Marker graph;
  TGraphItemsClipboardList markers(&graph);
  TObjList<TGraphMarkerLine> owned;
  for (int32_t type : {mtc_Line, mtc_Cross, mtc_LevelLegend}) {
    auto made = CreateMarkerOfType(type, &graph);
    made->SetPosition(TMarkerPosRec{10.0 * (type + 1), 0.5});
    markers.Add(made.get());
    owned.Add(std::move(made));
  }
  put("graph_items", "three_markers", markers.StreamBytes());
  TGraphStyle_Layout layout("Seed layout");
  TGraphStyle_Picture picture("Seed picture");
  TGraphItemsClipboardList styles(&graph);
  styles.Add(&layout);
  styles.Add(&picture);
  put("graph_items", "two_styles", styles.StreamBytes());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_graph_seeds <fuzz folder>\n");
    return 2;
  }
  g_root = argv[1];
  styleSeeds();
  axisSeeds();
  graphBlockSeeds();
  graphItemsSeeds();
  return 0;
}
