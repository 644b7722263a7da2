/*
 * Checks how a graph stores, restores, selects, paints and reads out its markers together with its
 * process window. The tests build graphs through the fixture and look at them only from outside.
 * For streams, a graph is either saved or has its marker block written by hand with the two
 * helpers, which makes older block versions and damaged data possible. A stream just written has
 * to be rewound before it is loaded. Markers are inserted at the head of the list, so the expected
 * order runs from the newest marker to the oldest.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/tests/marker_fixture.h"

using namespace kelo;
using kelo::marker_tests::MarkerGraphTest;

namespace {

using MarkerLayer = MarkerGraphTest;

// Writes a process window block field by field. The order matters: each inner abscissa comes
// before its outer one, so 5, 4, 70, 90 loads as x11=5, x10=4, x21=70, x20=90. The last two
// booleans exist only from versions 2 and 3 on, so a version 1 block simply ends earlier.
void writeProcWinBlock(TQStreamer& S, int32_t Version, double X11, double X10, double X21, double X20, int32_t Kind,
                       bool Active) {
  S.WriteBlockBegin(Version);
  S.WriteDouble(X11);
  S.WriteDouble(X10);
  S.WriteDouble(X21);
  S.WriteDouble(X20);
  S.WriteInteger(0);
  S.WriteInteger(0);
  S.WriteInteger(Kind);
  S.WriteBoolean(Active);
  S.WriteReserved(1);
  S.WriteBoolean(true);
  S.WriteBoolean(true);
  if (Version >= 2) S.WriteBoolean(false);
  if (Version >= 3) S.WriteBoolean(false);
  S.WriteBlockEnd();
}

// Writes the block that follows a marker's type code: version 1 with the two coordinates of the
// position.
void writeLineBlock(TQStreamer& S, double First, double Second) {
  S.WriteBlockBegin(1);
  S.WriteDouble(First);
  S.WriteDouble(Second);
  S.WriteBlockEnd();
}

}  // namespace

TEST_F(MarkerLayer, BlockRoundTripKeepsTypesOrderPositionsAndFlags) {
  auto g = makeGraph();
  g->CreateMarker(mtc_Line, {25.0, 0.0});
  g->CreateMarker(mtc_LevelLegend, {-12.5, 0.0});
  g->CreateMarker(mtc_Cross, {40.0, 7.0});  // head insertion: cross, level, line
  g->HideAnnots = true;
  g->AnnotStyleName = "Notes";
  TProcWinRec w;
  w.Active = true;
  w.Kind = 2;
  // The outer and inner abscissae rise from 10 to 80 and all four differ, so two fields swapped on
  // the way through the stream would show in the comparison of the records.
  w.LowerA = 10.0, w.LowerB = 20.0, w.UpperB = 60.0, w.UpperA = 80.0;
  w.LowerSoft = true;
  g->ProcWin().SetRecord(w);
  g->ProcWin().SetOnlySelected(false);

  TQStreamer s = TQStreamer::CreateInMemory();
  g->SaveToStream(s);
  s.Rewind();
  // The receiving graph starts with another x range and a marker of its own, so that anything left
  // over from before the load would be noticed.
  auto h = makeGraph({0.0, 50.0});
  h->CreateMarker(mtc_Line, {1.0, 0.0});  // replaced by the loaded ones
  h->LoadFromStream(s, false);

  ASSERT_EQ(h->Markers.Count(), 3);
  const std::vector<int32_t> types = {mtc_Cross, mtc_LevelLegend, mtc_Line};
  const std::vector<TMarkerPosRec> positions = {{40.0, 7.0}, {-12.5, 0.0}, {25.0, 0.0}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(h->Markers[i]->GetTypeCode(), types[i]) << i;
    EXPECT_EQ((TMarkerPosRec{h->Markers[i]->First, h->Markers[i]->Second}), positions[i]) << i;
    EXPECT_EQ(h->Markers[i]->Owner(), h.get());
  }
  // The type code alone would not show that the loader built the matching class, so the dynamic
  // type is checked as well.
  EXPECT_NE(dynamic_cast<TGraphMarkerCross*>(h->Markers[0]), nullptr);
  EXPECT_NE(dynamic_cast<TGraphMarkerLevelLegend*>(h->Markers[1]), nullptr);
  EXPECT_EQ(h->ProcWin().Rec, w);
  EXPECT_FALSE(h->ProcWin().OnlySelected);
  EXPECT_FALSE(h->HideMarkers);
  EXPECT_TRUE(h->HideAnnots);
  EXPECT_EQ(h->AnnotStyleName, "Notes");
}

TEST_F(MarkerLayer, VersionOneBlockKeepsTheLastProcessWindowAndUnknownTypesBecomeLines) {
  auto g = makeGraph();
  TQStreamer s = TQStreamer::CreateInMemory();
  // The qualified call writes the base class part only. The marker block can then be written by
  // hand behind it, where the loader expects it.
  g->TQGraph_Base::SaveToStream(s);
  // In a version 1 block the count is followed, for each marker, by its type code, its own blocks
  // and a complete process window block. Two markers therefore carry two windows, and the last one
  // read has to win.
  s.WriteBlockBegin(1);
  s.WriteInteger(2);
  s.WriteInteger(7);  // no such type: a line marker
  writeLineBlock(s, 30.0, 0.0);
  // This window is inactive and has other bounds than the second one, so the checks below can tell
  // which of the two was kept.
  writeProcWinBlock(s, 1, 1.0, 1.0, 2.0, 2.0, 0, false);
  s.WriteInteger(mtc_Cross);
  writeLineBlock(s, 50.0, 3.0);
  // A cross marker has a further block of its own after the line block; here it is empty.
  s.WriteBlockBegin(1);
  s.WriteBlockEnd();
  writeProcWinBlock(s, 1, 5.0, 4.0, 70.0, 90.0, 2, true);
  s.WriteBlockEnd();
  s.Rewind();

  auto h = makeGraph();
  // Version 1 stores neither of these two fields. They are set before the load so that a loader
  // resetting them would fail the last checks.
  h->HideMarkers = true;
  h->AnnotStyleName = "kept";
  h->LoadFromStream(s, false);
  ASSERT_EQ(h->Markers.Count(), 2);
  EXPECT_EQ(h->Markers[0]->GetTypeCode(), mtc_Line);
  EXPECT_EQ(h->Markers[1]->GetTypeCode(), mtc_Cross);
  EXPECT_EQ(h->ProcWin().Rec.LowerB, 5.0);
  EXPECT_EQ(h->ProcWin().Rec.UpperA, 90.0);
  EXPECT_EQ(h->ProcWin().Rec.Kind, 2);
  EXPECT_TRUE(h->ProcWin().Rec.Active);
  // Fields of later versions keep their values.
  EXPECT_TRUE(h->HideMarkers);
  EXPECT_EQ(h->AnnotStyleName, "kept");
}

TEST_F(MarkerLayer, DamagedBlockChangesNothing) {
  auto g = makeGraph();
  g->CreateMarker(mtc_Line, {25.0, 0.0});
  g->CreateMarker(mtc_Line, {75.0, 0.0});
  TQStreamer s = TQStreamer::CreateInMemory();
  g->SaveToStream(s);
  std::vector<uint8_t> bytes(s.GetMemory(), s.GetMemory() + s.GetSize());

  // Bytes are dropped from the end, so the larger the cut, the earlier the data runs out: 12 bytes
  // less damages the tail, 60 bytes less reaches further into the block.
  for (size_t cut : {size_t(12), size_t(30), size_t(60)}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut));
    TQStreamer in = TQStreamer::CreateInMemory(part);
    auto h = makeGraph();
    h->CreateMarker(mtc_Cross, {5.0, 5.0});
    EXPECT_THROW(h->LoadFromStream(in, false), Exception) << cut;
    // The graph's own cross has to survive. Loading must not replace the present markers until the
    // block has been read completely.
    ASSERT_EQ(h->Markers.Count(), 1) << cut;
    EXPECT_EQ(h->Markers[0]->GetTypeCode(), mtc_Cross);
  }
  // A negative marker count is refused.
  TQStreamer bad = TQStreamer::CreateInMemory();
  g->TQGraph_Base::SaveToStream(bad);
  // The base part in front is intact, so it is the count of -3 that makes the load fail. The graph
  // loaded into is the one that wrote it, and it must still hold its two markers afterwards.
  bad.WriteBlockBegin(5);
  bad.WriteInteger(-3);
  bad.WriteBlockEnd();
  bad.Rewind();
  EXPECT_THROW(g->LoadFromStream(bad, false), Exception);
  EXPECT_EQ(g->Markers.Count(), 2);
}

TEST_F(MarkerLayer, SelectionQueries) {
  auto g = makeGraph();
  // A graph without markers answers -1, which callers can tell from the 0 given further down for
  // markers that are hidden.
  EXPECT_EQ(g->CountSelectedMarkers(), -1);
  EXPECT_EQ(g->GetSingleMarker(), nullptr);
  TGraphMarkerLine* a = g->CreateMarker(mtc_Line, {10.0, 0.0});
  EXPECT_EQ(g->GetSingleMarker(), a);  // the only marker, though not selected
  TGraphMarkerLine* b = g->CreateMarker(mtc_Line, {20.0, 0.0});
  EXPECT_EQ(g->GetSingleMarker(), nullptr);
  EXPECT_EQ(g->Markers[0], b);
  // A pending state of 1 counts as selected just as SetActive does, so the single marker is found
  // before the state has become final.
  b->PendingState = 1;
  EXPECT_EQ(g->GetSingleMarker(), b);
  EXPECT_EQ(g->CountSelectedMarkers(), 1);
  TMarkerPosRec pos;
  ASSERT_TRUE(g->GetSelectedMarkerPos(pos));
  EXPECT_EQ(pos.First, 20.0);
  a->SetActive(true);
  EXPECT_EQ(g->CountSelectedMarkers(), 2);
  EXPECT_TRUE(g->HasSelectedItems());
  // Hiding takes the markers out of the selection and visibility queries, but they stay in the
  // list: HasItems and the count by type still see them.
  g->HideMarkers = true;
  EXPECT_EQ(g->CountSelectedMarkers(), 0);
  EXPECT_FALSE(g->HasVisibleItems());
  EXPECT_TRUE(g->HasItems());
  EXPECT_EQ(g->CountMarkersOfType(mtc_Line), 2);
  g->Clear();
  EXPECT_FALSE(g->HasItems());
}

TEST_F(MarkerLayer, ProcessWindowIsNeverShownOnPolarGraphsButStillStored) {
  auto polar = makeGraph({-180.0, 180.0}, gk_Polar);
  // Enabling has no effect on a polar graph, yet the record set below must still pass through the
  // stream unchanged.
  polar->SetProcessWindowActive(true);
  EXPECT_FALSE(polar->IsProcessWindowActive());
  EXPECT_FALSE(polar->IsProcessWindowBusy());
  TProcWinRec w;
  w.Active = true;
  w.Kind = 0;
  w.LowerB = 3.0;
  polar->ProcWin().SetRecord(w);
  TQStreamer s = TQStreamer::CreateInMemory();
  polar->SaveToStream(s);
  s.Rewind();
  auto back = makeGraph({-180.0, 180.0}, gk_Polar);
  back->LoadFromStream(s, false);
  EXPECT_EQ(back->ProcWin().Rec, w);

  auto g = makeGraph();
  g->ProcWin().SetRecord(w);
  // Busy needs both conditions: an active record, which is set here, and a graph that has the
  // window enabled, which follows in the next step.
  EXPECT_FALSE(g->IsProcessWindowBusy());
  g->SetProcessWindowActive(true);
  EXPECT_TRUE(g->IsProcessWindowBusy());
  TRange r;
  EXPECT_TRUE(g->GetProcessRange(r));
  // Kind 0 has a lower bound only. The range starts at LowerB = 3, and its end of 100 does not
  // come from the record, whose upper abscissae the test leaves alone.
  EXPECT_EQ(r, (TRange{3.0, 100.0}));
  g->SetProcessMode(0);
  EXPECT_FALSE(g->IsProcessWindowBusy());
  g->SetProcessMode(1);
  EXPECT_TRUE(g->IsProcessWindowBusy());
  // Switching the window off for the graph also switches it off.
  g->SetProcessWindowActive(false);
  g->SetProcessWindowActive(true);
  EXPECT_FALSE(g->IsProcessWindowBusy());
}

TEST_F(MarkerLayer, AssignCopiesTheProcessWindowButNoMarkers) {
  auto a = makeGraph();
  a->CreateMarker(mtc_Line, {10.0, 0.0});
  a->AnnotStyleName = "Callouts";
  TProcWinRec w;
  w.Active = true;
  w.Kind = 1;
  w.UpperB = 42.0;
  w.UpperA = 42.0;
  a->ProcWin().SetRecord(w);
  // The receiving graph starts without markers and must stay so, while the window record and the
  // annotation style are taken over.
  auto b = makeGraph();
  b->AssignGraph(*a);
  EXPECT_EQ(b->ProcWin().Rec, w);
  EXPECT_EQ(b->AnnotStyleName, "Callouts");
  EXPECT_EQ(b->Markers.Count(), 0);
}

TEST_F(MarkerLayer, HintBoxJoinsTheReadouts) {
  // The parts are set in the reverse of the order in which they appear: the marker text leads,
  // then the window, then the point. Empty parts leave no separator behind.
  auto g = makeGraph();
  EXPECT_EQ(g->HintBoxText(), "");
  g->HintBox.ProcWinText = "W:  x11= 1";
  EXPECT_EQ(g->HintBoxText(), "W:  x11= 1");
  g->HintBox.MarkerText = "M:  x= 2";
  EXPECT_EQ(g->HintBoxText(), "M:  x= 2;   W:  x11= 1");
  g->HintBox.PointText = "P";
  EXPECT_EQ(g->HintBoxText(), "M:  x= 2;   W:  x11= 1;   P");
}

TEST_F(MarkerLayer, PicturesShowMarkersAndTheProcessWindowOnRequest) {
  auto g = makeGraph();
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {50.0, 0.0});
  g->SetProcessWindowActive(true);
  TProcWinRec w;
  w.Active = true;
  w.Kind = 1;
  w.UpperB = w.UpperA = 70.0;
  g->ProcWin().SetRecord(w);
  g->RebuildBuffer();
  const TRect o = g->Areas().Outer;
  const TRect p = g->Areas().Plot;
  const TRect handle = g->ProcWin().GetHandleRect(pwh_X21, false);
  // The picture's origin is the corner of the outer area, so graph coordinates are shifted by it
  // before a pixel is read.
  auto at = [&](const QImage& Image, int32_t X, int32_t Y) {
    const QRgb c = Image.pixel(X - o.Left, Y - o.Top);
    return RGBColor(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)));
  };
  const TColor handles = ColorToRGB(g->GetAreaPaint(3).Colour);
  // The marker line has to appear with both flag values, whereas the handle of x21 is painted only
  // when flag 4 is given.
  for (uint16_t flags : {uint16_t(0), uint16_t(4)}) {
    QImage image;
    g->PaintToBitmap32(image, flags, 0);
    EXPECT_EQ(at(image, m->X1, (p.Top + p.Bottom) / 2), ColorToRGB(g->GetLayoutColour(1))) << flags;
    EXPECT_EQ(at(image, (handle.Left + handle.Right) / 2, (handle.Top + handle.Bottom) / 2) == handles, flags == 4);
  }
  // With the markers hidden the same pixel must have another colour, which shows that the match
  // above came from the marker itself.
  g->HideMarkers = true;
  QImage hidden;
  g->PaintToBitmap32(hidden, 0, 0);
  EXPECT_NE(at(hidden, m->X1, (p.Top + p.Bottom) / 2), ColorToRGB(g->GetLayoutColour(1)));
}

namespace {
// Records which markers the read-out was built for instead of building a text. The pointers are
// those of the last call, and the counter shows whether there was a call at all.
class TReadoutGraph : public TQGraph_Marker {
 public:
  void BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) override {
    A = First;
    B = Second;
    ++Calls;
  }
  TGraphMarkerLine *A = nullptr, *B = nullptr;
  int Calls = 0;
};
}  // namespace

TEST_F(MarkerLayer, ReadoutGetsOneOrTwoSelectedMarkersInOrder) {
  auto g = makeGraph<TReadoutGraph>();
  // The markers are created in falling order of x. Head insertion turns that into 10, 100, 1000,
  // so list order and x order agree and low comes before high by either.
  TGraphMarkerLine* high = g->CreateMarker(mtc_Line, {1000.0, 0.0});
  TGraphMarkerLine* low = g->CreateMarker(mtc_Line, {100.0, 0.0});
  TGraphMarkerLine* third = g->CreateMarker(mtc_Line, {10.0, 0.0});
  high->SetActive(true);
  g->UpdateMarkerReadout();
  EXPECT_EQ(g->A, high);
  EXPECT_EQ(g->B, nullptr);
  low->PendingState = 1;
  g->UpdateMarkerReadout();
  EXPECT_EQ(g->A, low);
  EXPECT_EQ(g->B, high);
  // Three selected markers give no read-out. Both pointers are cleared by a call with two nulls,
  // as nothing else resets them.
  third->SetActive(true);
  g->UpdateMarkerReadout();
  EXPECT_EQ(g->A, nullptr);
  EXPECT_EQ(g->B, nullptr);
  // Hidden markers show no read-out and build none.
  const int calls = g->Calls;
  // A text is planted first, so that the update has something to clear.
  g->HintBox.MarkerText = "M";
  g->HideMarkers = true;
  g->UpdateMarkerReadout();
  EXPECT_EQ(g->Calls, calls);
  EXPECT_EQ(g->HintBox.MarkerText, "");
  // A line marker's own text is its x value in the x axis' format.
  std::string text;
  low->GetText(text);
  EXPECT_EQ(text, g->FormatXReadout(100.0));
  EXPECT_EQ(text.rfind("x= ", 0), 0u);
  EXPECT_NE(text.find("100"), std::string::npos) << text;
}
