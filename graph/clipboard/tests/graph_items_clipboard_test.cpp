// The graph-items clipboard: the stream of markers and styles, its renderings
// on the clipboard, damaged streams, and a marker graph's copy, cut and paste.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/stream/streamer.h"
#include "foundation/ui/procs.h"
#include "graph/annot/graph_annot.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/style_manager.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The texts of questions and messages raised so far, in order. Tests clear it before a step and
// count the entries afterwards to see whether the user was asked.
std::vector<std::string> g_asked;
// The button that answer() presses; a test sets it before the paste, and SetUp puts it back to OK.
int g_answer = platform::mbOK;

// Installed as the answer hook, so error messages and OK/Cancel questions end up in g_asked and
// get g_answer back at once.
int answer(const std::string& Text, platform::TMsgDlgType, int, int) {
  g_asked.push_back(Text);
  return g_answer;
}

// A marker graph whose read-out names the selected markers.
class TReadoutGraph : public TQGraph_Marker {
 public:
  // Turns the number of markers handed over into a word, empty for none, so a test can tell
  // whether a cut brought the read-out up to date.
  void BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) override {
    HintBox.MarkerText = First == nullptr ? "" : Second == nullptr ? "one" : "two";
  }
};

class GraphItemsClipboard : public ::testing::Test {
 protected:
  // TestApp() comes first because the clipboard needs a running Qt application. The clipboard
  // outlives a single test, so it is emptied here along with the recorded questions.
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    StartQtFoundation();
    InitGraphFramework();
    g_asked.clear();
    g_answer = platform::mbOK;
    platform::TQtUIServices::SetAnswerHook(answer);
    QGuiApplication::clipboard()->clear();
  }
  // The hook and the axis factory are global, so both are taken back before another test runs.
  void TearDown() override {
    platform::TQtUIServices::SetAnswerHook(nullptr);
    SetXAxisFactory({});
  }
  // Makes a graph owned by the caller. ClearModified comes last, since the set-up steps may mark
  // the graph; a later IsModified then speaks only for the step under test.
  static std::unique_ptr<TQGraph_Marker> makeGraph(int32_t Kind = gk_Cartesian) {
    std::unique_ptr<TQGraph_Marker> g = std::make_unique<TReadoutGraph>();
    g->SetPpi(96);
    if (Kind != gk_Cartesian) g->SetGraphKind(Kind);
    g->resize(400, 300);
    g->SetXRange(TRange{0.0, 1000.0});
    g->RebuildBuffer();
    g->ClearModified();
    return g;
  }
  // The graph owns the marker; the returned pointer is just for looking at it and is dead once the
  // marker has been cut. Selected sets the active state by which copyItems picks its items.
  static TGraphMarkerLine* addMarker(TQGraph_Marker& G, int32_t Type, double X, bool Selected = true) {
    auto m = CreateMarkerOfType(Type, &G);
    m->SetPosition(TMarkerPosRec{X, 0.25});
    m->SetActive(Selected);
    TGraphMarkerLine* raw = m.get();
    G.Markers.Add(std::move(m));
    return raw;
  }
  // Starts from the annotation's own parameters so that only the text differs. Document is cleared
  // with it, so no earlier document stands beside the new Text.
  static TGraphAnnot* addAnnot(TQGraph_Marker& G, const std::string& Text, bool Selected = true) {
    auto a = std::make_unique<TGraphAnnot>(&G, "Note");
    TAnnotParamClass p;
    p.Assign(a->Param());
    p.Text = Text;
    p.Document.clear();
    a->SetParams(p);
    a->SetActive(Selected);
    TGraphAnnot* raw = a.get();
    G.Annotations.Add(std::move(a));
    return raw;
  }
  static void putItemsOnClipboard(const std::vector<uint8_t>& Bytes) {
    auto* d = new QMimeData;
    d->setData(platform::ClipboardFormatMime(CF_YDLibGraphItems),
               QByteArray(reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size())));
    // The clipboard takes ownership of d, which is why it is made with new and not deleted here.
    QGuiApplication::clipboard()->setMimeData(d);
  }
};

