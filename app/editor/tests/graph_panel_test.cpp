/*
 * Exercises the editor's graph panels: name, size and split rules as plain tables, then live
 * panels that are filled, laid out, streamed, copied, imported into and exported. FillCurve and
 * FillContour supply the data, which travels through AssignFrom or a memory stream into another
 * panel whose state is then compared. A stream is rewound before it is read back. Tests that build
 * widgets begin with StartGraphs; the table tests need no setup.
 */
#include "app/editor/graph_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/editorrecords.h"
#include "graph/axes/qaxis.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/style_manager.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "transfer/graphs/contour_targets.h"
#include "transfer/graphs/tests/import_fixtures.h"
#include "transfer/ui/export_dialog.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Call this before a test builds its first panel or graph. Qt widgets need an application object,
// so TestApp comes first.
void StartGraphs() {
  kelo::testing::TestApp();
  InstallXAxisFactory();
}

// Adds 21 points, seven per decade, so f runs from 20 through 200 (i = 7) and 2000 (i = 14) to
// about 14394. The value falls as f grows: with Level 2 it is about 1.96 at first and 0.67 at
// 2000.
void FillCurve(TCurveDataGraph& C, double Level) {
  for (int32_t i = 0; i <= 20; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 7.0);
    C.AddPoint(f, Level / (1.0 + f / 1000.0), 0.0);
  }
  C.UpdateXRange();
}

}  // namespace

TEST(GraphPanel, TypeNames) {
  struct Case {
    const char* Name;
    bool Found;
    int32_t Kind;
  };
  // Names match without regard to case but otherwise in full: one trailing blank is enough for a
  // refusal.
  for (const Case& c : {Case{"Panel_Graph", true, 0}, Case{"panel_contour", true, 1}, Case{"PANEL_CONTOURGRAPH", true, 2},
                        Case{"Panel_Balloon", false, -1}, Case{"", false, -1}, Case{"Panel_Graph ", false, -1}}) {
    int32_t k = -1;
    EXPECT_EQ(PanelKindOfName(c.Name, k), c.Found) << c.Name;
    if (c.Found) {
      EXPECT_EQ(k, c.Kind) << c.Name;
    }
  }
  EXPECT_EQ(PanelTypeName(0), "Panel_Graph");
  EXPECT_EQ(PanelTypeName(2), "Panel_ContourGraph");
  EXPECT_EQ(PanelTypeName(3), "");
  EXPECT_EQ(PanelTypeName(-1), "");
}

TEST(GraphPanel, SizingTable) {
  struct Case {
    TPanelSizeArgs Args;
    bool Contour;
    TGraphSize Want;
  };
  const TGraphSize screen{1000, 800};
  // Height 0 asks for a square: 400 + 28 = 428, cut to 420. A given height also gets the list
  // added, so 300 + 28 = 328 becomes 320. With a fixed aspect the cut comes before the additions:
  // 317 becomes 310, then 310 + 28 + 10 = 348, or 320 for a contour.
  const Case cases[] = {
      // A square graph area plus the legend list (item height 13: 28), cut down.
      {{400, 0, false, 0, 28, screen}, false, {400, 420}},
      {{405, 300, false, 0, 28, screen}, false, {400, 320}},
      {{5, 3, false, 0, 0, screen}, false, {20, 20}},
      {{2000, 1500, false, 0, 28, screen}, false, {1000, 800}},
      // Fixed aspect: the fitted height, cut down, with list and 10 pixels; the width stays.
      {{413, 0, true, 317, 28, screen}, false, {413, 348}},
      // Contour panels have no list.
      {{400, 0, false, 0, 28, screen}, true, {400, 400}},
      {{413, 0, true, 317, 28, screen}, true, {413, 320}},
      {{-50, -1, false, 0, 0, screen}, true, {20, 20}},
  };
  for (const Case& c : cases) {
    const TGraphSize s = PanelSizeFor(c.Args, c.Contour);
    EXPECT_EQ(s.Width, c.Want.Width) << c.Args.Width << "x" << c.Args.Height;
    EXPECT_EQ(s.Height, c.Want.Height) << c.Args.Width << "x" << c.Args.Height;
  }
}

