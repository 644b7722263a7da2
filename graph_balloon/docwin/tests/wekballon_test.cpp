/*
 * Drives the balloon window as a user and a document file would: it creates pages, asks for
 * command states, repeats processing, saves, loads and copies. The fixture replaces the static
 * thread maker with one that notes its arguments and returns no thread, so a repeat can be checked
 * without running it. Stream tests use the window's own writer and also blocks written by hand in
 * the two earlier layouts. Windows made with cm_Ready are followed by AfterCreate, those made with
 * cm_Loading by LoadFromStream and then AfterLoad.
 */
#include "graph_balloon/docwin/wekballon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>

#include "app/docwin/tests/docwin_test_support.h"
#include "app/docwin/wekdoc.h"
#include "app/names/names.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/base_proc_thread.h"
#include "proc_core/dialogs/create_contour_dialog.h"
#include "foundation/formula/parser.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/docwin/ballon_assembler_form.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_balloon/window/balloon_scan_dialog.h"
#include "graph_contour/control/qgraph_contour.h"

namespace kelo {
namespace {

// Records what a run would be given, and starts nothing.
struct TRunRecord {
  int32_t Runs = 0;
  // Bit mask with 1u << kind set for a kind that was asked for.
  uint32_t Kinds = 0;
  // True when a compiled parser was handed over for that formula; null means there was none to
  // run.
  bool Ordinate = false, Abscissa = false, Coordinates = false;
};

// What a page of the first balloon windows stored: the balloon's list, then its graph.
void WriteBalloonOnly(TForm_BallonGraph& F, TQStreamer& S) {
  // No block is opened here: one caller wraps this in the window's own version 1 block, the other
  // in a version 1 block per page.
  F.BallonList().SaveToStream(S);
  F.Graph_Ballon->SaveToStream(S);
}

// A page read back holds the balloon of Source, meshed, with its scan contour and both cuts.
void ExpectViewsBuilt(TForm_BallonGraph& F, TForm_BallonGraph& Source) {
  // The list must not be empty before curve 0 is read. A failed ASSERT leaves this helper but not
  // the calling test, which goes on with its next statement.
  ASSERT_EQ(F.BallonList().GetCount(), Source.BallonList().GetCount());
  ASSERT_GT(F.BallonList().GetCount(), 0);
  EXPECT_EQ(F.BallonList().GetCurve(0)->GetPointCount(), Source.BallonList().GetCurve(0)->GetPointCount());
  EXPECT_GT(F.Graph_Ballon->Data().GetTriangleCount(), 0);
  // The scan contour holds one curve per scan position, so its count follows Scan and not the
  // number of balloon curves.
  EXPECT_EQ(F.Graph_Contour->GetData().GetCount(), F.Scan.NumPoints);
  for (int32_t slot : {TForm_BallonGraph::cs_AbscMain, TForm_BallonGraph::cs_PolarMain}) {
    // Asserted because the next line dereferences the curve.
    ASSERT_NE(F.CurveOf(slot), nullptr) << slot;
    EXPECT_GT(F.CurveOf(slot)->GetPointCount(), 0) << slot;
  }
}

class WekBallonTest : public testing::DocWinTest {
 protected:
  void SetUp() override {
    DocWinTest::SetUp();
    InitGraphFramework();
    InstallXAxisFactory();
    InitProcPreferences();
    InitGeneralPrefs();
    // The maker is a static shared by all windows of the process, so its value is kept here and
    // put back in TearDown.
    FSavedMaker = TForm_WekBallon::ProcThreadMaker();
    // The three parsers have the same type, so a swapped order would still compile. It is
    // ordinate, coordinates, abscissa, matching the call in RepeatAll.
    TForm_WekBallon::ProcThreadMaker() = [this](TForm_WekBallon&, uint32_t Kinds, std::unique_ptr<TNumParser> Ordinate,
                                                std::unique_ptr<TNumParser> Coordinates,
                                                std::unique_ptr<TNumParser> Abscissa) {
      ++Run.Runs;
      Run.Kinds = Kinds;
      Run.Ordinate = Ordinate != nullptr;
      Run.Coordinates = Coordinates != nullptr;
      Run.Abscissa = Abscissa != nullptr;
      // With a null thread the window stays idle, so a second RepeatAll in the same test is not
      // turned away as already running.
      return std::unique_ptr<TBaseProcThread>();
    };
  }
  void TearDown() override {
    // The recording lambda captures the fixture; left installed, it would point to a destroyed
    // object in later tests.
    TForm_WekBallon::ProcThreadMaker() = FSavedMaker;
    DocWinTest::TearDown();
  }
  static bool Enabled(TForm_WekBallon& W, const char* Name) {
    // The window recognises commands by object name, so a throwaway action with the right name
    // stands for the real menu entry.
    QAction a(Name);
    a.setObjectName(Name);
    EXPECT_TRUE(W.UpdateAction(&a)) << Name;
    return a.isEnabled();
  }
  static std::vector<int32_t> Kinds(TForm_WekBallon& W) {
    std::vector<int32_t> k;
    // Page 0 is the Doc page and has no Kind; the cast is valid from page 1 on.
    for (int i = 1; i < W.PageCount(); ++i)
      k.push_back(static_cast<TTabSheet_BallonProc*>(W.PageControl()->widget(i))->Kind);
    return k;
  }
  TRunRecord Run;
  TForm_WekBallon::TProcThreadMaker FSavedMaker;
};

TEST_F(WekBallonTest, NewWindowHasDocAndOriginalThatStay) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  ASSERT_EQ(w.PageCount(), 2);
  EXPECT_EQ(w.PageControl()->tabText(0), "Doc");
  EXPECT_EQ(w.PageControl()->tabText(1), "Original");
  // The name is "tshb_" followed by the processing kind, so this also pins pk_Original to 0.
  EXPECT_EQ(w.PageControl()->widget(1)->objectName(), "tshb_0");
  EXPECT_FALSE(w.HasCloseButton(0));
  EXPECT_FALSE(w.HasCloseButton(1));
  for (int i : {0, 1}) {
    // The close command is judged by the current page, so each page has to be shown before it is
    // asked.
    w.PageControl()->setCurrentIndex(i);
    EXPECT_FALSE(Enabled(w, "Action_Proc_Close"));
    EXPECT_FALSE(w.ClosePage(i));
  }
  // The page's read-outs and projection dialog are offered on balloon pages only.
  w.PageControl()->setCurrentIndex(0);
  EXPECT_FALSE(Enabled(w, "Action_Proc_Rms"));
  EXPECT_FALSE(Enabled(w, "Action_Graph_Projection"));
  w.PageControl()->setCurrentIndex(1);
  // No balloon data is needed for these two: an idle window with a balloon page in front is
  // enough.
  EXPECT_TRUE(Enabled(w, "Action_Proc_Rms"));
  EXPECT_TRUE(Enabled(w, "Action_Graph_Projection"));
  QAction projection("Projection");
  projection.setObjectName("Action_Graph_Projection");
  ASSERT_TRUE(w.ExecuteAction(&projection));
  ASSERT_NE(w.OriginalForm()->ScanDialog(), nullptr);
  EXPECT_TRUE(w.OriginalForm()->ScanDialog()->isVisible());
  w.OriginalForm()->ScanDialog()->close();
  // Without data nothing is offered but the assembler.
  EXPECT_FALSE(Enabled(w, "Action_Proc_Repeat"));
  // This one would stay off with data too, since a kind action is enabled for pk_SmoothingResponse
  // alone.
  EXPECT_FALSE(Enabled(w, "Action_Proc_Fourier"));
  EXPECT_TRUE(Enabled(w, "Action_Graph_BallonAssembler"));
  QAction other("x");
  other.setObjectName("QActionCopy");
  // An unknown name returns false, which tells the caller that the window did not handle the
  // action.
  EXPECT_FALSE(w.UpdateAction(&other));