// A stream written by hand: identifier, the list block with Count, then Records.
std::vector<uint8_t> handStream(const std::string& Id, int32_t Count,
                                const std::function<void(TQStreamer&)>& Records) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteIdentifier(Id);
  s.WriteBlockBegin(1);
  // Count is written as given, whatever Records adds, so a test can announce more records than
  // follow.
  s.WriteInteger(Count);
  Records(s);
  s.WriteBlockEnd();
  // The bytes are copied out because the stream's memory ends with s.
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

// Writes one list record: an outer block with kind and type, then the marker's own block. For
// another kind the body is still a sound line marker, so a rejected record is at fault in its kind
// or type and not in broken marker data.
void markerRecord(TQStreamer& S, int32_t Kind, int32_t Type, double X) {
  S.WriteBlockBegin(1);
  S.WriteInteger(Kind);
  S.WriteInteger(Type);
  auto m = CreateMarkerOfType(Kind == gik_Marker ? Type : mtc_Line, nullptr);
  m->First = X;
  m->SaveToStream(S);
  S.WriteBlockEnd();
}

}  // namespace

// Sends markers, three sorts of style and an annotation through the bytes and back, then checks
// that order, contents and stamps survive. The items read are at 0 to 2 for the markers, then
// layout, picture, annotation and editor at 3 to 6.
TEST_F(GraphItemsClipboard, StreamRoundTripOfEveryKind) {
  auto g = makeGraph(gk_Contour);
  addMarker(*g, mtc_Line, 100.0);
  addMarker(*g, mtc_Cross, 200.0);
  addMarker(*g, mtc_LevelLegend, 300.0);
  TGraphStyle_Layout layout("Bright");
  layout.General.FrameType = 3;
  TGraphStyle_Picture picture("Print");
  TGraphStyle_Editor editor("Letter");
  TGraphAnnot* note = addAnnot(*g, "Resonance at 42 Hz");
  TGraphItemsClipboardList out(g.get());
  for (TGraphMarkerLine* m : g->Markers) out.Add(m);
  out.Add(&layout);
  out.Add(&picture);
  out.Add(note);
  out.Add(&editor);
  const std::vector<uint8_t> bytes = out.StreamBytes();
  // Must empty the list without destroying what was added: the markers and the note belong to the
  // graph, the styles are locals of this test.
  out.FreeItems();
  EXPECT_EQ(g->Markers.Count(), 3);  // the graph keeps its own

  TGraphItemsClipboardList in(g.get());
  in.ReadFromBytes(bytes);
  ASSERT_EQ(in.Count(), 7);
  auto* a = dynamic_cast<TGraphAnnot*>(in.Item(5));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Param().Text, "Resonance at 42 Hz");
  // The annotation read back belongs to the graph given to the list's constructor.
  EXPECT_EQ(a->Owner(), g.get());
  auto* e = dynamic_cast<TGraphStyle_Editor*>(in.Item(6));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Name, "Letter");
  const int32_t types[] = {mtc_Line, mtc_Cross, mtc_LevelLegend};
  for (int32_t i = 0; i < 3; ++i) {
    auto* m = dynamic_cast<TGraphMarkerLine*>(in.Item(i));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTypeCode(), types[i]);
    // Marker i was placed at 100 * (i + 1), so the third one, i = 2, is expected at 300; 0.25 is
    // the second coordinate addMarker gives.
    EXPECT_EQ(m->First, 100.0 * (i + 1));
    EXPECT_EQ(m->Second, 0.25);
  }
  auto* l = dynamic_cast<TGraphStyle_Layout*>(in.Item(3));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Name, "Bright");
  EXPECT_EQ(l->General.FrameType, 3);
  // Reading keeps the stamp that was written; it changes only with RenewStyleStamps below.
  EXPECT_EQ(l->Stamp, layout.Stamp);
  auto* p = dynamic_cast<TGraphStyle_Picture*>(in.Item(4));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name, "Print");
  // New stamps for styles that join another set.
  in.RenewStyleStamps();
  EXPECT_NE(l->Stamp, layout.Stamp);
  // Taken items leave the list's care.
  std::unique_ptr<TGraphItemBase> taken = in.Take(0);
  // The slot stays behind as null instead of closing up. The graph's paste loop depends on this,
  // as it takes items while counting through the list.
  EXPECT_EQ(in.Item(0), nullptr);
  in.FreeItems();
  EXPECT_EQ(in.Count(), 0);
  EXPECT_EQ(taken->Kind(), gik_Marker);
}

