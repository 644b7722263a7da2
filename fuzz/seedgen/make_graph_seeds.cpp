// Writes the seed corpora of the graph framework's fuzz targets from its own writers.
// Usage: fuzz_make_graph_seeds <fuzz folder>
#include <QApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curvedata/model/curve.h"
#include "foundation/stream/streamer.h"
#include "graph/annot/graph_annot.h"
#include "graph/axes/axis_streams.h"
#include "graph/base/graph_files.h"
#include "graph/base/graph_startup.h"
#include "graph/base/qgraph_base.h"
#include "graph/annot/graph_annot.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rtf_writer.h"
#include "graph/style/style_manager.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Builds small style, axis, marker, annotation, rich-text and graph objects, or writes older
// layouts value by value, and stores the bytes as corpus/target/name below g_root, which main must
// set first. Most seeds are written to a memory stream, copied out by bytesOf and saved by put.
// The style and axis seeds run without a Qt application. graphBlockSeeds then opens one that also
// serves the marker, annotation and rich-text seeds, and it is gone before graphItemsSeeds opens
// its own, since Qt allows one at a time.
fs::path g_root;

// Creates the target's folder on demand and replaces a seed of the same name. The temporary stream
// is closed at the end of the statement, so the file is complete when put returns.
void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path dir = g_root / "corpus" / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> bytesOf(TQStreamer& s) { return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize()); }

// All three seeds go to the same target, so its reader meets layout and picture styles alike. The
// changed style names its ancestor by text and is not linked to a style object.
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
  // These eight bytes are just the PNG signature; no image data follows.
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

// Writes the blocks one after another into a single stream. Nothing here records where a block
// starts, so the order of the calls is part of the seed's format.
void axisSeeds() {
  TQStreamer s = TQStreamer::CreateInMemory();
  // Gives 1 + 4 + 32 = 37: bit 0, the value 2 in the field that starts at bit 1, and bit 5.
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
  // This range belongs to another display type than the one selected above, so the record holds
  // settings for a type not on display.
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
  // The edges nest as 10 < 20 < 60 < 80, with the B pair inside the A pair, and all lie within the
  // x range of 0 to 100.
  w.LowerA = 10.0, w.LowerB = 20.0, w.UpperB = 60.0, w.UpperA = 80.0;
  w.LowerSoft = true;
  graph.ProcWin().SetRecord(w);
  TQStreamer a = TQStreamer::CreateInMemory();
  graph.SaveToStream(a);
  put("marker_block", "v5_three_markers", bytesOf(a));

  TQGraph_Marker old;
  TQStreamer b = TQStreamer::CreateInMemory();
  // The qualified call writes just the base class part. The marker block behind it is then written
  // by hand, because the marker class's own SaveToStream would write the present layout.
  old.TQGraph_Base::SaveToStream(b);
  b.WriteBlockBegin(1);
  // Must equal the number of types in the loop below. Each marker is a type, a block of two
  // doubles and a process window; a cross has an extra empty block before the window.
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

  TQGraph_Marker annotated;
  annotated.SetXRange(TRange{0.0, 100.0});
  auto* note = annotated.Annotations.AddNew<TGraphAnnot>(&annotated, "Resonance");
  note->PosX = 0.3;
  note->UpdateView();
  annotated.Annotations.AddNew<TGraphAnnot>(&annotated, "Plain");
  TQStreamer c = TQStreamer::CreateInMemory();
  annotated.SaveToStream(c);
  put("marker_block", "v5_two_annotations", bytesOf(c));
}

