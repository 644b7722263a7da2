/*
 * Drives TWekCreateGraphs from generated text to finished graphs. Import turns text into data
 * sets, Setup names the target graph and the window callbacks, SetDataSets hands over the sets,
 * Execute groups them and asks for windows, and FillAll follows to bring the curves in. The
 * callbacks mostly come from a Windows object that owns the new graphs and records each request,
 * so a test compares those records, the grouping and the curve counts. Import settings are
 * imitated by writing them straight into the data sets before Execute.
 */
#include "transfer/graphs/create_graphs.h"

#include <gtest/gtest.h>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_server.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/keywords.h"
#include "transfer/graphs/contour_targets.h"
#include "transfer/graphs/import_targets.h"
#include "transfer/graphs/tests/import_fixtures.h"

using namespace kelo;
using namespace kelo::testing;

namespace {

// Marks a setting as coming from the control file. Writing the field alone leaves its key state
// unchanged, so AskKind and AskNewGraph write the value first and then mark the key.
void Given(TWekDataSetBase& D, int32_t Key) { D.Settings->SetKeyState(Key, ks_CtrlFile); }

void AskKind(TWekDataSetBase& D, int32_t Kind) {
  D.Settings->Graph.GraphType = Kind;
  Given(D, wk_Graph_Type);
}

void AskNewGraph(TWekDataSetBase& D) {
  D.Settings->Graph.NewGraph = true;
  Given(D, wk_Graph_New);
}

// A curve with points on one side of a graph.
void Existing(TQGraph_Curves& G, int32_t Side) {
  // Side 1 puts the curve into the right list; any other value puts it into the left one.
  TCurveDataGraph* c = Side == 1 ? G.NewCurveZR(3, false, "there", false) : G.NewCurveZL(3, false, "there", false);
  for (int32_t i = 0; i < 3; ++i) c->AddComplexPoint(TComplex{1.0 + i, 0.0}, 100.0 * (i + 1));
  c->UpdateXRange();
}

// A second group for the same x axis: the same data with another level type.
void OtherLevel(TWekDataSetBase& D) { D.Settings->CurveScaling.DataKind.DBLevelType = dbl_Impedance20; }

// One import job with its windows. The callbacks given to c point into w, so an Apply must not be
// copied or moved once built; w is declared first and therefore outlives c. The data sets are
// passed as raw pointers, so the Imported object has to outlive the Apply as well.
struct Apply {
  Windows w;
  TWekCreateGraphs c;
  explicit Apply(const Imported& Im, int32_t Mode = 0, int64_t Target = 0) {
    c.Setup(Mode, w.Func(), w.Close(), w.Activate(), Target);
    c.SetDataSets(Im.Refs());
  }
  // RevertGraphs runs before Execute so that a repeated Go replaces the result of the previous run
  // instead of adding to it.
  void Go() {
    c.ResetMessages();
    c.RevertGraphs();
    c.Execute();
    c.FillAll();
  }
  // Kind of each target and the sides of its data sets, e.g. "G:0,1 C:0".
  std::string Layout() const {
    // Targets are separated by a space and sides by a comma: two targets with sides 0, 1 and 0
    // give "G:0,1 G:0", and no target gives an empty string.
    std::string s;
    for (auto& t : c.Targets()) {
      if (!s.empty()) s += " ";
      s += t->IsContour() ? "C:" : t->IsBalloon() ? "B:" : "G:";
      for (size_t i = 0; i < t->DataSets.size(); ++i) s += (i ? "," : "") + std::to_string(t->DataSets[i]->Side);
    }
    return s;
  }
};

}  // namespace