// Each case must throw and leave the list empty, however far the reading got. The last part shows
// that an identifier in other letter case is still accepted.
TEST_F(GraphItemsClipboard, DamagedOrForeignStreamsAreRejectedWhole) {
  const std::string id = GraphItemsStreamIdentifier;
  // The sound stream of two markers; it fills the list before each case and is the source of the
  // truncated ones.
  const std::vector<uint8_t> good = handStream(id, 2, [](TQStreamer& s) {
    markerRecord(s, gik_Marker, mtc_Line, 1.0);
    markerRecord(s, gik_Marker, mtc_Cross, 2.0);
  });
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"another identifier", handStream("Tumlex Graph Curves 000 1.000", 1,
                                        [](TQStreamer& s) { markerRecord(s, gik_Marker, 0, 1.0); })},
      {"negative count", handStream(id, -1, [](TQStreamer&) {})},
      {"count beyond the stream", handStream(id, 50000, [](TQStreamer& s) { markerRecord(s, gik_Marker, 0, 1.0); })},
      {"count above the limit", handStream(id, MaxClipboardItems + 1, [](TQStreamer&) {})},
      {"unknown kind", handStream(id, 2, [](TQStreamer& s) {
         // The first record is sound and the second is not, so an item already read must be
         // dropped again.
         markerRecord(s, gik_Marker, 0, 1.0);
         markerRecord(s, 7, 0, 1.0);
       })},
      {"unknown style kind", handStream(id, 1, [](TQStreamer& s) { markerRecord(s, gik_Style, 9, 1.0); })},
      {"unknown annotation type", handStream(id, 1, [](TQStreamer& s) { markerRecord(s, gik_Annot, 1, 1.0); })},
      {"a marker's block under the annotation kind",
       handStream(id, 1, [](TQStreamer& s) { markerRecord(s, gik_Annot, 0, 1.0); })},
      {"record without block end", handStream(id, 1, [](TQStreamer& s) {
         s.WriteInteger(101);  // a block header whose end lies past the stream
         // 1 << 20 is 1048576, far more bytes than this stream has.
         s.WriteInt64(1 << 20);
         s.WriteInteger(gik_Marker);
       })},
      {"record as an old block", handStream(id, 1, [](TQStreamer& s) {
         s.WriteInteger(1);  // an old block knows no end
         s.WriteInteger(gik_Marker);
         s.WriteInteger(0);
       })},
  };
  // The cuts range from one missing byte down to a stream of three bytes, so reading breaks off at
  // different depths.
  for (size_t cut : {good.size() - 1, good.size() - 5, good.size() / 2, size_t(40), size_t(3)})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
  for (const Case& c : cases) {
    TGraphItemsClipboardList list;
    // The list holds two items before the faulty read, so a count of 0 afterwards shows that the
    // old contents go too.
    list.ReadFromBytes(good);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_ANY_THROW(list.ReadFromBytes(c.bytes)) << c.what;
    EXPECT_EQ(list.Count(), 0) << c.what;
  }
  // Letter case of the identifier does not matter.
  std::string lower = id;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  TGraphItemsClipboardList list;
  list.ReadFromBytes(handStream(lower, 1, [](TQStreamer& s) { markerRecord(s, gik_Marker, mtc_LevelLegend, 4.0); }));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item(0)->GetTypeCode(), mtc_LevelLegend);
}