// Annotation blocks: a plain one, one with a document and all modes set, and
// an old parameter block of version 2 with the legacy flags.
void annotBlockSeeds() {
  TGraphAnnot plain(nullptr, "Plain");
  TQStreamer a = TQStreamer::CreateInMemory();
  plain.SaveToStream(a);
  put("annot_block", "plain", bytesOf(a));

  TGraphAnnot rich(nullptr, "Peak at 1 kHz");
  rich.PosX = -0.5;
  rich.PosY = 0.75;
  rich.UpdateView();
  TAnnotParamClass& p = rich.Param();
  p.StyleName = "Red circle";
  p.Shape = ash_Circle;
  p.BackMode = abm_Transparent;
  p.FrameMode = afm_Own;
  p.FrameColor = 0x0000FF;
  p.FrameWidth = 3;
  p.RelWidth = 0.4;
  TQStreamer b = TQStreamer::CreateInMemory();
  rich.SaveToStream(b);
  put("annot_block", "document_circle", bytesOf(b));

  TQStreamer c = TQStreamer::CreateInMemory();
  // Written value by value, since the writer used above produces the newer form. The position
  // block encloses the parameter block, which encloses a block of four flags and, near its end,
  // one of three raw bytes preceded by their count. No call passes a field name, so the sequence
  // and types of the calls are the layout; moving one shifts the meaning of those after it.
  c.WriteBlockBegin(1);
  c.WriteDouble(0.1);
  c.WriteDouble(0.2);
  c.WriteBlockBegin(2);
  c.WriteString("Old");
  c.WriteBlockBegin(1);
  c.WriteInteger(4);
  for (int i = 0; i < 4; ++i) c.WriteBoolean(false);
  c.WriteBlockEnd();
  c.WriteEnum(0);
  c.WriteEnum(2);
  c.WriteReserved(1);
  c.WriteInteger(120);
  c.WriteBoolean(false);
  c.WriteString("");
  c.WriteReserved(4);
  c.WriteBoolean(true);
  c.WriteColor(0xC0FFFF);
  c.WriteBoolean(true);
  c.WriteBoolean(false);
  c.WriteBoolean(true);
  c.WriteColor(0);
  c.WriteInteger(1);
  c.WriteDouble(0.3);
  c.WriteDouble(0.1);
  c.WriteString("Other editor");
  c.WriteBlockBegin(1);
  c.WriteInteger(3);
  c.WriteBuffer("abc", 3);
  c.WriteBlockEnd();
  c.WriteBlockEnd();
  c.WriteBlockEnd();
  put("annot_block", "v1_legacy_params", bytesOf(c));
}