TEST(CreateGraphs, GroupsAndKindsWithoutTargetGraph) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::string block = ResponseText(30, 0.0);
  struct Case {
    const char* Name;
    std::function<void(Imported&)> Prepare;
    std::string Layout;
    std::vector<int32_t> Kinds;
  };
  // Layout lists the targets and Kinds the windows requested, both in order of creation. Side 0 is
  // left and 1 is right. A graph takes two differing groups, one on each side, which is why a
  // third level type needs a second graph. In the mixed case set 0 is polar, yet the Cartesian
  // pair of sets 1 and 2 is listed first.
  const Case cases[] = {
      {"three equal sets share one graph", [](Imported&) {}, "G:0,0,0", {gwk_Cartesian}},
      {"new graph on the second", [](Imported& im) { AskNewGraph(im[1]); }, "G:0 G:0,0", {0, 0}},
      {"another level type goes right", [](Imported& im) { OtherLevel(im[1]), OtherLevel(im[2]); }, "G:0,1,1", {0}},
      {"a third compatible group starts a graph",
       [](Imported& im) { OtherLevel(im[1]), im[2].Settings->CurveScaling.DataKind.DBLevelType = dbl_Power; },
       "G:0,1 G:0",
       {0, 0}},
      {"polar asked", [](Imported& im) { AskKind(im[0], gwk_Polar), AskKind(im[1], gwk_Polar), AskKind(im[2], gwk_Polar); },
       "G:0,0,0", {gwk_Polar}},
      {"balloon sets get a balloon window",
       [](Imported& im) { AskKind(im[0], gwk_Balloon), AskKind(im[1], gwk_Balloon), AskKind(im[2], gwk_Balloon); },
       "B:0,0,0", {gwk_Balloon}},
      {"cartesian graphs come before polar ones",
       [](Imported& im) { AskKind(im[0], gwk_Polar), AskKind(im[1], gwk_Cartesian), AskKind(im[2], gwk_Cartesian); },
       "G:0,0 G:0",
       {gwk_Cartesian, gwk_Polar}},
      {"all skipped", [](Imported& im) { im[0].Skip = im[1].Skip = im[2].Skip = true; }, "", {}},
      {"skipped set leaves the rest", [](Imported& im) { im[1].Skip = true; }, "G:0,0", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The blank lines split the text into three data sets. Each case imports afresh because
    // Prepare changes the sets.
    Imported im = Import(block + "\n\n" + block + "\n\n" + block);
    ASSERT_EQ(im.sets.size(), 3u);
    c.Prepare(im);
    Apply r(im);
    r.Go();
    EXPECT_EQ(r.Layout(), c.Layout);
    EXPECT_EQ(r.w.kinds, c.Kinds);
  }
}

TEST(CreateGraphs, ContourNeedsEqualAbscissaeAndNineteenOrdinates) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  // 18 and 19 are the two sides of the limit: with no kind asked for, 18 curves still give a
  // Cartesian graph and 19 give a contour.
  for (int32_t curves : {18, 19}) {
    Imported im = Import(ColumnsText(12, curves));
    ASSERT_EQ(im.sets.size(), 1u);
    ASSERT_EQ(im[0].NumberOfCurves(), curves);
    Apply r(im);
    // Execute alone is enough here, since the windows are requested there and not in FillAll.
    r.c.Execute();
    EXPECT_EQ(r.w.kinds, std::vector<int32_t>{curves >= 19 ? gwk_Contour : gwk_Cartesian}) << curves;
  }
  // Sets marked contour whose abscissae differ are treated as untyped.
  Imported im = Import(ColumnsText(12, 2, 100.0) + "\n\n" + ColumnsText(12, 2, 100.0, 11.0));
  // Both blocks start at 100 and have 12 points, but steps of 10 and 11 end at 210 and 221, so the
  // abscissae part from the second point on.
  ASSERT_EQ(im.sets.size(), 2u);
  AskKind(im[0], gwk_Contour), AskKind(im[1], gwk_Contour);
  Apply r(im);
  r.c.Execute();
  EXPECT_EQ(r.w.kinds, std::vector<int32_t>{gwk_Cartesian});
  EXPECT_EQ(r.Layout(), "G:0,0");
  // With equal abscissae they make a contour.
  Imported eq = Import(ColumnsText(12, 2) + "\n\n" + ColumnsText(12, 2));
  // Two curves per set are far below nineteen, so this contour comes from the requested kind
  // together with the matching abscissae.
  AskKind(eq[0], gwk_Contour), AskKind(eq[1], gwk_Contour);
  Apply r2(eq);
  r2.c.Execute();
  EXPECT_EQ(r2.w.kinds, std::vector<int32_t>{gwk_Contour});
  EXPECT_EQ(r2.Layout(), "C:0,0");
}