TEST_F(GraphItemsClipboard, CopyPutsTextRichTextAndTheStream) {
  auto g = makeGraph();
  addMarker(*g, mtc_Line, 100.0);
  // Not selected, and placed between the other two, so it must be missing from both the text lines
  // and the stream.
  addMarker(*g, mtc_Line, 400.0, false);
  addMarker(*g, mtc_Line, 250.0);
  g->CopySelectedItems(false);
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(d, nullptr);
  // Markers only: a rich-text entry of no length, one text line per marker, the stream.
  EXPECT_TRUE(d->hasFormat("text/rtf"));
  EXPECT_TRUE(d->data("text/rtf").isEmpty());
  const QStringList lines = d->text().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("x= 100")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("x= 250")) << lines[1].toStdString();
  // Pasting into a list without a graph reads the stream entry back, independent of any graph's
  // paste rules.
  TGraphItemsClipboardList list;
  ASSERT_TRUE(list.PasteFromClipboard());
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(g->Markers.Count(), 3);
  // Copying alone must not mark the graph as modified.
  EXPECT_FALSE(g->IsModified());
}

TEST_F(GraphItemsClipboard, CutAndPasteBack) {
  auto g = makeGraph();
  addMarker(*g, mtc_Line, 100.0, false);
  addMarker(*g, mtc_Line, 200.0);
  addMarker(*g, mtc_Line, 300.0);
  // Two markers are selected, so the read-out says "two"; after the cut none is left and it must
  // be empty.
  g->UpdateMarkerReadout();
  ASSERT_FALSE(g->HintBox.MarkerText.empty());
  g->CopySelectedMarkers(true);
  ASSERT_EQ(g->Markers.Count(), 1);
  EXPECT_TRUE(g->HintBox.MarkerText.empty());
  EXPECT_TRUE(g->IsModified());
  // Pasted back at the end, selected; the previous selection stays.
  g->Markers[0]->SetActive(true);
  // The markers are hidden and the modified state cleared, so that the checks below can only be
  // met by the paste itself.
  g->HideMarkers = true;
  g->ClearModified();
  ASSERT_TRUE(g->PasteFromClipboard());
  ASSERT_EQ(g->Markers.Count(), 3);
  EXPECT_EQ(g->Markers[1]->First, 200.0);
  EXPECT_EQ(g->Markers[2]->First, 300.0);
  // The marker left by the cut was selected by hand above, and pasting must not take that away.
  for (TGraphMarkerLine* m : g->Markers) EXPECT_TRUE(m->Selected());
  EXPECT_EQ(g->Markers[2]->Owner(), g.get());
  EXPECT_FALSE(g->HideMarkers);
  EXPECT_TRUE(g->IsModified());
  // Markers alone are pasted without a question.
  EXPECT_TRUE(g_asked.empty());
}