  // A new page goes behind Doc and Original and becomes the current one, hence index 2.
  TForm_BallonGraph* result = w.CreatePage(pk_Smoothing);
  EXPECT_EQ(w.PageControl()->currentIndex(), 2);
  EXPECT_EQ(w.PageControl()->widget(2)->objectName(), "tshb_22");
  EXPECT_EQ(w.PageControl()->tabText(2), QString::fromStdString(ProcessingKindName(pk_Smoothing)));
  EXPECT_EQ(w.GetActiveForm(), result);
  EXPECT_TRUE(w.HasCloseButton(2));
  EXPECT_TRUE(Enabled(w, "Action_Proc_Close"));
  QAction close("Close");
  close.setObjectName("Action_Proc_Close");
  // Closing acts on the current page, which is still the one created above.
  ASSERT_TRUE(w.ExecuteAction(&close));
  EXPECT_EQ(w.PageCount(), 2);
}

TEST_F(WekBallonTest, RepeatRunsTheStoredPagesKinds) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  w.OriginalForm()->LoadTestBalloon(0);
  // Three things are now in place: no running thread, a valid curve on the Original page and an
  // installed maker.
  EXPECT_TRUE(Enabled(w, "Action_Proc_Repeat"));
  // With only the Original page nothing runs.
  w.RepeatAll();
  // Result kinds are collected from 1 upwards and pk_Original is 0, so the mask is empty and the
  // maker is not called.
  EXPECT_EQ(Run.Runs, 0);
  EXPECT_TRUE(UI.Messages.empty());

