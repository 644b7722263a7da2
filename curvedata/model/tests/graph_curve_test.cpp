// The graph curve: its owner graph (through fakes), processing window coupling,
// texts, legend, information lines, marker read-outs and the stored block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/tests/curve_bytes.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/stream/streamer.h"
#include "foundation/stream/tests/stream_test_util.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"

namespace kelo {
namespace {

using testsupport::FakeWindow;

// A graph that holds curves but has neither legend list nor processing window.
class FakePlainGraph : public ICurveOwnerGraph {
 public:
  // Owned by the test and may stay null, in which case a forgotten curve leaves no entry. When
  // set, it must outlive the graph's curves, since their destructors write to it.
  std::vector<std::string>* Log = nullptr;
  int64_t GraphId() const override { return 77; }
  std::string OriginText() const override { return "a \\n b"; }
  // Reads the curve's Identifier during the call, so a curve has to report to its owner while its
  // own members are still alive.
  void ForgetCurve(TCurveDataGraph* Curve) override {
    if (Log != nullptr) Log->push_back("forget " + Curve->Identifier);
  }
  bool IsProcessWindowBusy() const override { return false; }
  const IGraphProcessWindow* ProcessWindow() const override { return nullptr; }
};

// A curve graph with a processing window.
class FakeCurveGraph : public ICurveGraph {
 public:
  // Handed out by address, so a test can change weight, bounds or PhaseOnly between two calls and
  // existing curves see the new settings at once.
  FakeWindow Window;
  // The on/off switch of the window. ProcessWindow returns a valid pointer even when this is
  // false, so a curve has to ask IsProcessWindowBusy as well and can't take a non-null pointer as
  // proof of an active window.
  bool Busy = true;
  // Curves are told apart by address, so two curves with equal contents can be selected
  // independently.
  std::set<const TCurveDataGraph*> Selected;
  int32_t VisibilityEvents = 0;
  std::vector<TCurveDataGraph*> Forgotten;

  int64_t GraphId() const override { return 78; }
  std::string OriginText() const override { return std::string(); }
  void ForgetCurve(TCurveDataGraph* Curve) override { Forgotten.push_back(Curve); }
  bool IsProcessWindowBusy() const override { return Busy; }
  const IGraphProcessWindow* ProcessWindow() const override { return &Window; }
  bool IsCurveSelected(const TCurveDataGraph* Curve) const override { return Selected.count(Curve) > 0; }
  void OnCurvesVisibility() override { ++VisibilityEvents; }
};

using testsupport::SystemErrorCode;

// Gives the curve y = x with a zero imaginary part. Init comes first because it sets the capacity
// and the real or complex format, and it also drops earlier points, so a used curve can be filled
// again. UpdateXRange comes last, after the points it has to cover are in place.
void Fill(TCurveDataGraph& C, const std::vector<double>& Xs, bool Complex = false) {
  C.Init(static_cast<int32_t>(Xs.size()), Complex ? 1 : 0);
  for (double x : Xs) C.AddPoint(x, x, 0);
  C.UpdateXRange();
}

// ---------------------------------------------------------------------------

TEST(GraphCurveLife, ConstructorsAndDestructor) {
  std::vector<std::string> Log;
  FakePlainGraph G;
  G.Log = &Log;
  // Taken before the curve is built, so the creation stamp can't be earlier. The tolerance used
  // below, 1e-6 of a day, is about 0.09 seconds.
  const TDateTime Before = NowDateTime();
  {
    // The inner scope makes the destructor run before the log is compared. The order is part of
    // the contract: OnDestroy fires first, then the owner is told to forget the curve, and both
    // still read the identifier "C1".
    TCurveDataGraph C(&G, 4, true, "first");
    C.Identifier = "C1";
    C.OnDestroy = [&](TCurveDataGraph* Curve) { Log.push_back("destroy " + Curve->Identifier); };
    EXPECT_EQ(C.Owner, &G);
    EXPECT_EQ(C.Legend, "first");
    EXPECT_TRUE(C.IsComplex());
    // Values.Count is the capacity reserved by the constructor, not the number of points. The
    // shared curve below shows the difference, with Values.Count 3 and Count 0.
    EXPECT_EQ(C.Values.Count, 4);
    EXPECT_EQ(C.AxisSide, 0);
    EXPECT_GE(C.Created, Before - 1e-6);
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"destroy C1", "forget C1"}));

  std::vector<double> X{1, 2, 3};
  TCurveArrayRec Shared;
  Shared.Count = 3;
  Shared.Data = X.data();
  // The curve borrows the array of X and does not copy it. X is declared before S and therefore
  // destroyed after it, which keeps the borrowed pointer valid for the life of the curve.
  TCurveDataGraph S(nullptr, Shared, true);
  EXPECT_TRUE(S.Abscissa.Shared);
  EXPECT_EQ(S.Abscissa.Data, X.data());
  EXPECT_EQ(S.Values.Count, 3);
  EXPECT_EQ(S.Count, 0);
}

// ---------------------------------------------------------------------------
// The owner graph's processing window