// Runs each clipboard content against a graph kind. Items that fit are pasted and a layout beside
// them is ignored; the question comes only when nothing else was pasted, as with the cross that a
// curves graph drops.
TEST_F(GraphItemsClipboard, PasteRulesAndTheLayoutQuestion) {
  TGraphStyle_Layout style("Bright");
  style.General.FrameType = 4;
  struct Case {
    const char* what;
    int32_t graphKind;
    std::vector<int32_t> markers;  // type codes on the clipboard
    bool withLayout;
    int answer;
    bool result;
    int32_t markersAfter;
    // Whether the layout question appeared; assigned tells whether the layout then reached the
    // graph, which also takes an OK.
    bool asked;
    bool assigned;
  } cases[] = {
      {"markers", gk_Cartesian, {mtc_Line}, false, platform::mbOK, true, 1, false, false},
      {"a cross onto a curves graph", gk_Cartesian, {mtc_Cross}, false, platform::mbOK, false, 0, false, false},
      {"a cross onto a contour graph", gk_Contour, {mtc_Cross}, false, platform::mbOK, true, 1, false, false},
      {"markers and a layout", gk_Cartesian, {mtc_Line}, true, platform::mbOK, true, 1, false, false},
      {"a layout, OK", gk_Cartesian, {}, true, platform::mbOK, true, 0, true, true},
      {"a layout, Cancel", gk_Cartesian, {}, true, platform::mbCancel, true, 0, true, false},
      {"a dropped cross and a layout", gk_Cartesian, {mtc_Cross}, true, platform::mbOK, true, 0, true, true},
  };
  for (const Case& c : cases) {
    auto source = makeGraph(gk_Contour);
    TGraphItemsClipboardList list(source.get());
    for (int32_t type : c.markers) list.Add(addMarker(*source, type, 500.0));
    if (c.withLayout) list.Add(&style);
    list.CopyToClipboard();
    // The markers belong to source and style to the test, so the list must let go of them without
    // deleting.
    list.FreeItems();
    auto g = makeGraph(c.graphKind);
    // Remembered to show that an assigned layout gets a stamp different from the one before.
    const uint64_t stamp = g->Layout().Stamp;
    g_asked.clear();
    g_answer = c.answer;
    EXPECT_EQ(g->PasteFromClipboard(), c.result) << c.what;
    EXPECT_EQ(g->Markers.Count(), c.markersAfter) << c.what;
    ASSERT_EQ(g_asked.size(), c.asked ? 1u : 0u) << c.what;
    if (c.asked) {
      // No style manager exists in this test, so the question cannot name a style.
      EXPECT_EQ(g_asked[0], "The clipboard contains a graph-layout.\r\nDo you want to assign the layout to this graph ?");
    }
    // FrameType 4 comes from the layout on the clipboard, so finding it shows that the layout was
    // assigned.
    EXPECT_EQ(g->Layout().General.FrameType == 4, c.assigned) << c.what;
    if (c.assigned) {
      EXPECT_NE(g->Layout().Stamp, stamp);
    }
  }
}