// Stored rich-text documents: plain text, and bold text with a picture and a curve link.
void richTextSeeds() {
  TRichDocument d;
  d.SetPlainText("Line one\nLine two");
  put("rich_document", "plain_two_lines", d.SaveToBytes());
  // The same document is extended from here on, so the second seed still begins with the two plain
  // lines.
  TRVTextStyle bold;
  bold.Style = fsBold;
  d.Style().AddTextStyle(bold);
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(Qt::blue);
  // Registers the pixels under the name that the image format uses below, so the picture resolves
  // without a file on disk.
  d.Document().addResource(QTextDocument::ImageResource, QUrl("p.png"), img);
  QTextCursor c(&d.Document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  // The run carries a style number and no font weight of its own; its boldness has to come from
  // the document's style list.
  f.setProperty(TQRichViewEdit::TextStyleNoProperty, 1);
  c.insertText("bold", f);
  QTextImageFormat i;
  i.setName("p.png");
  c.insertImage(i);
  TCurveDataBase curve;
  curve.Id = 77;
  AddCurveLegend(d, curve, "legend");
  d.Format();
  put("rich_document", "bold_picture_link", d.SaveToBytes());
  const std::string rtf = SaveRichDocumentAsRTF(d.Document(), d.Style());
  put("rtf_reader", "written_bold_picture_link", std::vector<uint8_t>(rtf.begin(), rtf.end()));
}

// Graph blocks of each kind (without an x axis, which the graph only has with
// the axis library), and one older block without a layout style.
void graphBlockSeeds() {
  // Must come before the QApplication, which picks its platform plugin when constructed. The last
  // argument 0 keeps a platform already set by the caller. The setting stays in force for
  // graphItemsSeeds, which does not repeat it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  // Qt keeps referring to argc and argv, so they are declared before the application and outlive
  // it.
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
    // A logarithmic axis needs a range above zero, so the Cartesian graph gets 20 to 20000, while
    // the linear ones can start at 0.
    graph.SetXScaleType(kind == gk_Cartesian ? st_LogPos : st_Linear);
    graph.SetXRange(kind == gk_Cartesian ? TRange{20.0, 20000.0} : TRange{0.0, 10.0});
    const std::string bytes = GraphFileBytes(graph);
    put("graph_file", "kind" + std::to_string(kind), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // Called after InitGraphFramework because these graphs need their x axis, and while the
  // application above still exists.
  markerBlockSeeds();
  annotBlockSeeds();
  // Empties the axis factory again, so graphs created later, as in graphItemsSeeds, are built
  // without it.
  SetXAxisFactory({});
  richTextSeeds();
}

// Style files: the default set, and one with an inheriting layout style and a tree.
void styleFileSeeds() {
  const fs::path tmp = fs::temp_directory_path() / "kelo_style_seed.kelt";
  // The manager saves to a file, so the bytes take a detour through one temporary file,
  // overwritten by each save and removed at the end. The empty braces stand for the end-of-stream
  // iterator.
  auto save = [&](TStyleManager& m, const std::string& name) {
    m.SaveToFile(tmp.string());
    std::ifstream in(tmp, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    put("style_file", name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  };
  TStyleManager m(7);
  m.SetDefaults();
  save(m, "defaults");
  auto wide = std::make_unique<TGraphStyle_Layout>("Wide");
  wide->Reset();
  // Needs the styles from SetDefaults, as the result of FirstOfKind is dereferenced. The line
  // width is set last, so neither Reset nor InheritFrom can replace it.
  wide->InheritFrom(*m.FirstOfKind(gst_Layout));
  wide->Curves.LineWidth = 3;
  m.AddStyle(std::move(wide));
  m.Tree = {1, 2, 3, 4};
  m.NewControl.Names[0] = "Wide";
  save(m, "inheriting");
  fs::remove(tmp);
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
    // The list gets a plain pointer while owned takes over the object. The move leaves the marker
    // at its address, so the pointer holds as long as owned lives, which covers both uses below.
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
  TGraphAnnot note(&graph, "Note");
  TGraphItemsClipboardList annots(&graph);
  annots.Add(&note);
  annots.Add(owned[0]);
  put("graph_items", "annotation_and_marker", annots.StreamBytes());
}

// The style manager's tree layout (fuzz_style_tree names its styles by the stamps 1000 to 1005):
// many nodes of styles gone, one holding a chain of styles; nesting past the reader's depth
// limit; counts with no nodes behind them.
void writeTreeNodes(TQStreamer& S, int32_t Stale, int32_t Depth) {
  S.WriteBlockBegin(1);
  // With Depth above 0 the level has one node, whose child list is one level shallower; at 0 it
  // has Stale nodes. So (2000, 0) writes 2000 siblings, of which number 1000, counted from 0, is
  // named 1002 and holds the chain 1002, 1001; the others are named 999999 and have empty child
  // lists. The recursive calls pass Stale as 0, so a chain ends in a block with count 0.
  S.WriteInteger(Depth > 0 ? 1 : Stale);
  for (int32_t i = 0; i < (Depth > 0 ? 1 : Stale); ++i) {
    S.WriteBoolean(true);
    S.WriteString(Depth > 0 ? std::to_string(1000 + Depth % 6) : i == Stale / 2 ? "1002" : "999999");
    S.WriteBoolean(false);
    if (Depth > 0)
      writeTreeNodes(S, 0, Depth - 1);
    else if (i == Stale / 2)
      writeTreeNodes(S, 0, 2);
    else
      writeTreeNodes(S, 0, 0);
  }
  S.WriteBlockEnd();
}

void styleTreeSeeds() {
  TQStreamer wide = TQStreamer::CreateInMemory();
  writeTreeNodes(wide, 2000, 0);
  put("style_tree", "stale_nodes", bytesOf(wide));
  TQStreamer deep = TQStreamer::CreateInMemory();
  // Nests 300 nodes, named 1000, 1005, 1004 and so on by Depth % 6, down to 1001 and an empty
  // list.
  writeTreeNodes(deep, 0, 300);
  put("style_tree", "past_depth_limit", bytesOf(deep));
  // The first count is the largest signed 32-bit value, the second reads as -1 when taken as
  // signed. Behind either stands one node, cut off before its second flag and child list.
  const std::pair<const char*, uint32_t> counts[] = {{"count_2_31", 0x7FFFFFFF}, {"count_minus", 0xFFFFFFFF}};
  for (const auto& [name, count] : counts) {
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteBlockBegin(1);
    s.WriteCardinal(count);
    s.WriteBoolean(true);
    s.WriteString("1000");
    s.WriteBlockEnd();
    put("style_tree", name, bytesOf(s));
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_graph_seeds <fuzz folder>\n");
    return 2;
  }
  g_root = argv[1];
  styleSeeds();
  styleFileSeeds();
  styleTreeSeeds();
  axisSeeds();
  graphBlockSeeds();
  graphItemsSeeds();
  return 0;
}