  w.CreatePage(pk_Smoothing);
  w.CreatePage(pk_CalcAbscissa);
  w.CreatePage(pk_CalcCurvesNToN);
  w.CreatePage(pk_CalcCoordinates);
  // Formulas with the names the dialogs declare compile on repeat too.
  w.AbscissaFormula = "x*2";
  w.Settings().FormulaNToN.Formula = "x+y*z";
  w.CoordinatesFormula = "y+theta";
  w.RepeatAll();
  ASSERT_EQ(Run.Runs, 1);
  const uint32_t all =
      (1u << pk_Smoothing) | (1u << pk_CalcAbscissa) | (1u << pk_CalcCurvesNToN) | (1u << pk_CalcCoordinates);
  // Each result page adds one bit, and all four are handed to a single run.
  EXPECT_EQ(Run.Kinds, all);
  EXPECT_TRUE(Run.Abscissa);
  EXPECT_TRUE(Run.Ordinate);
  EXPECT_TRUE(Run.Coordinates);
  EXPECT_TRUE(UI.Messages.empty());

  UI.Messages.clear();
  // The unclosed bracket makes just this formula fail: its bit is dropped from the mask while the
  // other three kinds still run, and one message is shown.
  w.AbscissaFormula = "x*(";
  w.RepeatAll();
  EXPECT_EQ(Run.Kinds, all & ~(1u << pk_CalcAbscissa));
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find("Interpretation error in formula of Calc abscissa\r\n"), std::string::npos);
}

TEST_F(WekBallonTest, TestBalloonKeysFillTheOriginalPage) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  // Reference balloons for comparison, built directly without the window.
  TCurveDataListBallon harmonics, piston;
  MakeTestBalloonList(bmt_SphericalHarmonics, harmonics, 1);
  MakeTestBalloonList(bmt_RegularGrid, piston, 1);
  // Digit 3 selects test balloon 2 in the window's digit table.
  ASSERT_TRUE(w.HandleTestKey(Qt::Key_3));
  EXPECT_EQ(w.List().GetCount(), harmonics.GetCount());
  EXPECT_FALSE(w.List().IsComplex());
  ASSERT_TRUE(w.HandleTestKey(Qt::Key_ParenRight));  // Shift+0
  EXPECT_EQ(w.List().GetCount(), piston.GetCount());
  EXPECT_TRUE(w.List().IsComplex());
  // A key that is no digit is refused, so it stays free for other handlers.
  EXPECT_FALSE(w.HandleTestKey(Qt::Key_A));
}