// Bytes that are not a valid stream raise a message and count as handled; a clipboard without the
// format returns false in silence.
TEST_F(GraphItemsClipboard, ForeignDataUnderTheFormatPastesNothing) {
  auto g = makeGraph();
  putItemsOnClipboard({'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
  EXPECT_TRUE(g->PasteFromClipboard());  // answered with the message
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], IncompatiblePasteText);
  EXPECT_EQ(g->Markers.Count(), 0);
  EXPECT_FALSE(g->IsModified());
  // Without the format there is nothing to paste and nothing is said.
  QGuiApplication::clipboard()->setText("plain");
  g_asked.clear();
  EXPECT_FALSE(g->PasteFromClipboard());
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(GraphItemsClipboard, AnnotationsTravelWithTheirRichText) {
  auto g = makeGraph();
  addMarker(*g, mtc_Line, 100.0);
  addAnnot(*g, "first note");
  addAnnot(*g, "second note");
  addAnnot(*g, "not copied", false);
  // Cuts the marker and both selected notes, which leaves just "not copied" in the graph.
  g->CopySelectedItems(true);
  EXPECT_EQ(g->Markers.Count(), 0);
  ASSERT_EQ(g->Annotations.Count(), 1);
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(d, nullptr);
  const std::string rtf = d->data("text/rtf").toStdString();
  // rfind with start 0 can match only at the beginning, so this checks what the text starts with.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("first note"), std::string::npos);
  EXPECT_EQ(rtf.find("second note"), std::string::npos);  // the first annotation only
  // One line per item: a marker and two annotations make three.
  EXPECT_EQ(d->text().split('\n').size(), 3);
  // Pasted onto a contour graph (annotations fit every kind but balloons), selected, shown.
  auto c = makeGraph(gk_Contour);
  addAnnot(*c, "own", false);
  c->HideAnnots = true;
  ASSERT_TRUE(c->PasteFromClipboard());
  // Its own note plus the two pasted ones; the line marker from the clipboard was skipped.
  ASSERT_EQ(c->Annotations.Count(), 3);
  EXPECT_FALSE(c->HideAnnots);
  // Selected ones first.
  EXPECT_EQ(c->Annotations[0]->Param().Text, "first note");
  EXPECT_EQ(c->Annotations[1]->Param().Text, "second note");
  EXPECT_FALSE(c->Annotations[2]->Selected());
  EXPECT_EQ(c->Markers.Count(), 0);  // a line marker has no place on a contour graph
  // Copying only annotations leaves the markers.
  addMarker(*c, mtc_Cross, 100.0);
  // Cuts the two selected notes; "own" is unselected and stays, and so does the selected cross.
  c->CopySelectedAnnotations(true);
  EXPECT_EQ(c->Annotations.Count(), 1);
  EXPECT_EQ(c->Markers.Count(), 1);
}

TEST_F(GraphItemsClipboard, PastedAnnotationsBecomeAnnotationStyles) {
  auto g = makeGraph();
  addMarker(*g, mtc_Line, 100.0);
  TGraphAnnot* a = addAnnot(*g, "Impedance peak");
  a->Param().StyleName = "Callout";
  a->Param().Shape = ash_Ellipse;
  a->Param().FrameColor = 0x0000FF;
  TGraphItemsClipboardList out;
  out.Add(g->Markers[0]);
  out.Add(a);
  TGraphItemsClipboardList in;
  in.ReadFromBytes(out.StreamBytes());
  ASSERT_EQ(in.Count(), 2);
  // Annotations are replaced by styles in their own slots, so the count and the marker at 0 stay
  // as they were.
  in.AnnotationsToStyles();
  ASSERT_EQ(in.Count(), 2);
  EXPECT_EQ(in.Item(0)->Kind(), gik_Marker);
  auto* s = dynamic_cast<TGraphStyle_Annot*>(in.Item(1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Name, "Callout");
  EXPECT_EQ(s->Params().Shape, ash_Ellipse);
  EXPECT_EQ(s->Params().FrameColor, TColor(0x0000FF));
  EXPECT_EQ(s->Params().Text, "Impedance peak");
  // The style can be taken; an annotation only added stays with its graph.
  EXPECT_NE(in.Take(1), nullptr);
  // Here the annotation belongs to the graph, so the conversion may only swap the list's entry;
  // the checks below show that the graph's object is still there and intact.
  out.AnnotationsToStyles();
  EXPECT_NE(dynamic_cast<TGraphStyle_Annot*>(out.Item(1)), nullptr);
  EXPECT_EQ(g->Annotations[0], a);
  EXPECT_EQ(a->Param().Text, "Impedance peak");
  out.FreeItems();
}

TEST_F(GraphItemsClipboard, TheLayoutQuestionNamesTheManagersStyle) {
  // The manager is global and changes the wording of the question, so it is freed at the end;
  // PasteRulesAndTheLayoutQuestion expects the wording used without one.
  TStyleManager& manager = CreateStyleManager();
  manager.SetDefaults();
  auto* normal = dynamic_cast<TGraphStyle_Layout*>(manager.FindStyle(gst_Layout, "Normal"));
  ASSERT_NE(normal, nullptr);
  struct Case {
    bool changed;
    std::string question;
  } cases[] = {
      {false, "The clipboard contains a graph-layout-style \"Normal\".\r\nDo you want to assign the style to this graph ?"},
      {true, "The clipboard contains a graph-layout based on style \"Normal\".\r\nDo you want to assign the layout to this graph ?"},
  };
  for (const Case& k : cases) {
    TGraphStyle_Layout copy("Normal");
    TGraphStyle_Base::CopyFrom(copy, *normal, false);
    // One differing setting is enough: the copy keeps the name "Normal" but no longer counts as
    // that style unchanged.
    if (k.changed) copy.General.FrameType = normal->General.FrameType + 1;
    CopyStyleToClipboard(copy);
    auto g = makeGraph();
    g_asked.clear();
    g_answer = platform::mbCancel;
    EXPECT_TRUE(g->PasteFromClipboard());
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], k.question);
  }
  FreeStyleManager();
}