TEST(GraphCurveWindow, ValuesArriveWindowed) {
  FakeCurveGraph G;
  // The step lies between the two points used below: x = 1 is weighted by 0.5 and x = 2 by 1.
  G.Window.Weight = [](double X) { return X < 1.5 ? 0.5 : 1.0; };
  struct Case {
    const char* Name;
    bool Complex, Continuous, PhaseOnly, Ignore, Busy;
    TComplex Stored, Expected;  // at x = 1, weight 0.5
  };
  // An ordinary window scales both parts. A phase-only window scales the angle: -1 has 180
  // degrees, half of that is 90, giving (0, 1), and the real value -4 becomes (0, 4) in the same
  // way. With continuous phase, Re holds the magnitude and Im the phase, so magnitude 2 turns into
  // 1 while 300 stays.
  const Case Cases[] = {
      {"ordinary window", true, false, false, false, true, {-1, 2}, {-0.5, 1}},
      {"phase-only window halves the angle", true, false, true, false, true, {-1, 0}, {0, 1}},
      {"phase-only on a real curve", false, false, true, false, true, {-4, 0}, {0, 4}},
      {"continuous phase: magnitude only", true, true, false, false, true, {2, 300}, {1, 300}},
      {"continuous phase, phase-only window", true, true, true, false, true, {2, 300}, {2, 300}},
      {"ignored window", true, false, false, true, true, {-1, 2}, {-1, 2}},
      {"window switched off", true, false, false, false, false, {-1, 2}, {-1, 2}},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    G.Window.PhaseOnly = c.PhaseOnly;
    G.Busy = c.Busy;
    TCurveDataGraph C(&G, 2, c.Complex, "");
    C.SetContinuousPhase(c.Continuous);
    C.IgnoreProcessWindow = c.Ignore;
    C.AddComplexPoint(c.Stored, 1.0);
    C.AddComplexPoint(c.Stored, 2.0);
    C.UpdateXRange();
    TComplex V;
    C.GetPoint(0, V);
    EXPECT_NEAR(V.Re, c.Expected.Re, 1e-12);
    EXPECT_NEAR(V.Im, c.Expected.Im, 1e-12);
    // Interpolation has to start from the raw points and apply the weight once to the result.
    // Weighting the points and then the result would turn -1 into -0.25 here instead of -0.5.
    C.GetValueAt(false, V, 1.0);  // windowed once, at X
    EXPECT_NEAR(V.Re, c.Expected.Re, 1e-12);
    EXPECT_NEAR(V.Im, c.Expected.Im, 1e-12);
    C.GetPoint(1, V);  // weight 1 leaves the value alone
    EXPECT_EQ(V, (c.Complex ? c.Stored : TComplex{c.Stored.Re, 0}));
  }

  G.Window.PhaseOnly = true;
  G.Busy = true;
  TCurveDataGraph C(&G);
  // The argument asks for a window that also affects magnitudes. A phase-only window therefore
  // counts with false but not with true, and an ordinary window counts with both.
  EXPECT_TRUE(C.HasProcessWindow(false));
  EXPECT_FALSE(C.HasProcessWindow(true));
  G.Window.PhaseOnly = false;
  EXPECT_TRUE(C.HasProcessWindow(true));
  C.IgnoreProcessWindow = true;
  EXPECT_FALSE(C.HasProcessWindow(false));

  FakePlainGraph Plain;
  TCurveDataGraph P(&Plain);
  EXPECT_FALSE(P.HasProcessWindow(false));
  // A curve without an owner must answer the question as well, since curves are often built with a
  // null graph.
  TCurveDataGraph Orphan(nullptr);
  EXPECT_FALSE(Orphan.HasProcessWindow(false));
}

// The constant weight 0.25 turns the stored 8 into 2. Halfway between the points the raw value is
// again 8, so the interpolated read must also give 2.
TEST(GraphCurveWindow, ScaledLayersReadThroughTheWindow) {
  FakeCurveGraph G;
  G.Window.Weight = [](double) { return 0.25; };
  TCurveDataGraph C(&G, 2, false, "");
  C.AddPoint(0, 8, 0);
  C.AddPoint(1, 8, 0);
  C.UpdateXRange();
  TComplex V;
  C.GetDisplayValue(bt_Real, 0, false, V);
  EXPECT_EQ(V.Re, 2.0);
  C.GetScaledValueAtX(false, false, 0.5, V);
  EXPECT_EQ(V.Re, 2.0);
  // Writing stores what is given, not a windowed copy of the old value.
  C.SetDisplayValue(bt_Mag, 1, 0, 0, 16);
  // The qualified call skips the graph curve's override and reads the raw stored value. Through
  // the window the same point would show 16 * 0.25 = 4.
  C.TCurveDataBase::GetPoint(0, V);
  EXPECT_EQ(V.Re, 16.0);
}

// Bounds are inclusive and need not fall on points. For x = 0 to 5 and the window 0.5 to 3.5, the
// first point inside has index 1 and the last has index 3, while the reported range keeps the
// window's own bounds.
TEST(GraphCurveWindow, ProcessRanges) {
  FakeCurveGraph G;
  TCurveDataGraph C(&G);
  Fill(C, {0, 1, 2, 3, 4, 5});
  G.Window.HasLower = G.Window.HasUpper = true;
  G.Window.Lower = 0.5;
  G.Window.Upper = 3.5;

  TRange R;
  int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
  EXPECT_TRUE(C.GetProcessIndexRange(R, First, Last, Lo, Hi));
  EXPECT_EQ(R, (TRange{0.5, 3.5}));
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Last, 3);
  // The last output belongs to the whole curve, not to the window, hence 5 and not 3.
  EXPECT_EQ(Hi, 5);
  EXPECT_TRUE(C.GetProcessRange(R));
  EXPECT_EQ(R, (TRange{0.5, 3.5}));
  EXPECT_TRUE(C.GetProcessIndexBounds(First, Last));
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Last, 3);
  EXPECT_FALSE(C.IsInProcessWindowAt(0.2));
  EXPECT_TRUE(C.IsInProcessWindowAt(3.5));
  EXPECT_FALSE(C.IsInProcessWindowAt(3.6));
  EXPECT_TRUE(C.HasPointsInProcessWindow());

  // Clipping only narrows.
  R = TRange{1, 2};
  EXPECT_TRUE(C.ClipToProcessWindow(R));
  EXPECT_EQ(R, (TRange{1, 2}));

  // A window between two points holds none of them.
  G.Window.Lower = 2.2;
  G.Window.Upper = 2.8;
  EXPECT_TRUE(C.GetProcessIndexRange(R, First, Last, Lo, Hi));
  // An empty selection is reported by crossed indices, not by a false return. The first point at
  // or above 2.2 has index 3 and the last at or below 2.8 has index 2, so a loop from First to
  // Last runs zero times. Callers must not treat true as "there are points".
  EXPECT_GT(First, Last);
  EXPECT_FALSE(C.HasPointsInProcessWindow());
  TStringVector Lines;
  C.GetInfoLines(Lines, false, false);
  bool Found = false;
  // Searching backwards from position 0 tests for a prefix. What follows the comma is left open
  // here.
  for (const auto& L : Lines) Found |= L.rfind("  Process window = in-between two points, ", 0) == 0;
  EXPECT_TRUE(Found);

  // A phase-only window never narrows ranges.
  G.Window.PhaseOnly = true;
  // The bounds 2.2 and 2.8 are still set, yet the full range 0 to 5 comes back and 0.2 counts as
  // inside, because a changed phase removes no point from processing.
  EXPECT_TRUE(C.GetProcessIndexRange(R, First, Last, Lo, Hi));
  EXPECT_EQ(R, (TRange{0, 5}));
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Last, 5);
  EXPECT_TRUE(C.IsInProcessWindowAt(0.2));
}