TEST_F(WekBallonTest, SectionRoundTripAndTheFirstWindowsBlock) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  w.SetNotes("notes");
  w.OriginalForm()->LoadTestBalloon(0);
  w.CreatePage(pk_Smoothing)->LoadTestBalloon(3);
  w.AbscissaFormula = "x/2";
  w.CoordinatesFormula = "y";
  w.AssemblerData().AddOrUpdate(77, "plot", nullptr);
  w.AssemblerData().AssemblingType = bat_Straight;
  // The smoothing page at index 2 was current after its creation. Going back to 1 shows that the
  // stored index decides after the load, not the page created last.
  w.PageControl()->setCurrentIndex(1);
  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  s.Rewind();
  // A loading window starts without an Original page; the stream brings it.
  TForm_WekBallon l(nullptr, cm_Loading);
  l.LoadFromStream(s, false);
  l.AfterLoad(true);
  EXPECT_EQ(Kinds(l), (std::vector<int32_t>{pk_Original, pk_Smoothing}));
  EXPECT_EQ(l.PageControl()->currentIndex(), 1);
  EXPECT_EQ(l.GetNotes(), "notes");
  EXPECT_EQ(l.List().GetCount(), w.List().GetCount());
  EXPECT_EQ(l.GetPageForm(pk_Smoothing)->BallonList().GetCount(), w.GetPageForm(pk_Smoothing)->BallonList().GetCount());
  EXPECT_EQ(l.AbscissaFormula, "x/2");
  EXPECT_EQ(l.CoordinatesFormula, "y");
  ASSERT_EQ(l.AssemblerData().Count(), 1);
  EXPECT_EQ(l.AssemblerData().Items(0).Stamp, 77u);
  EXPECT_EQ(l.AssemblerData().AssemblingType, bat_Straight);

  // The block of the first balloon window: version 1, the balloon's list and graph.
  TQStreamer old = TQStreamer::CreateInMemory();
  // The qualified call writes the base class part alone and bypasses the override, so that an
  // older block can follow it by hand.
  w.TForm_Wek_Base::SaveToStream(old);
  old.WriteBlockBegin(1);
  WriteBalloonOnly(*w.OriginalForm(), old);
  old.WriteBlockEnd();
  old.Rewind();
  TForm_WekBallon o(nullptr, cm_Loading);
  o.LoadFromStream(old, false);
  o.AfterLoad(true);
  EXPECT_EQ(Kinds(o), std::vector<int32_t>{pk_Original});
  EXPECT_EQ(o.List().GetCount(), w.List().GetCount());
  // The version 1 block ends after the graph, so the loader returns before it would read assembler
  // data.
  EXPECT_EQ(o.AssemblerData().Count(), 0);
  ExpectViewsBuilt(*o.OriginalForm(), *w.OriginalForm());
}

TEST_F(WekBallonTest, SectionsWhosePagesHeldOnlyTheBalloonStillOpen) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  w.SetNotes("old notes");
  w.OriginalForm()->LoadTestBalloon(0);
  // This layout stores the balloon graph but not the contour, so the contour's value checked below
  // has to be taken over from the balloon graph.
  w.OriginalForm()->Graph_Ballon->SetDisplayType(bt_LeveldB);
  w.CreatePage(pk_Smoothing)->LoadTestBalloon(3);
  w.AbscissaFormula = "x*3";
  // Section version 2: per page a block of version 1 with the balloon's list and graph.
  TQStreamer s = TQStreamer::CreateInMemory();
  w.TForm_Wek_Base::SaveToStream(s);
  s.WriteBlockBegin(2);
  w.GetDocForm()->SaveToStream(s);
  // The count includes the Doc page: 3 is written although two page records follow.
  s.WriteInteger(w.PageCount());
  for (int32_t kind : {pk_Original, pk_Smoothing}) {
    // The kind comes before the page's block, because the reader creates the page from it before
    // reading the content.
    s.WriteEnum(kind);
    s.WriteBlockBegin(1);
    WriteBalloonOnly(*w.GetPageForm(kind), s);
    s.WriteBlockEnd();
  }
  // Index of the active page: 2 is the smoothing page, after Doc and Original.
  s.WriteInteger(2);
  s.WriteString(w.AbscissaFormula);
  s.WriteString(w.CoordinatesFormula);
  w.AssemblerData().SaveToStream(s);
  s.WriteBlockEnd();
  s.Rewind();

  TForm_WekBallon l(nullptr, cm_Loading);
  l.LoadFromStream(s, true);
  l.AfterLoad(true);
  EXPECT_EQ(Kinds(l), (std::vector<int32_t>{pk_Original, pk_Smoothing}));
  EXPECT_EQ(l.PageControl()->currentIndex(), 2);
  EXPECT_EQ(l.GetNotes(), "old notes");
  EXPECT_EQ(l.AbscissaFormula, "x*3");
  for (int32_t kind : {pk_Original, pk_Smoothing})
    ExpectViewsBuilt(*l.GetPageForm(kind), *w.GetPageForm(kind));
  // The balloon graph's settings came back, and the projection shows the same values.
  EXPECT_EQ(l.Graph()->GetDisplayType(), bt_LeveldB);
  EXPECT_EQ(l.OriginalForm()->Graph_Contour->GetZBodeType(), bt_LeveldB);

  // Saved again, the pages are the forms' own blocks.
  TQStreamer again = TQStreamer::CreateInMemory();
  // Saving uses the current layout whatever version was read, so this second round goes through
  // the forms' own loading.
  l.SaveToStream(again);
  again.Rewind();
  TForm_WekBallon n(nullptr, cm_Loading);
  n.LoadFromStream(again, true);
  n.AfterLoad(true);
  for (int32_t kind : {pk_Original, pk_Smoothing}) ExpectViewsBuilt(*n.GetPageForm(kind), *w.GetPageForm(kind));
}