TEST(CreateGraphs, TargetGraphModes) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::string block = ResponseText(30, 0.0);
  // An empty selected graph takes the first untyped group; no window is made.
  {
    Imported im = Import(block);
    TQGraph_Curves target;
    // The target graph is passed by its stamp, not by pointer.
    Apply r(im, 0, static_cast<int64_t>(target.Stamp));
    r.Go();
    EXPECT_TRUE(r.w.kinds.empty());
    EXPECT_EQ(CurveCount(target), im[0].NumberOfCurves());
  }
  // A graph that holds curves receives data only with mode 1 (left) or 2 (right).
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Imported im = Import(block);
    TQGraph_Curves target;
    Existing(target, 0);
    Apply r(im, mode, static_cast<int64_t>(target.Stamp));
    r.Go();
    // Mode 0 leaves the occupied graph alone and asks for one new window; modes 1 and 2 use the
    // target and ask for none.
    EXPECT_EQ(r.w.kinds.size(), mode == 0 ? 1u : 0u);
    const int32_t n = im[0].NumberOfCurves();
    // The 1 is the curve Existing put on the left; it has to survive in every mode.
    EXPECT_EQ(target.GetCurvesZL().GetCount(), 1 + (mode == 1 ? n : 0));
    EXPECT_EQ(target.GetCurvesZR().GetCount(), mode == 2 ? n : 0);
  }
  // Without the window callback every active set goes into the target graph.
  {
    Imported im = Import(block + "\n\n" + block);
    im[1].Skip = true;
    TQGraph_Curves target;
    TWekCreateGraphs c;
    // With no callbacks, the stamp is the only place the data can go. Set 1 is skipped, so only
    // the curves of set 0 may arrive.
    c.Setup(1, nullptr, nullptr, nullptr, static_cast<int64_t>(target.Stamp));
    c.SetDataSets(im.Refs());
    EXPECT_FALSE(c.CanCreateWindows());
    c.Execute();
    c.FillAll();
    EXPECT_EQ(CurveCount(target), im[0].NumberOfCurves());
  }
}

TEST(CreateGraphs, ApplyTwiceTakesBackTheFirstRun) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::string block = ResponseText(30, 0.0);
  Imported im = Import(block + "\n\n" + block);
  // This splits the job: set 0 goes to the right side of the target by mode 2, while set 1 gets a
  // window of its own.
  AskNewGraph(im[1]);
  TQGraph_Curves target;
  Existing(target, 0);
  Apply r(im, 2, static_cast<int64_t>(target.Stamp));
  r.Go();
  ASSERT_EQ(r.w.graphs.size(), 1u);
  // The stamp is kept because the second run closes this window and makes another one, which must
  // have a different stamp.
  const int64_t first = r.w.graphs.begin()->first;
  const int32_t n = im[0].NumberOfCurves();
  EXPECT_EQ(target.GetCurvesZR().GetCount(), n);
  // The second run has to close the old window and remove its own curves from the target before
  // filling again. The right side then holds n curves, not 2n, and the left one still has its
  // single earlier curve.
  r.Go();
  EXPECT_EQ(r.w.closed, std::vector<int64_t>{first});
  ASSERT_EQ(r.w.graphs.size(), 1u);
  EXPECT_NE(r.w.graphs.begin()->first, first);
  EXPECT_EQ(CurveCount(*r.w.Curves(0)), n);
  EXPECT_EQ(target.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(target.GetCurvesZR().GetCount(), n);
  // The window of a data set comes to the front.
  EXPECT_TRUE(r.c.ActivateGraphOf(&im[1]));
  EXPECT_EQ(r.w.activated, std::vector<int64_t>{r.w.graphs.begin()->first});
  // Taking back the last run leaves the target as it was; Clear keeps what is in the graphs.
  r.c.RevertGraphs();
  EXPECT_EQ(CurveCount(target), 1);
  EXPECT_TRUE(r.w.graphs.empty());
  r.Go();
  // After Clear the creator no longer knows the last run, so the following RevertGraphs finds
  // nothing to take back and the target keeps 1 + n curves.
  r.c.Clear();
  r.c.RevertGraphs();
  EXPECT_EQ(CurveCount(target), 1 + n);
}

TEST(CreateGraphs, SetupReadsTheTargetGraph) {
  kelo::testing::TestApp();
  TQGraph_Curves g;
  Existing(g, 1);
  TWekCreateGraphs c;
  // The only curve is on the right, so the target is not empty and just its left side is free.
  c.Setup(2, nullptr, nullptr, nullptr, static_cast<int64_t>(g.Stamp));
  EXPECT_FALSE(c.TargetEmpty);
  EXPECT_TRUE(c.LeftFree);
  EXPECT_FALSE(c.RightFree);
  EXPECT_EQ(c.TargetMode, 2);
  // A stamp that names no graph: no target at all, and the mode with it.
  c.Setup(2, nullptr, nullptr, nullptr, static_cast<int64_t>(g.Stamp) + 1000);
  EXPECT_TRUE(c.TargetEmpty);
  EXPECT_EQ(c.TargetStamp, 0);
  EXPECT_EQ(c.TargetMode, 0);
}