// The window -2 to -0.5 holds no positive abscissa, and the result is then the smallest distance
// from zero, 0.5. The window -1 to 1 holds both -0.5 and 0.1 and gives 0.1.
TEST(GraphCurveWindow, LowestPositiveAndSameAbscissae) {
  FakeCurveGraph G;
  G.Window.HasLower = G.Window.HasUpper = true;
  TCurveDataGraph C(&G);
  Fill(C, {-3, -2, -1, -0.5, 0.1, 1, 5, 6});
  const struct {
    double Lower, Upper, Lowest;
  } Cases[] = {{-2, -0.5, 0.5}, {0.1, 5, 0.1}, {-1, 1, 0.1}};
  for (const auto& c : Cases) {
    G.Window.Lower = c.Lower;
    G.Window.Upper = c.Upper;
    EXPECT_NEAR(C.GetLowestPositiveAbscissa(), c.Lowest, 1e-15) << c.Lower << " " << c.Upper;
  }
  G.Window.Lower = 10;
  G.Window.Upper = 20;
  // Zero means that no point lies in the window. Callers that need a logarithm must check for it.
  EXPECT_EQ(C.GetLowestPositiveAbscissa(), 0.0);

  G.Window.Lower = -1;
  G.Window.Upper = 5;
  TCurveDataGraph D(&G);
  // D has its own abscissa array with equal values, so the comparison has to go by contents and
  // not by pointer.
  Fill(D, {-3, -2, -1, -0.5, 0.1, 1, 5, 6});
  EXPECT_TRUE(C.HasSameProcessAbscissae(D));
  // Index 5 is x = 1, inside the window -1 to 5, and a deviation of 0.001 is enough to make the
  // abscissae differ. The end points don't move, so the x range needs no update here.
  D.Abscissa.Data[5] = 1.001;  // inside the window
  EXPECT_FALSE(C.HasSameProcessAbscissae(D));
  D.Abscissa.Data[5] = 1;
  D.Abscissa.Data[7] = 7;  // outside it
  // Index 7 is the last point, so changing it moves the upper end of the curve and the stored
  // range has to be renewed before the comparison.
  D.UpdateXRange();
  EXPECT_TRUE(C.HasSameProcessAbscissae(D));
}

// ---------------------------------------------------------------------------
// Stored block

void SetAllStoredFields(TCurveDataGraph& C) {
  Fill(C, {1, 2, 3}, true);
  C.IsCopy = true;
  C.AxisSide = 1;
  C.Status = cst_Imported;
  C.Pen = TCurvePenRec{7, true, 3, true};
  C.Legend = "Legend\r\n";
  C.History = "one\r\ntwo";
  C.Identifier = "C_7";
  // Contains a two-byte UTF-8 character, which must pass through the stream unchanged.
  C.SourceFile = "/data/box/m\xC3\xBC.txt";
  C.SourceIndex = 4;
  C.Info = "imported";
  C.Created = 45000.25;
  // The eight bytes differ from one another, so a swapped byte order or a cut to 32 bits changes
  // the result.
  C.SourceId = 0x1122334455667788LL;
  C.Note = "note";
  // From here on the fields are working state that is not written to the block. They are set so
  // that the round trip can show they come back with their start values.
  C.MarkerText = "M = 1";
  C.LegendWidth = 40;
  C.MarkedForDelete = true;
  C.IgnoreProcessWindow = true;
}

// Builds the expected bytes by hand, which pins field order, widths and version. A save and a load
// that were both changed in the same way would still round-trip, but would no longer match these
// bytes or read existing data.
TEST(GraphCurveStream, BlockLayoutAndRoundTrip) {
  TCurveDataGraph C(nullptr);
  SetAllStoredFields(C);
  TQStreamer S = TQStreamer::CreateInMemory();
  C.SaveToStream(S);

  TQStreamer Base = TQStreamer::CreateInMemory();
  // The base class part is taken from its own save, so the handwritten bytes cover just the graph
  // curve's block that follows it.
  C.TCurveDataBase::SaveToStream(Base);
  testing_bytes::ByteBuilder B;
  B.Bytes = testing::Contents(Base);
  B.Begin(4);
  B.Bool(true);
  B.I32(1);
  B.I32(2);
  // The pen is a nested block with its own version, so it can grow without raising the version of
  // the curve block around it.
  B.Begin(1);
  B.Zeros(4);
  B.I32(7);
  B.Bool(true);
  B.I32(3);
  B.Bool(true);
  B.End();
  B.Str("Legend\r\n");
  B.Str("one\r\ntwo");
  B.Str("C_7");
  B.Str("/data/box/m\xC3\xBC.txt");
  // The stored order differs from the order in which the fields are set above: the information
  // text and the creation time come before the source index. Readers depend on this sequence.
  B.Str("imported");
  B.F64(45000.25);
  B.I32(4);
  B.I64(0x1122334455667788LL);
  B.Str("note");
  B.End();
  EXPECT_EQ(testing::Contents(S), B.Bytes);

  // SourceId survives when the caller asks to keep it and otherwise becomes 0. The other stored
  // fields load the same way in both passes.
  for (bool KeepId : {false, true}) {
    S.Rewind();
    TCurveDataGraph L(nullptr);
    L.LoadFromStream(S, KeepId);
    EXPECT_EQ(L.Count, 3);
    EXPECT_TRUE(L.IsCopy);
    EXPECT_EQ(L.AxisSide, 1);
    EXPECT_EQ(L.Status, cst_Imported);
    EXPECT_EQ(L.Pen, C.Pen);
    EXPECT_EQ(L.Legend, C.Legend);
    EXPECT_EQ(L.History, C.History);
    EXPECT_EQ(L.Identifier, C.Identifier);
    EXPECT_EQ(L.SourceFile, C.SourceFile);
    EXPECT_EQ(L.SourceIndex, 4);
    EXPECT_EQ(L.Info, C.Info);
    EXPECT_EQ(L.Created, 45000.25);
    EXPECT_EQ(L.Note, "note");
    EXPECT_EQ(L.SourceId, KeepId ? C.SourceId : 0);
    EXPECT_EQ(L.MarkerText, "");
    EXPECT_EQ(L.LegendWidth, 0);
    EXPECT_FALSE(L.MarkedForDelete);
    EXPECT_FALSE(L.IgnoreProcessWindow);
    // The load must consume the whole block, otherwise whatever follows in a larger stream would
    // be read from the wrong position.
    EXPECT_TRUE(S.AtEnd());
  }
}