TEST_F(WekBallonTest, DamagedSectionsFailWithTheReadingError) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  // Both counts are out of range: 0 leaves out even the Doc page, and the other lies above
  // MaxStoredBallonPages.
  for (const int32_t pages : {0, MaxStoredBallonPages + 2}) {
    TQStreamer d = TQStreamer::CreateInMemory();
    w.TForm_Wek_Base::SaveToStream(d);
    d.WriteBlockBegin(BallonWindowBlockVersion);
    w.GetDocForm()->SaveToStream(d);
    d.WriteInteger(pages);
    d.WriteBlockEnd();
    d.Rewind();
    TForm_WekBallon bad(nullptr, cm_Loading);
    // The half-loaded window is destroyed at the end of each pass, so its destructor has to cope
    // with a load that broke off.
    EXPECT_ANY_THROW(bad.LoadFromStream(d, false)) << pages;
  }
}

TEST_F(WekBallonTest, CopyTakesTheOtherWindowsActivePage) {
  TForm_WekBallon a(nullptr, cm_Ready);
  a.AfterCreate();
  a.SetDocTitle("Source");
  a.SetNotes("about it");
  a.OriginalForm()->LoadTestBalloon(0);
  a.CreatePage(pk_Smoothing)->LoadTestBalloon(3);  // active
  a.AbscissaFormula = "x+1";
  a.AssemblerData().Sharpness = 4.0;
  TForm_WekBallon b(nullptr, cm_Copy);
  // The notes argument is ignored; the copy takes its notes from the source window.
  b.AssignFrom(&a, "");
  // Formulas and assembler settings are not part of AssignFrom and need this second call.
  b.CopySettings(&a);
  // The copy's Original page holds the source's smoothing balloon, since that page was in front.
  EXPECT_EQ(b.List().GetCount(), a.GetPageForm(pk_Smoothing)->BallonList().GetCount());
  EXPECT_NE(b.List().History.find("Copied"), std::string::npos);
  EXPECT_EQ(b.GetNotes(), "about it");
  EXPECT_NE(b.Title().find("Source"), std::string::npos);
  EXPECT_EQ(b.AbscissaFormula, "x+1");
  EXPECT_EQ(b.AssemblerData().Sharpness, 4.0);
}

// Real part of the curve's value at point I.
double valueAt(const TCurveDataGraph& C, int32_t I) {
  TComplex v;
  C.GetPoint(I, v);
  return v.Re;
}