TEST(GraphPanel, SplitTable) {
  struct Case {
    int32_t H, Wanted, L;
    TPanelSplit Want;
  };
  // Wanted 225 is cut to 220 and the other 80 of the 300 go to the list. Wanted 290 would leave
  // the list 10 where it needs 42, so the graph gets 300 - 42 = 258, cut to 250. In each row the
  // two parts add up to the full height, so no strip of the panel stays uncovered.
  const Case cases[] = {
      {20, 15, 28, {20, 0}},     // too low for a list
      {0, 15, 28, {0, 0}},
      {300, 225, 42, {220, 80}},
      {300, 290, 42, {250, 50}},  // the list keeps its minimum
      {295, 280, 14, {295, 0}},   // a list of 15 is dropped
      {300, 5, 42, {10, 290}},
      {100, 100, 90, {10, 90}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPanelHeight(c.H, c.Wanted, c.L), c.Want) << c.H << " " << c.Wanted;
}

TEST(GraphPanel, SetSizeGivesTheGraphAllButTheList) {
  StartGraphs();
  TPanel_Graph p;
  p.LegendItemHeight = 13;
  p.GetGraph()->SetSizingToWindow();
  EXPECT_EQ(p.GraphHeightPercent, 75);
  p.SetSize(400, 0);
  EXPECT_EQ(p.width(), 400);
  EXPECT_EQ(p.height(), 420);
  // SetSize has already added room for the list, so the graph's share rises from 75 to 100 and the
  // list's minimum is what limits it.
  EXPECT_EQ(p.GraphHeightPercent, 100);
  // At 100 percent the graph would want all 420. The list's 28 leave 392, cut to 390, and the list
  // takes the remaining 30.
  p.LayoutChildren(false, 0, {});
  EXPECT_EQ(p.GetGraph()->height(), 390);
  EXPECT_EQ(p.GetLegendList()->height(), 30);
  // A drag of the graph's bottom edge moves the split and the percentage.
  p.LayoutChildren(true, 2, TGraphSize{400, 300});
  EXPECT_EQ(p.GetGraph()->height(), 300);
  // 300 of 420 is 71.4 percent, stored as 72. By the cutting rule of the split table 72 percent is
  // 302 and gives 300 again, while 71 percent is 298 and would shrink the graph to 290.
  EXPECT_EQ(p.GraphHeightPercent, 72);
}

TEST(GraphPanel, BlockRoundTripAndCopy) {
  StartGraphs();
  TPanel_Graph a;
  a.GetCurvesGraph()->SetZLBodeType(bt_Real);
  FillCurve(*a.GetCurvesGraph()->NewCurveZL(21, false, "Woofer", false), 2.0);
  FillCurve(*a.GetCurvesGraph()->NewCurveZL(21, false, "Tweeter", false), 1.0);
  a.SetCaption("  Response  ");
  EXPECT_EQ(a.Caption, "Response");
  a.GraphHeightPercent = 60;
  a.RangeFlags = 4 | 1;
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  s.Rewind();
  TPanel_Graph b;
  b.LoadFromStream(s, false);
  // Reading must stop exactly where writing stopped, or whatever follows the block in a longer
  // stream would be misread.
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(b.Caption, "Response");
  EXPECT_EQ(b.GraphHeightPercent, 60);
  EXPECT_EQ(b.RangeFlags, 5);
  EXPECT_EQ(b.GetCurvesGraph()->GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(b.GetLegendList()->GetLineCount(false), 2);

  // Copying a panel and a graph.
  TPanel_Graph c;
  c.AssignFrom(&b);
  EXPECT_EQ(c.GetCurvesGraph()->GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(c.Caption, "Response");
  TPanel_Graph d;
  // The source is a bare graph, yet the caption arrives too, so it has to be obtained through the
  // graph and not from a panel.
  d.AssignFrom(a.GetGraph());
  EXPECT_EQ(d.GetCurvesGraph()->GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(d.Caption, "Response");
  std::vector<TCurveDataGraph*> curves;
  d.CollectCurves(curves);
  EXPECT_EQ(curves.size(), 2u);

  // Anything else is an internal error.
  TPanel_Contour contour;
  // A contour panel is refused here, although a bare contour graph is accepted in
  // ContourBecomesCurves. ADD_FAILURE is needed because a call that returns normally would skip
  // the catch block and its check.
  try {
    c.AssignFrom(&contour);
    ADD_FAILURE() << "no error";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 114);
  }
  try {
    contour.AssignFrom(a.GetGraph());
    ADD_FAILURE() << "no error";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 114);
  }
}

// A contour of three rows on one abscissa.
void FillContour(TQGraph_Contour& G) {
  TDataKindRec kind{dom_Frequency, dbl_Peak, 1.0};
  TCurveDataListGraph& l = G.CreateDataGrid(21, 3, false, kind);
  for (int32_t i = 0; i < 3; ++i) {
    TCurveDataGraph& c = *l.GetCurve(i);
    // The rows share their abscissa values and lie 1 apart: row 0 goes from 1 to 2, row 2 from 3
    // to 4.
    for (int32_t p = 0; p <= 20; ++p) c.SetPoint(p, 20.0 * std::pow(10.0, p / 7.0), 1.0 + i + p / 20.0, 0.0);
    c.Count = 21;
    c.SetLegend("Angle " + std::to_string(i * 10));
    c.ExtParams.ParamValues[2] = i * 10.0;
    c.SetParamValue(i * 10.0);
  }
  l.CheckCurves();
}

TEST(GraphPanel, ContourBecomesCurves) {
  StartGraphs();
  TQGraph_Contour contour;
  // This contour belongs to no panel, so its caption comes from the callback, which AssignFrom has
  // to ask.
  contour.OnGetCaption = [](TQGraph_Base*, std::string& Text) { Text = "Directivity"; };
  FillContour(contour);
  contour.SetZBodeType(bt_Real);
  contour.SetZRange(TRange{-3.0, 7.0});
  TAxisStepRec step{};
  step.RoundingMode = 2;
  step.LinStep = 1.0;
  contour.SetZRangeSettings(step);
  TGraphLegendFormatRec f;
  contour.GetLegendFormat(4, false, f);
  f.LegendText = "Level";
  contour.SetLegendFormat(4, f);

  TPanel_Graph p;
  // A curve already present shows whether AssignFrom clears the panel first: three curves must
  // remain, not four.
  FillCurve(*p.GetCurvesGraph()->NewCurveZL(21, false, "Gone with the rebuild", false), 1.0);
  p.AssignFrom(&contour);
  TQGraph_Curves& g = *p.GetCurvesGraph();
  // The panel starts afresh; the contour's curves, not its graph block.
  ASSERT_EQ(g.GetCurvesZL().GetCount(), 3);
  EXPECT_EQ(g.GetCurvesZL().GetCurve(2)->GetLegend(), "Angle 20");
  EXPECT_EQ(p.Caption, "Directivity");
  EXPECT_TRUE(g.IsCartesian());
  EXPECT_EQ(g.GetZLBodeType(), bt_Real);
  // The contour's Z settings move to other places: its step settings are read at index 0 here, and
  // its legend format 4 at index 2.
  EXPECT_EQ(g.GetZRangeSettings(0).RoundingMode, 2);
  TGraphLegendFormatRec got;
  g.GetLegendFormat(2, false, got);
  EXPECT_EQ(got.LegendText, "Level");
  EXPECT_EQ(p.GetLegendList()->GetLineCount(false), 3);
}

TEST(GraphPanel, ContourPanelShowsAndKeepsItsContour) {
  StartGraphs();
  TQGraph_Contour source;
  FillContour(source);
  source.SetZRange(TRange{0.0, 5.0});
  TPanel_Contour p;
  EXPECT_EQ(p.RangeFlags, 16);
  p.resize(320, 240);
  p.AssignFrom(&source);
  TQGraph_Contour& g = *p.GetContourGraph();
  EXPECT_TRUE(g.ShowLevelLegend);
  EXPECT_EQ(g.GetData().GetCount(), 3);
  // The panel is never shown, so the test builds the image itself before asking for it.
  g.RebuildBuffer();
  EXPECT_TRUE(g.Buffer(g.ActiveBuffer()).HasImage());
  EXPECT_TRUE(g.GetLevelLegend().HasItems());

  // The panel block goes round unchanged.
  TQStreamer a = TQStreamer::CreateInMemory();
  p.SaveToStream(a);
  a.Rewind();
  TPanel_Contour q;
  q.LoadFromStream(a, true);
  TQStreamer b = TQStreamer::CreateInMemory();
  q.SaveToStream(b);
  // A size mismatch ends the test here, so memcmp cannot read past the shorter block.
  ASSERT_EQ(a.GetSize(), b.GetSize());
  EXPECT_EQ(0, std::memcmp(a.GetMemory(), b.GetMemory(), size_t(a.GetSize())));
  // Equal bytes would not reveal a value that both saves leave out, so the range is also read from
  // the loaded panel.
  EXPECT_EQ(q.GetContourGraph()->GetZRange(), (TRange{0.0, 5.0}));
}

// A contour file imported into the contour graph of a document panel shows as an
// image with a level legend, and exports what was imported.
TEST(GraphPanel, ImportedContourShowsAndExports) {
  StartGraphs();
  TPanel_Contour p;
  p.resize(420, 300);
  TQGraph_Contour& g = *p.GetContourGraph();
  kelo::testing::Imported im = kelo::testing::Import("Param_Coord_x1=30 20 10\nGraph_zAxis_Legend=SPL\n" +
                                                     kelo::testing::ColumnsText(8, 3));
  // The target graph is identified by its stamp, not by a pointer, so g has to exist before the
  // import begins.
  TWekContour t(true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&im[0]);
  t.ArrangeSides();
  t.Fill();
  t.Finish();
  t.Refresh();
  ASSERT_EQ(g.GetData().GetCount(), 3);
  g.Refresh(1 | 2 | 16);
  EXPECT_TRUE(g.Buffer(g.ActiveBuffer()).HasImage());
  EXPECT_TRUE(g.GetLevelLegend().HasItems());
  // Not one colour all over: the rows differ.
  const QImage& image = g.Buffer(g.ActiveBuffer()).Image();
  EXPECT_NE(image.pixel(2, 2), image.pixel(2, image.height() - 3));

  std::unique_ptr<TExportTarget> target = ContourExportTarget(g);
  TExport_Main& e = target->Engine();
  // The format is chosen before SetupEngine and the preview built after it. The preview's text
  // serves as the export, so no file is needed.
  e.Settings.Format = ef_Text;
  target->SetupEngine();
  e.BuildPreview();
  const std::string text = e.List.GetText();
  EXPECT_NE(text.find("Data_Legend="), std::string::npos) << text;
  kelo::testing::Imported back = kelo::testing::Import(text);
  ASSERT_EQ(back.sets.size(), 1u) << text;
}

TEST(GraphPanel, CreatedForDocuments) {
  StartGraphs();
  TQGraph_Curves source;
  source.SetGraphCaption("Source");
  FillCurve(*source.NewCurveZL(21, false, "One", false), 1.0);
  QObject host;
  int clicks = 0;
  // With a null parent the caller owns the panel. It is declared after source, host and clicks, so
  // it is destroyed before the objects its callbacks refer to.
  std::unique_ptr<TPanel_GraphBase> p(CreatePanelForGraph(
      source, nullptr, 0x00E0F0FF, nullptr, nullptr, [&host] { return &host; },
      [&clicks](TPanel_GraphBase*, QObject*) { ++clicks; }));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->PanelKind, pk_Graph);
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(p->OutputMode(), 2);
  EXPECT_EQ(p->HostBackground(), TColor(0x00E0F0FF));
  EXPECT_EQ(p->GetGraph()->GetHostEditor(), &host);
  EXPECT_TRUE(p->GetGraph()->IsProcessWindowActive());
  p->GetGraph()->SetGraphCaption("Renamed");
  EXPECT_EQ(p->Caption, "Renamed");
  std::string caption;
  p->GetGraph()->GetGraphCaption(caption);
  EXPECT_EQ(caption, "Renamed");
  // Kind 2 has a type name, yet no panel is created for it, so callers must expect null.
  EXPECT_EQ(CreateGraphPanel(2, clWhite, nullptr, nullptr, {}, {}), nullptr);
  std::unique_ptr<TPanel_GraphBase> c(CreateGraphPanel(1, clWhite, nullptr, nullptr, {}, {}));
  EXPECT_EQ(c->PanelKind, pk_Contour);
  EXPECT_TRUE(c->GetGraph()->IsContour());
}

TEST(GraphPanel, PageSetupBlock) {
  TEditorPrintSetupRec r;
  r.Unit = 1;
  r.LeftMargin = 1.5;
  r.BottomMargin = 0.25;
  r.Options = 0x15;
  r.HeaderFont.Name = "Arial";
  r.Text1 = "Office printer";
  r.Orientation = 2;
  r.PaperSize = 1;
  r.Text2 = "not in this block";
  TQStreamer s = TQStreamer::CreateInMemory();
  WritePageSetupBlock(s, r);
  s.Rewind();
  TEditorPrintSetupRec back;
  ReadPageSetupBlock(s, back);
  EXPECT_TRUE(s.AtEnd());
  // Text2 is not stored and comes back empty. Clearing it in the source lets one comparison cover
  // the other fields.
  r.Text2.clear();
  EXPECT_EQ(back, r);
}

TEST(GraphPanel, DocumentLayoutStyleIsApplied) {
  StartGraphs();
  TQGraph_Curves source;
  // Panel creation finds the style without being handed the manager, so the manager is shared
  // state and is freed at the end of the test.
  TStyleManager& m = CreateStyleManager();
  auto layout = std::make_unique<TGraphStyle_Layout>("Report");
  layout->Reset();
  layout->Curves.LineWidth = 3;
  m.AddStyle(std::move(layout));
  TGraphStyle_Editor editor("Doc");
  struct Case {
    const char* Name;
    int32_t Width;
  };
  const int32_t before = source.Layout().Curves.LineWidth;
  // The lookup ignores case. An unknown or empty name is no error: the panel keeps the line width
  // of the source graph.
  for (const Case& c : {Case{"report", 3}, Case{"Missing", before}, Case{"", before}}) {
    editor.GraphSetup.LayoutStyleName = c.Name;
    std::unique_ptr<TPanel_GraphBase> p(CreatePanelForGraph(source, &editor, clWhite, nullptr, nullptr, {}, {}));
    EXPECT_EQ(p->GetGraph()->Layout().Curves.LineWidth, c.Width) << c.Name;
  }
  FreeStyleManager();
}