TEST(GraphCurveStream, OldBlocksKeepDefaultsAndDamageIsAReadError) {
  TCurveDataGraph C(nullptr);
  Fill(C, {1, 2});
  TQStreamer S = TQStreamer::CreateInMemory();
  C.TCurveDataBase::SaveToStream(S);
  // Version 1 ends with the id directly after the three texts. It has no source file, information
  // text, creation time, source index or note.
  S.WriteBlockBegin(1);
  S.WriteBoolean(false);
  S.WriteEnum(0);
  S.WriteEnum(4);
  WriteCurvePen(TCurvePenRec{2, false, 0, false}, S);
  S.WriteString("old");
  S.WriteString("h");
  S.WriteString("id");
  S.WriteStamp(99);
  S.WriteBlockEnd();
  S.Rewind();

  TCurveDataGraph L(nullptr);
  L.SourceIndex = 0;
  // The constructor has already stamped the curve. The old block carries no time, so this value
  // has to survive the load.
  const TDateTime Created = L.Created;
  L.LoadFromStream(S, true);
  EXPECT_EQ(L.Status, cst_Interfaced);
  EXPECT_EQ(L.Pen.Number, 2);
  EXPECT_EQ(L.Legend, "old");
  EXPECT_EQ(L.Identifier, "id");
  EXPECT_EQ(L.SourceId, 99);
  EXPECT_EQ(L.Info, "");
  EXPECT_EQ(L.SourceFile, "");
  EXPECT_EQ(L.SourceIndex, 0);
  EXPECT_EQ(L.Note, "");
  EXPECT_EQ(L.Created, Created);

  // Status and axis side outside their ranges are damaged data.
  for (int32_t Which = 0; Which < 2; ++Which) {
    TQStreamer D = TQStreamer::CreateInMemory();
    C.TCurveDataBase::SaveToStream(D);
    D.WriteBlockBegin(4);
    D.WriteBoolean(false);
    D.WriteEnum(Which == 0 ? 5 : 0);
    D.WriteEnum(Which == 1 ? 9 : 0);
    D.WriteBlockEnd();
    D.Rewind();
    TCurveDataGraph Bad(nullptr);
    EXPECT_THROW(Bad.LoadFromStream(D, false), EStreamReadError);
  }
}

TEST(GraphCurveStream, EveryVersionReadsTheSameAtOnceAsFieldByField) {
  TCurveDataGraph C(nullptr);
  SetAllStoredFields(C);
  // Runs up to the current version, so raising GraphCurveBlockVersion also requires a matching
  // conditional write below, or the newest version is tested with an incomplete block.
  for (int32_t v = 0; v <= GraphCurveBlockVersion; ++v) {
    SCOPED_TRACE(::testing::Message() << "version " << v);
    TQStreamer W = TQStreamer::CreateInMemory();
    C.TCurveDataBase::SaveToStream(W);
    W.WriteBlockBegin(v);
    W.WriteBoolean(C.IsCopy);
    W.WriteEnum(C.AxisSide);
    W.WriteEnum(C.Status);
    WriteCurvePen(C.Pen, W);
    W.WriteString(C.Legend);
    W.WriteString(C.History);
    W.WriteString(C.Identifier);
    // Later fields were placed between older ones, not appended at the end. Version 2 added the
    // information text and creation time, version 3 the source file and index, version 4 the note,
    // and the id comes after the index whatever the version.
    if (v >= 3) W.WriteString(C.SourceFile);
    if (v >= 2) W.WriteString(C.Info);
    if (v >= 2) W.WriteDateTime(C.Created);
    if (v >= 3) W.WriteInteger(C.SourceIndex);
    W.WriteStamp(static_cast<uint64_t>(C.SourceId));
    if (v >= 4) W.WriteString(C.Note);
    W.WriteBlockEnd();
    const std::vector<uint8_t> Bytes = testing::Contents(W);
    TCurveDataGraph AtOnce(nullptr), OneByOne(nullptr);
    // Two curves built one after the other can carry different times. Where the block holds no
    // time the start values remain, so they are made equal first, or the saved bytes could differ
    // for a reason unrelated to reading.
    OneByOne.Created = AtOnce.Created;
    OneByOne.ExtParams.Date = AtOnce.ExtParams.Date;
    // Both streams hold the same bytes but take different read paths. They must end at the same
    // position and produce equal curves.
    TQStreamer S1 = TQStreamer::CreateInMemory(Bytes), S2 = testing::FieldByFieldStream(Bytes);
    AtOnce.LoadFromStream(S1, true);
    OneByOne.LoadFromStream(S2, true);
    EXPECT_EQ(S1.GetPosition(), S2.GetPosition());
    // Saving both curves again compares the stored fields in one step, including those inherited
    // from the base class.
    TQStreamer O1 = TQStreamer::CreateInMemory(), O2 = TQStreamer::CreateInMemory();
    AtOnce.SaveToStream(O1);
    OneByOne.SaveToStream(O2);
    EXPECT_EQ(testing::Contents(O1), testing::Contents(O2));
    EXPECT_EQ(AtOnce.Pen, C.Pen);
    EXPECT_EQ(AtOnce.SourceIndex, v >= 3 ? C.SourceIndex : 0);
  }
}

// ---------------------------------------------------------------------------
// Copies

TEST(GraphCurveCopy, AssignAndClone) {
  TCurveDataGraph Src(nullptr);
  SetAllStoredFields(Src);
  TCurveDataGraph Dst(nullptr);
  Dst.Legend = "mine";
  Dst.History = "kept";
  Dst.Info = "info";
  Dst.Identifier = "Me";
  Dst.SourceFile = "/f";
  Dst.Created = 1.5;
  // The last argument protects the target's own legend, history, information text, identifier,
  // source file and creation time. Points, status and note are taken from the source regardless.
  Dst.Assign(Src, true, true);
  EXPECT_EQ(Dst.Count, 3);
  EXPECT_EQ(Dst.Status, cst_Imported);
  EXPECT_EQ(Dst.Note, "note");
  EXPECT_EQ(Dst.Legend, "mine");
  EXPECT_EQ(Dst.History, "kept");
  EXPECT_EQ(Dst.Info, "info");
  EXPECT_EQ(Dst.Identifier, "Me");
  EXPECT_EQ(Dst.SourceFile, "/f");
  EXPECT_EQ(Dst.Created, 1.5);
  Dst.Assign(Src, true, false);
  EXPECT_EQ(Dst.Legend, Src.Legend);
  EXPECT_EQ(Dst.Created, Src.Created);

  // A plain curve hands over its points; the graph fields stay.
  TCurveDataBase Plain(2, false);
  Plain.AddPoint(1, 5, 0);
  Plain.AddPoint(2, 6, 0);
  // The source has no graph fields to offer, so the legend from the previous assignment remains
  // although protection is off. Point count and format do follow the source: two points, real.
  Dst.Assign(Plain, true, false);
  EXPECT_EQ(Dst.Count, 2);
  EXPECT_FALSE(Dst.IsComplex());
  EXPECT_EQ(Dst.Legend, Src.Legend);

  std::vector<double> X{1, 2, 3};
  TCurveArrayRec Shared;
  Shared.Count = 3;
  Shared.Data = X.data();
  FakePlainGraph G;
  TCurveDataGraph S(nullptr, Shared, false);
  for (double x : X) S.AddPoint(x, 2 * x, 0);
  S.Legend = "shared";
  // Without ownership the clone points at the same X array and depends on its lifetime. With
  // ownership it gets its own copy. Both must read x = 3 and y = 6 at the last point.
  for (bool Own : {false, true}) {
    auto K = S.Clone(Own, &G);
    EXPECT_EQ(K->Owner, &G);
    EXPECT_EQ(K->Legend, "shared");
    EXPECT_EQ(K->Count, 3);
    // A clone is a curve of its own, so it needs a fresh Id even though its contents are equal.
    EXPECT_NE(K->Id, S.Id);
    EXPECT_EQ(K->Abscissa.Shared, !Own);
    EXPECT_EQ(K->Abscissa.Data == X.data(), !Own);
    EXPECT_EQ(K->GetRawX(2), 3.0);
    TComplex V;
    K->GetPoint(2, V);
    EXPECT_EQ(V.Re, 6.0);
  }
}