// A balloon made by formula: the dialog in its balloon mode, the balloon on the Original
// page, its entries kept with the page and shown again by the dialog of a window read back.
TEST_F(WekBallonTest, CreatesTheBalloonAndKeepsItsEntriesWithThePage) {
  TForm_WekBallon w(nullptr, cm_Ready);
  w.AfterCreate();
  QAction create("Create");
  create.setObjectName("Action_Graph_CreateCurve");
  ASSERT_TRUE(w.UpdateAction(&create));
  EXPECT_TRUE(create.isEnabled());
  ASSERT_TRUE(w.ExecuteAction(&create));
  auto* d = dynamic_cast<TForm_CreateContour*>(w.ExtraDialog());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->BallonMode());
  // Three points from 100 to 300 give x = 100, 200 and 300.
  d->NEd_XMin->SetValue(100.0);
  d->NEd_XMax->SetValue(300.0);
  d->NEd_Nx->SetValue(3);
  d->Combo_MeshKind->setCurrentIndex(bmg_RegularGrid);
  d->NEd_MeshAngle->SetValue(30.0);
  d->NEd_MeshFactor->SetValue(2.0);
  d->Editor->SetFormula("r*10 + x/100", d->GetVariableNames());
  d->ClickOk();
  // Events must be processed while waiting, and the result is read only once no thread runs.
  ASSERT_TRUE(PumpUntil([&] { return !w.IsThreadRunning(); }));
  Pump();

  // A mesher with the same entries tells how many curves to expect: one per mesh point.
  TBallonMesher m;
  m.Generate(bmg_RegularGrid, 0, 30.0, 2.0);
  TForm_BallonGraph& f = *w.OriginalForm();
  const TCurveDataListBallon& l = f.BallonList();
  ASSERT_EQ(l.GetCount(), static_cast<int32_t>(m.Points.size()));
  // With r = 2 the formula gives 20 + x/100, so 21, 22 and 23 at the three points. Every seventh
  // curve is checked.
  for (int32_t k = 0; k < l.GetCount(); k += 7) {
    ASSERT_EQ(l.GetCurve(k)->GetPointCount(), 3);
    for (int32_t q = 0; q < 3; ++q) EXPECT_NEAR(valueAt(*l.GetCurve(k), q), 21.0 + q, 1e-9) << k;
  }
  EXPECT_EQ(l.History, "Created by formula");
  // The page shows it: meshed balloon, scan contour and the two cuts.
  EXPECT_GT(f.Graph_Ballon->Data().GetTriangleCount(), 0);
  EXPECT_EQ(f.Graph_Contour->GetData().GetCount(), f.Scan.NumPoints);
  ASSERT_NE(f.CurveOf(TForm_BallonGraph::cs_AbscMain), nullptr);
  EXPECT_EQ(f.CurveOf(TForm_BallonGraph::cs_AbscMain)->GetPointCount(), 3);
  EXPECT_EQ(f.RangeChangeFlags, 19);
  EXPECT_EQ(f.Graph_Contour->GetAxisUnitType(ai_Y, 0), ut_Degree);
  // The dialog's entries are kept as a record in the page's contour graph and are saved along with
  // it.
  ASSERT_TRUE(IsCreatedByFormulaRecord(f.Graph_Contour->CreationRecord()));
  d->close();
  Pump();

  // Stored with the window, the entries come back with the page.
  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  s.Rewind();
  TForm_WekBallon again(nullptr, cm_Loading);
  again.LoadFromStream(s, true);
  again.AfterLoad(true);
  EXPECT_EQ(again.List().GetCount(), l.GetCount());
  const TWekCreateBallonObject stored(&again.OriginalForm()->Graph_Contour->CreationRecord());
  EXPECT_EQ(stored.MeshKind, bmg_RegularGrid);
  EXPECT_EQ(stored.MeshAngle, 30.0);
  EXPECT_EQ(stored.MeshFactor, 2.0);
  EXPECT_EQ(stored.NumPoints, 3);
  EXPECT_EQ(stored.Formula, "r*10 + x/100");
  // This is a different window object, so the values shown can come only from the record it read.
  ASSERT_TRUE(again.ShowCreateCurveDialog());
  auto* shown = dynamic_cast<TForm_CreateContour*>(again.ExtraDialog());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->NEd_MeshAngle->GetValueOrZero(), 30.0);
  EXPECT_EQ(shown->NEd_XMax->GetValueOrZero(), 300.0);
  EXPECT_EQ(shown->Editor->GetFormulaText(), "r*10 + x/100");
  shown->close();
}

}  // namespace
}  // namespace kelo