TEST(CreateGraphs, SeveralFiles) {
  kelo::testing::TestApp();
  Imported im = Import(ResponseText(10, 0.0) + "\n\n" + ResponseText(10, 0.0));
  TWekCreateGraphs c;
  c.SetDataSets(im.Refs());
  EXPECT_FALSE(c.HasSeveralFiles());
  // Both names are set before the next check. They differ only in case, which counts as one file;
  // "a.txt" against "b.txt" then counts as two.
  im[1].Settings->SetFileName("/data/b.txt");
  im[0].Settings->SetFileName("/data/B.TXT");
  EXPECT_FALSE(c.HasSeveralFiles());
  im[0].Settings->SetFileName("/data/a.txt");
  EXPECT_TRUE(c.HasSeveralFiles());
}

TEST(CreateGraphs, ParameterDialogAfterTheDialogCloses) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  // Counts the calls instead of opening a dialog.
  struct CountingGraph : TQGraph_Curves {
    int32_t Shown = 0;
    void ShowParamDialog() override { ++Shown; }
  };
  for (bool wants : {false, true}) {
    Imported im = Import(ResponseText(10, 0.0));
    im[0].Settings->WantsParamDialog = wants;
    CountingGraph g;
    TWekCreateGraphs c;
    // An empty target with mode 0 receives the data set directly, so the dialog request reaches g
    // without any window callback.
    c.Setup(0, nullptr, nullptr, nullptr, static_cast<int64_t>(g.Stamp));
    c.SetDataSets(im.Refs());
    c.Execute();
    c.FillAll();
    c.ShowParamDialog();
    EXPECT_EQ(g.Shown, wants ? 1 : 0);
  }
}

// A host without balloon windows gives no graph for balloon data: nothing is imported
// elsewhere, and the data set says why.
TEST(CreateGraphs, BalloonDataWithoutBalloonWindowAreNotImported) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Windows w;
  std::vector<int32_t> asked;
  // A stamp of 0 tells the creator that no graph was made. The kind is recorded before the answer,
  // so a second attempt with another kind would show up in the list.
  const TCreateGraphFunc noBalloon = [&](int32_t Kind, const std::string& Folder) -> int64_t {
    asked.push_back(Kind);
    return Kind == gwk_Balloon ? 0 : w.Func()(Kind, Folder);
  };
  Imported marked = Import(ColumnsText(12, 3));
  AskKind(marked[0], gwk_Balloon);
  CreateGraphsFromDataSets(marked.Refs(), noBalloon);
  EXPECT_EQ(asked, std::vector<int32_t>{gwk_Balloon});
  EXPECT_TRUE(w.graphs.empty());
  bool noted = false;
  // The message is searched for as a part of the text, so wording around it may change.
  for (const TWekMessage& m : marked[0].Settings->Messages())
    noted = noted || m.Text.find("No balloon window is available") != std::string::npos;
  EXPECT_TRUE(noted);
}

// Data sets that carry only commands change the curves they name and make no window.
TEST(CreateGraphs, CommandOnlySetsMakeNoWindow) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  TQGraph_Curves g;
  TCurveDataGraph* c = g.NewCurveZL(3, false, "old", false);
  for (int32_t i = 0; i < 3; ++i) c->AddComplexPoint(TComplex{1.0 + i, 0.0}, 100.0 * (i + 1));
  c->UpdateXRange();
  // The command finds its curve through this link name, which matches the first Param_Identifier
  // below.
  c->Status = cst_Interfaced;
  c->LinkName = "a";
  // Each Param_Identifier line yields its own data set, three in all. Only "a" names a curve; "b"
  // and "c" match nothing and must still not lead to a window.
  Imported im = Import("Command=Delete\nParam_Identifier=a\nParam_Identifier=b\nParam_Identifier=c\n");
  ASSERT_EQ(im.sets.size(), 3u);
  // No target stamp is passed, yet the curve in g is deleted: the command reaches it by name, not
  // as the target.
  Apply r(im);
  r.Go();
  EXPECT_TRUE(r.w.kinds.empty());
  EXPECT_EQ(r.Layout(), "");
  EXPECT_EQ(CurveCount(g), 0);
}