// A stored curve on a shared abscissa carries the abscissa's capacity but not
// its block. A damaged block may claim a huge one: copies must not allocate it.
TEST(GraphCurveCopy, ClaimedSharedCapacityIsNotAllocated) {
  std::vector<double> X{1, 2, 3};
  TCurveArrayRec Shared;
  Shared.Count = 3;
  Shared.Data = X.data();
  TCurveDataGraph S(nullptr, Shared, false);
  for (double x : X) S.AddPoint(x, 2 * x, 0);
  S.UpdateXRange();
  // As doubles, the first claim would take 2 GiB and the second about 16 GiB. The second is also
  // the largest 32-bit integer, so adding to it in that type would overflow.
  for (int32_t Claimed : {int32_t{1} << 28, int32_t{2147483647}}) {
    S.Abscissa.Count = Claimed;  // what a damaged block would hold
    TQStreamer Out = TQStreamer::CreateInMemory();
    S.SaveToStream(Out);
    // The false capacity exists just for the save. The array behind it has three values, so the
    // true count is restored at once.
    S.Abscissa.Count = 3;
    Out.Rewind();
    TCurveDataGraph Loaded(nullptr);
    Loaded.LoadFromStream(Out, false);
    // These are assertions because the rest of the loop is meaningful only for a curve that is
    // marked as shared but has no array linked to it.
    ASSERT_TRUE(Loaded.Abscissa.Shared);
    ASSERT_EQ(Loaded.Abscissa.Data, nullptr);
    EXPECT_EQ(Loaded.Count, 3);
    // Reading values of the unlinked curve finds no abscissa, never a stray block.
    TComplex V;
    EXPECT_NO_THROW(Loaded.GetValueAt(false, V, 2.0));

    const auto K = Loaded.Clone(true, nullptr);
    EXPECT_FALSE(K->Abscissa.Shared);
    // The copy has to be sized by the values that are really present. The same bound is checked
    // for the clone, for Assign on a graph curve and for Assign on a base curve.
    EXPECT_LE(K->Abscissa.Count, K->Values.Count);
    TCurveDataGraph A(nullptr);
    A.Assign(Loaded, true, false);
    EXPECT_FALSE(A.Abscissa.Shared);
    EXPECT_LE(A.Abscissa.Count, A.Values.Count);
    TCurveDataBase B;
    B.Assign(Loaded, true, false);
    EXPECT_LE(B.Abscissa.Count, B.Values.Count);
  }
}

// ---------------------------------------------------------------------------
// Texts, status, selection

TEST(GraphCurveTexts, LegendsIdentifiersAndOrigin) {
  TCurveDataGraph C(nullptr);
  // A default fills an empty legend and leaves an existing one alone, whereas SetLegend replaces
  // the text and adds a line end.
  C.SetLegendDefault("auto");
  EXPECT_EQ(C.Legend, "auto");
  C.SetLegend("fixed");
  EXPECT_EQ(C.Legend, "fixed\r\n");
  C.SetLegendDefault("other");
  EXPECT_EQ(C.Legend, "fixed\r\n");
  // A leading zero byte forces the default over an existing legend and is removed from the text.
  // The length 7 must be given, since building the string from the literal alone would stop at
  // that first byte.
  C.SetLegendDefault(std::string("\0forced", 7));
  EXPECT_EQ(C.Legend, "forced");
  C.Legend = "two\r\nlines\r\n";
  // Inner line breaks become "; " and the final one is dropped, so the legend fits on one line.
  EXPECT_EQ(C.GetLegend(), "two; lines");
  C.Legend.clear();
  C.SetParamValue(12.5);
  EXPECT_EQ(C.GetLegend(), FormatValueWithUnit(3, ut_SCI, 12.5));

  // Space, tab and the listed punctuation each become an underscore, while the hyphen stays.
  C.SetIdentifier("a b.c=d,e:f;g\th-1");
  EXPECT_EQ(C.Identifier, "a_b_c_d_e_f_g_h-1");
  C.SetIdentifierNumber(12);
  EXPECT_EQ(C.Identifier, "C12");

  C.Status = cst_Imported;
  C.SetSource("/home/ann/data/box/left.dat", 0);
  // The origin text depends on the status. An imported curve shows its shortened path and its
  // source index counted from one, so index 0 reads as 1.
  C.SetLegendFromOrigin("");
  EXPECT_EQ(C.Legend, ShortenPath("/home/ann/data/box/left.dat") + ", 1");
  C.Status = cst_Interfaced;
  C.ExtParams.YParamIndex = 2;
  C.ExtParams.ParamValues[2] = 12.5;
  C.SetLegendFromOrigin("");
  // The parameter index is also shown counted from one: index 2 appears as x3.
  EXPECT_EQ(C.Legend, "Linked to: x3=12.5");
  C.Status = cst_Created;
  // With this status and an empty text there is nothing to derive, so the previous legend stays. A
  // text passed in explicitly wins, as the next step shows.
  C.SetLegendFromOrigin("");
  EXPECT_EQ(C.Legend, "Linked to: x3=12.5");
  C.SetLegendFromOrigin("given");
  EXPECT_EQ(C.Legend, "given");

  C.AddHistory("first");
  C.AddHistory("second");
  EXPECT_EQ(C.History, "first\r\nsecond");
  C.AddInfo(std::string("\0new", 4));
  EXPECT_EQ(C.Info, "new");
}

// A curve without a legend over a date as y parameter (a dated log's row) is named by its date
// as date axes write it, never by the day count; the stored legend stays empty, so the name
// follows the parameter as before.
TEST(GraphCurveTexts, RowsOverDatesAreNamedByTheirDate) {
  TCurveDataGraph C(nullptr);
  C.ExtParams.YParamIndex = CurveParamDateIndex;
  // The whole part counts days and the fraction is the time of day: 45352 is 1 March 2024 and .5
  // is noon.
  C.ExtParams.Date = 45352.5;
  // The y parameter's value is derived, so it has to be refreshed after the index or the parameter
  // behind it changes.
  C.UpdateParamValue();
  EXPECT_TRUE(C.IsNamedByDate());
  EXPECT_EQ(C.GetLegend(), "1 Mar 2024 12:00");
  std::string Prefix, Name, Attr;
  C.GetLegendParts(false, false, false, Prefix, Name, Attr);
  EXPECT_EQ(Name, "1 Mar 2024 12:00");
  C.GetLegendParts(false, false, true, Prefix, Name, Attr);
  EXPECT_EQ(Prefix, "1 Mar 2024 12:00");

  TQStreamer S = TQStreamer::CreateInMemory();
  C.SaveToStream(S);
  S.Rewind();
  TCurveDataGraph R(nullptr);
  R.LoadFromStream(S, true);
  // Storing the generated name as a legend would freeze it: the curve would then have a legend of
  // its own and stop following its date.
  EXPECT_EQ(R.Legend, "");
  EXPECT_EQ(R.GetLegend(), "1 Mar 2024 12:00");

  // A legend of its own, another y parameter or a date no calendar holds: as before.
  C.SetLegendDefault("Morning");
  EXPECT_FALSE(C.IsNamedByDate());
  EXPECT_EQ(C.GetLegend(), "Morning");
  C.Legend.clear();
  // The same number in an ordinary parameter slot is formatted as a plain value. The choice of
  // parameter makes it a date, not its size.
  C.ExtParams.YParamIndex = 4;
  C.ExtParams.ParamValues[4] = 45352.5;
  C.UpdateParamValue();
  EXPECT_FALSE(C.IsNamedByDate());
  EXPECT_EQ(C.GetLegend(), FormatValueWithUnit(3, ut_SCI, 45352.5));
  C.ExtParams.YParamIndex = CurveParamDateIndex;
  C.ExtParams.Date = 1e12;
  C.UpdateParamValue();
  EXPECT_FALSE(C.IsNamedByDate());
  EXPECT_EQ(C.GetLegend(), FormatValueWithUnit(3, ut_SCI, 1e12));
}

TEST(GraphCurveTexts, StatusTextAndLegendParts) {
  TCurveDataGraph C(nullptr);
  std::string T;
  C.GetStatusText(T);
  EXPECT_EQ(T, "Left ordinate");
  C.Status = cst_System;
  C.IsCopy = true;
  C.AxisSide = 1;
  C.Pen.Hidden = true;
  C.Aborted = true;
  C.GetStatusText(T);
  EXPECT_EQ(T, "System, Copied, Right ordinate, Hidden, Aborted");

  C.Pen.Hidden = false;
  C.Aborted = false;
  C.Status = cst_Imported;
  C.SetDomainType(dom_Frequency);
  C.Identifier = "abc";
  C.Legend = "Name";
  std::string Prefix, Name, Attr;
  // The prefix letters stand for imported, frequency, right axis and copied. With both flags off
  // below, the right-axis letter and the quoted identifier disappear, leaving "iFC: ".
  C.GetLegendParts(true, true, false, Prefix, Name, Attr);
  EXPECT_EQ(Prefix, "iFRC, \"abc\": ");
  EXPECT_EQ(Name, "Name");
  EXPECT_EQ(Attr, "");
  C.GetLegendParts(false, false, false, Prefix, Name, Attr);
  EXPECT_EQ(Prefix, "iFC: ");

  C.Status = cst_None;
  C.IsCopy = false;
  C.SetDomainType(7);  // no letter for unknown domains
  C.GetLegendParts(false, true, false, Prefix, Name, Attr);
  EXPECT_EQ(Prefix, "\"abc\": ");
  C.GetLegendParts(false, false, false, Prefix, Name, Attr);
  EXPECT_EQ(Prefix, "");

  C.MarkerText = "M = 1";
  C.Note = "note";
  C.Scaling.LevelRef = 2;
  C.Scaling.Amplification.Factor = 3;
  C.Scaling.XScaling.Shift = 1;
  // Derives the active state from the scaling settings, so it has to run after they change and
  // before the legend attributes are read.
  UpdateCurveLevelActive(C.Scaling);
  C.Aborted = true;
  C.BeginProcess();
  C.GetLegendParts(false, false, false, Prefix, Name, Attr);
  EXPECT_EQ(Attr, "M = 1, note, level scaled, values scaled, x-axis scaled, aborted,  (in process)");
  // Hiding the curve suppresses marker text, note and scaling remarks, while the aborted and
  // in-process remarks remain.
  C.Pen.Hidden = true;
  C.GetLegendParts(false, false, false, Prefix, Name, Attr);
  EXPECT_EQ(Attr, "hidden, aborted,  (in process)");

  // With the third flag set, the bare name moves into the prefix and the other two flags have no
  // effect. Just the marker text remains as an attribute, although the curve is hidden, aborted
  // and in process.
  C.GetLegendParts(true, true, true, Prefix, Name, Attr);
  EXPECT_EQ(Prefix, "Name");
  EXPECT_EQ(Name, "");
  EXPECT_EQ(Attr, "M = 1");
  C.GetLegendLine(true, true, true, T);
  EXPECT_EQ(T, "Name, M = 1");
}

TEST(GraphCurveState, ProcessCounterCopiesAndDeletion) {
  TCurveDataGraph C(nullptr);
  // An unmatched end must not push the counter below zero, or the next begin would bring it to
  // zero and the curve would seem idle.
  C.EndProcess();
  EXPECT_EQ(C.ProcessCount, 0);
  C.BeginProcess();
  C.BeginProcess();
  // Processes nest: after two begins and one end the curve is still in process.
  C.EndProcess();
  EXPECT_TRUE(C.IsInProcess());
  C.EndProcess();
  EXPECT_FALSE(C.IsInProcess());

  C.Status = cst_System;
  EXPECT_TRUE(C.IsSystemOriginal());
  EXPECT_FALSE(C.CanDelete());
  EXPECT_FALSE(C.CanChange());
  // Copying lifts the protection of a system curve without changing its status. An interfaced
  // curve, further down, loses its status when marked as a copy and gets a history entry.
  C.MarkAsCopy();
  EXPECT_TRUE(C.CanDelete());
  // A running process blocks deletion even for a copy, which could be deleted a moment ago.
  C.BeginProcess();
  EXPECT_FALSE(C.CanDelete());
  EXPECT_EQ(C.Status, cst_System);

  TCurveDataGraph L(nullptr);
  L.Status = cst_Interfaced;
  L.AddHistory("made");
  L.MarkAsCopy();
  EXPECT_EQ(L.Status, cst_None);
  EXPECT_TRUE(L.IsCopy);
  EXPECT_EQ(L.History, "made\r\nCopied");
}

TEST(GraphCurveState, DataChangesClearMarkerTextAndAborted) {
  std::vector<double> X{1, 2};
  TCurveArrayRec Shared;
  Shared.Count = 2;
  Shared.Data = X.data();
  // Marker text and aborted flag describe the old data, so each way of replacing or announcing
  // data has to reset them. A new method that changes the data belongs in this list.
  const std::function<void(TCurveDataGraph&)> Changes[] = {
      [](TCurveDataGraph& C) { C.Changed(); },
      [](TCurveDataGraph& C) { C.ClearValues(); },
      [](TCurveDataGraph& C) { C.Init(-1, -1); },
      [&](TCurveDataGraph& C) { C.SetAbscissa(Shared, false, false); },
      [&](TCurveDataGraph& C) { C.ShareAbscissa(Shared); },
  };
  for (const auto& Change : Changes) {
    TCurveDataGraph C(nullptr, 2, false, "");
    C.AddPoint(1, 1, 0);
    C.AddPoint(2, 2, 0);
    C.MarkerText = "M = 1";
    C.Aborted = true;
    Change(C);
    EXPECT_EQ(C.MarkerText, "");
    EXPECT_FALSE(C.Aborted);
  }
}

TEST(GraphCurveState, SelectionAndVisibilityGoThroughTheOwner) {
  TCurveDataGraph Orphan(nullptr);
  EXPECT_EQ(SystemErrorCode([&] { Orphan.IsSelected(); }), 221);
  FakePlainGraph Plain;
  TCurveDataGraph P(&Plain);
  // An owner alone is not enough. The plain graph can't answer selection questions, so the same
  // system error appears as without an owner.
  EXPECT_EQ(SystemErrorCode([&] { P.IsSelected(); }), 221);
  P.SetHidden(true);  // no event on a graph without legend list
  EXPECT_TRUE(P.IsHidden());

  FakeCurveGraph G;
  TCurveDataGraph C(&G);
  EXPECT_FALSE(C.IsSelected());
  G.Selected.insert(&C);
  EXPECT_TRUE(C.IsSelected());
  C.SetHidden(true);
  C.SetHidden(false);
  // Hiding and showing raise one event each.
  EXPECT_EQ(G.VisibilityEvents, 2);
  EXPECT_FALSE(C.Pen.Hidden);

  TCurveScalingInfoRec Info;
  C.Status = cst_Created;
  C.GetScalingInfo(Info);
  EXPECT_EQ(Info.Status, cst_Created);
  EXPECT_FALSE(Info.IsComplex);
  EXPECT_EQ(Info.Scaling, C.Scaling);
}

// ---------------------------------------------------------------------------
// Marker read-outs

TEST(GraphCurveMarkers, SingleAndDifferenceTexts) {
  TCurveDataGraph C(nullptr, 2, true, "");
  C.YUnit = ut_Voltage;
  // The points are 1 and 10i: 0 dB at 0 degrees and 20 dB at 90 degrees. The expected texts below
  // follow from these two values.
  C.AddPoint(0, 1, 0);
  C.AddPoint(1, 0, 10);
  C.UpdateXRange();
  auto F = [](int32_t Digits, int32_t Unit, double V) { return FormatValueWithUnit(Digits, Unit, V); };

  C.UpdateMarkerText(true, false, 1, 0, bt_LeveldB, 3);
  EXPECT_EQ(C.MarkerText, "M = " + F(3, ut_Level, 20));
  C.UpdateMarkerText(true, false, 1, 0, bt_Mag_Phase, 3);
  EXPECT_EQ(C.MarkerText, "M = " + F(3, ut_Voltage, 10) + ", " + F(3, ut_Degree, 90));
  C.UpdateMarkerText(false, false, 1, 0, bt_LeveldB, 3);
  EXPECT_EQ(C.MarkerText, "");

  const struct {
    int32_t Quantity;
    std::string Text;
  } Diffs[] = {
      {bt_LeveldB_Phase, "M: r= " + F(4, ut_Level, 20) + ", " + F(4, ut_Degree, 90)},
      {bt_LeveldB, "M: r= " + F(4, ut_Level, 20)},
      {bt_Real, "M: d= " + F(4, ut_Voltage, -1) + ", r= " + F(4, ut_SCI, 0)},
      {bt_Imag, "M: d= " + F(4, ut_Voltage, 10) + ", r= " + F(4, ut_SCI, 10)},
      {bt_Phase, "M: d= " + F(4, ut_Degree, 90)},
      {bt_Mag, "M: r= " + F(4, ut_SCI, 10)},
      {bt_Ampl_Phase, "M: r= " + F(4, ut_SCI, 10) + ", " + F(4, ut_Degree, 90)},
  };
  // In the texts "d=" is B minus A and "r=" is B over A. The quotient 10i / 1 has real part 0 and
  // imaginary part 10, which explains the two ratios for bt_Real and bt_Imag; dividing the
  // imaginary parts alone would mean 10 / 0.
  for (const auto& d : Diffs) {
    C.UpdateMarkerText(true, true, 0, 1, d.Quantity, 4);
    EXPECT_EQ(C.MarkerText, d.Text) << d.Quantity;
  }

  // Ratios against a zero value are left out.
  C.SetValue(0, 0, 0);
  C.UpdateMarkerText(true, true, 0, 1, bt_Real, 4);
  EXPECT_EQ(C.MarkerText, "M: d= " + F(4, ut_Voltage, 0));
  C.UpdateMarkerText(true, true, 0, 1, bt_LeveldB, 4);
  EXPECT_EQ(C.MarkerText, "");

  // Errors while reading leave the text empty.
  TCurveDataGraph Empty(nullptr);
  Empty.MarkerText = "old";
  Empty.UpdateMarkerText(true, false, 0, 0, bt_Real, 3);
  EXPECT_EQ(Empty.MarkerText, "");
}

// Between two points the single read-out interpolates the shown quantity (dB, magnitude,
// phase), so the two-marker ratio must be built from those read-outs, not from a ratio of
// complex values interpolated on their own.
TEST(GraphCurveMarkers, DifferenceAgreesWithSingleReadOuts) {
  // Interpolating the complex values at x = 0.5 would give 0.5 + 5i, a magnitude of about 5.02 or
  // 14 dB. The read-out shows 10 dB there, so the ratio to the point at x = 1 has to be 20 - 10 =
  // 10 dB and not 6.
  TCurveDataGraph C(nullptr, 2, true, "");
  C.YUnit = ut_Voltage;
  C.AddPoint(0, 1, 0);   // 0 dB, 0 deg
  C.AddPoint(1, 0, 10);  // 20 dB, 90 deg
  C.UpdateXRange();
  auto F = [](int32_t Unit, double V) { return FormatValueWithUnit(4, Unit, V); };
  // At x = 0.5 the read-outs show 10 dB, a magnitude of 5.5 and 45 deg.
  const struct {
    int32_t Quantity;
    double XA, XB;
    std::string Text;
  } Cases[] = {
      {bt_LeveldB, 0.5, 1, "M: r= " + F(ut_Level, 10)},
      {bt_LeveldB, 0.25, 0.5, "M: r= " + F(ut_Level, 5)},
      {bt_LeveldB_Phase, 0.5, 1, "M: r= " + F(ut_Level, 10) + ", " + F(ut_Degree, 45)},
      {bt_Mag, 0.5, 1, "M: r= " + F(ut_SCI, 10 / 5.5)},
      {bt_Mag_Phase, 1, 0.5, "M: r= " + F(ut_SCI, 0.55) + ", " + F(ut_Degree, -45)},
  };
  for (const auto& c : Cases) {
    C.UpdateMarkerText(true, true, c.XA, c.XB, c.Quantity, 4);
    EXPECT_EQ(C.MarkerText, c.Text) << c.Quantity << " " << c.XA << " " << c.XB;
  }
}

// The phase part of a two-marker ratio is the phase of B / A: points either side of
// the +-180 deg step differ by 20 deg, not -340.
TEST(GraphCurveMarkers, RatioPhaseIsFolded) {
  // The plain difference -170 - 170 is -340 degrees, and adding a full turn gives 20. With the
  // markers swapped, 340 folds to -20 and the magnitude ratio 10 becomes 0.1.
  TCurveDataGraph C(nullptr, 2, true, "");
  C.YUnit = ut_Voltage;
  auto Polar = [](double Mag, double Deg) {
    return TComplex{Mag * std::cos(Deg * std::numbers::pi / 180), Mag * std::sin(Deg * std::numbers::pi / 180)};
  };
  C.AddComplexPoint(Polar(1, 170), 0);
  C.AddComplexPoint(Polar(10, -170), 1);
  C.UpdateXRange();
  auto F = [](int32_t Unit, double V) { return FormatValueWithUnit(4, Unit, V); };
  const struct {
    int32_t Quantity;
    double XA, XB;
    std::string Text;
  } Cases[] = {
      {bt_LeveldB_Phase, 0, 1, "M: r= " + F(ut_Level, 20) + ", " + F(ut_Degree, 20)},
      {bt_LeveldB_Phase, 1, 0, "M: r= " + F(ut_Level, -20) + ", " + F(ut_Degree, -20)},
      {bt_Mag_Phase, 0, 1, "M: r= " + F(ut_SCI, 10) + ", " + F(ut_Degree, 20)},
      {bt_Ampl_Phase, 1, 0, "M: r= " + F(ut_SCI, 0.1) + ", " + F(ut_Degree, -20)},
  };
  for (const auto& c : Cases) {
    C.UpdateMarkerText(true, true, c.XA, c.XB, c.Quantity, 4);
    EXPECT_EQ(C.MarkerText, c.Text) << c.Quantity << " " << c.XA << " " << c.XB;
  }
}

// ---------------------------------------------------------------------------
// Information lines

TEST(GraphCurveInfo, InformationLines) {
  TCurveDataGraph C(nullptr);
  TStringVector Lines;
  C.GetInfoLines(Lines, true, true);
  EXPECT_TRUE(Lines.empty());  // nothing for a curve without points

  // The steps are 100, 200 and 400, so the spacing is not constant and the axis is reported as
  // warped, with its smallest and largest step.
  Fill(C, {100, 200, 400, 800}, true);
  C.SetDomainType(dom_Frequency);
  C.XUnit = ut_Frequency;
  C.Status = cst_Interfaced;
  C.LinkName = "Link";
  C.Scaling.PhaseCorrection.InvertPhase = true;
  C.Scaling.PhaseCorrection.Delay = 1e-3;
  UpdateCurveLevelActive(C.Scaling);
  C.GetInfoLines(Lines, true, true);
  // Captures Lines by reference, so the same helper checks the new contents after the list is
  // cleared and filled again.
  auto Has = [&](const std::string& L) { return std::find(Lines.begin(), Lines.end(), L) != Lines.end(); };
  EXPECT_EQ(Lines[0], "x-axis");
  EXPECT_TRUE(Has("  Total number of points = 4"));
  EXPECT_TRUE(Has("  Domain type = " + DomainText(dom_Frequency)));
  const std::string Fmt6_100 = FormatValueWithUnit(6, ut_Frequency, 100);
  EXPECT_TRUE(Has("  Axis type = warped, dx = " + Fmt6_100 + " ... " + FormatValueWithUnit(6, ut_Frequency, 400) +
                  ", log, pts/oct (tot) = " + FormatValueWithUnit(3, ut_SCI, C.GetPointsPerOctave())));
  EXPECT_TRUE(Has("  Total range = " + Fmt6_100 + " ... " + FormatValueWithUnit(6, ut_Frequency, 800)));
  EXPECT_TRUE(Has("Parameters"));
  EXPECT_TRUE(Has("  Used for y-axis = 3"));
  EXPECT_TRUE(Has("  Format = Complex"));
  EXPECT_TRUE(Has("  Scaling"));
  EXPECT_TRUE(Has("    Phase shift t = " + FormatValueWithUnit(6, ut_Time, 1e-3)));
  EXPECT_TRUE(Has("    Conjugate complex"));
  // No level is set, so its line has to be left out and not printed as zero.
  EXPECT_FALSE(Has("    dBLevel = " + FormatValueWithUnit(6, ut_Level, 0)));
  EXPECT_TRUE(Has("  Interfaced, Link"));
  EXPECT_TRUE(Has("  Left axis"));
  EXPECT_EQ(Lines.back(), "  Interfaced, Link");

  // Refills the same curve with evenly spaced real points. The x unit set earlier remains, which
  // is why the step of 1 is still formatted as a frequency.
  Fill(C, {0, 1, 2, 3}, false);
  C.Scaling.Amplification.Offset = 0.5;
  UpdateCurveLevelActive(C.Scaling);
  Lines.clear();
  C.GetInfoLines(Lines, false, false);
  EXPECT_TRUE(Has("  Axis type = linear, dx = " + FormatValueWithUnit(6, ut_Frequency, 1)));
  EXPECT_TRUE(Has("  Format = Scalar"));
  EXPECT_TRUE(Has("    DC-offset = " + FormatValueWithUnit(6, C.YUnit, 0.5)));
  // With both flags off, the parameter and status sections are missing together with their
  // headings.
  EXPECT_FALSE(Has("Parameters"));
  EXPECT_FALSE(Has("Status"));

  Lines.clear();
  C.Info = "line one\r\nline two";
  C.GetOriginInfo(Lines);
  EXPECT_EQ(Lines[0], "Info of origin");
  EXPECT_EQ(Lines[4], "ID = " + std::to_string(C.Id));
  // The information text is split at its line breaks into separate entries after seven lines of
  // general data, which gives nine lines in total.
  EXPECT_EQ(Lines[7], "line one");
  EXPECT_EQ(Lines[8], "line two");
  EXPECT_EQ(Lines.size(), 9u);
}

}  // namespace
}  // namespace kelo
