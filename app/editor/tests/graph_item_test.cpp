/*
 * Tests graphs embedded as items in a rich text document: inserting, saving, loading, copying,
 * undoing, clicking and printing them. SourceGraph supplies a graph with two curves, and
 * InsertGraph puts a panel made from it into the editor of an EditorWindow. When a document is
 * read, the reader asks the widgets around the editor for a panel, and EditorWindow::event creates
 * it; without an answer the graph is dropped with a warning while the text stays. StartGraphs has
 * to run before any graph is built. The memory tests replace a program-wide memory probe and have
 * to take it out again.
 */
#include "app/editor/graph_item.h"
#include "app/editor/graph_item_document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/richedit.h"
#include "graph/axes/qaxis.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/richtext/rich_clipboard.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rtf_writer.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;

namespace {

void StartGraphs() {
  kelo::testing::TestApp();
  InstallXAxisFactory();
}

// Adds 31 points, ten per decade, from 20 (i = 0) to 20000 (i = 30). The level falls like a
// first-order low pass: at 1000 it is Level divided by the square root of 2.
void FillCurve(TCurveDataGraph& C, double Level) {
  for (int32_t i = 0; i <= 30; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 10.0);
    C.AddPoint(f, Level / std::sqrt(1.0 + std::pow(f / 1000.0, 2)), 0.0);
  }
  // The range is brought up to date after the last point, so that it covers the whole curve.
  C.UpdateXRange();
}

// A curves graph with two curves, as a document window shows it.
struct SourceGraph {
  // The graph is a child of host and is deleted along with it, so the struct has no destructor of
  // its own.
  QWidget host;
  TQGraph_Curves* graph;
  std::string caption = "Woofer response";
  SourceGraph() {
    graph = new TQGraph_Curves(&host);
    // The handler captures this to read caption, so a SourceGraph must stay where it was built
    // while its graph is in use.
    graph->OnGetCaption = [this](TQGraph_Base*, std::string& T) { T = caption; };
    graph->SetZLBodeType(bt_LeveldB);
    // 31 is the number of points that FillCurve adds.
    FillCurve(*graph->NewCurveZL(31, false, "On axis", false), 2.0);
    FillCurve(*graph->NewCurveZL(31, false, "30 degrees", false), 1.0);
    graph->resize(359, 239);
    graph->RefreshAll();
  }
};

// The document editor window's part: answers the panel request.
class EditorWindow : public QWidget {
 public:
  TQRichViewEdit* Editor;
  // Counts the panels created on request, which lets a test tell one request per graph from
  // repeated ones.
  int Requests = 0;
  // Set to false, the window behaves like one that knows nothing of graphs, and the reader gets no
  // panel.
  bool Answers = true;
  // Nested: the editor sits in a panel of its own, as in the document window.
  explicit EditorWindow(bool Nested = false) {
    QWidget* holder = this;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (Nested) {
      holder = new QWidget(this);
      l->addWidget(holder);
      l = new QVBoxLayout(holder);
    }
    Editor = new TQRichViewEdit(holder);
    l->addWidget(Editor);
    SetupDocumentEditor(*Editor);
    InstallGraphItemSupport(*Editor, [] { return false; });
    resize(640, 480);
  }

 protected:
  // Answers is tested first, so a window told not to answer passes the request to QWidget::event
  // like any other event. An answered request must return true, or it would count as unhandled.
  bool event(QEvent* E) override {
    if (Answers && HandleCreatePanelMessage(E, [this](int32_t Kind) {
          ++Requests;
          return CreateGraphPanel(Kind, clWhite, nullptr, nullptr, {}, {});
        }))
      return true;
    return QWidget::event(E);
  }
};

// An item that stores given record bytes (damaged records for the reader).
class RawItem : public TRichControlItem {
 public:
  // Takes the record bytes as they are, without checking them. This is how bytes that no real
  // panel would write get into a document.
  explicit RawItem(std::vector<uint8_t> R) : Record(std::move(R)) {}
  std::vector<uint8_t> Record;
  std::string Name() const override { return "raw"; }
  QSizeF Extent() const override { return {10, 10}; }
  void Draw(QPainter&, const QRectF&, bool) override {}
  QImage Picture(double) override { return {}; }
  // Returning true has the item stored with these bytes; the other overrides supply only what the
  // base class demands.
  bool WriteRecord(std::vector<uint8_t>& R) override {
    R = Record;
    return true;
  }
};

// "Before", the item, "After", stored in the document format.
std::vector<uint8_t> DocumentWith(const std::vector<uint8_t>& Record) {
  TRichDocument d;
  d.SetPlainText("Before\nAfter");
  QTextCursor c(&d.Document());
  // A new cursor stands at the start of the document, so the end of its block is right after
  // "Before". The item thus shares a paragraph with text that has to survive when the item is
  // dropped.
  c.movePosition(QTextCursor::EndOfBlock);
  InsertControlItem(c, std::make_shared<RawItem>(Record));
  return d.SaveToBytes();
}

std::vector<uint8_t> RecordOfPanel() {
  SourceGraph src;
  // The panel is declared after the graph it is made from and is therefore destroyed before it.
  std::unique_ptr<TPanel_GraphBase> p(CreatePanelForGraph(*src.graph, nullptr, clWhite, nullptr, nullptr, {}, {}));
  p->SetSize(300, 0);
  return GraphItemRecord(*p);
}

// Both conversions go by the byte range and not by a terminating zero, so the binary part of a
// record passes through them unharmed.
std::string Text(const std::vector<uint8_t>& B) { return std::string(B.begin(), B.end()); }
std::vector<uint8_t> Bytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

// Replaces the first occurrence of From in the record's text lines.
std::vector<uint8_t> Edited(const std::vector<uint8_t>& R, const std::string& From, const std::string& To) {
  std::string s = Text(R);
  const size_t at = s.find(From);
  // EXPECT is used because ASSERT cannot leave a function that returns a value. If the text is not
  // found, the test fails here and the record goes back unchanged.
  EXPECT_NE(at, std::string::npos) << From;
  if (at != std::string::npos) s.replace(at, From.size(), To);
  return Bytes(s);
}

// The mask 0 asks for no particular panel kind, and false looks at the whole document and not just
// the selection.
int GraphItemCount(const TQRichViewEdit& E) {
  std::vector<TGraphItemRef> list;
  CollectGraphItems(E, 0, false, &list);
  return int(list.size());
}

}  // namespace

TEST(GraphItem, DocumentRoundTrip) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.show();
  a.Editor->setPlainText("Measured response:");
  a.Editor->moveCursor(QTextCursor::End);
  auto item = InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {});
  ASSERT_TRUE(item);
  a.Editor->textCursor().insertText("Done.");
  TPanel_GraphBase* panel = item->Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Caption, "Woofer response");
  EXPECT_EQ(panel->width(), 360);  // the graph's output size, cut down to tens
  // The item is 10 larger than its panel in both directions, so the 360 wide panel takes 370 in
  // the text.
  EXPECT_EQ(item->Extent(), QSizeF(panel->width() + 10, panel->height() + 10));
  EXPECT_EQ(panel->GetGraph()->GetHostEditor(), a.Editor);
  // Puts the panels where the text layout has their items. Only after this call does the test
  // expect the panel to be visible and a child of the viewport.
  PlaceGraphPanels(*a.Editor);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->parentWidget(), a.Editor->viewport());

  TQStreamer s = TQStreamer::CreateInMemory();
  SaveRichDocument(*a.Editor->document(), a.Editor->Style(), s);
  // Writing leaves the stream at its end; reading has to start from the front.
  s.Rewind();

  EditorWindow b;
  TRVReadWarnings w = 0;
  ASSERT_TRUE(LoadRichDocument(s, *b.Editor->document(), b.Editor->Style(), w));
  EXPECT_EQ(w, 0);
  // One graph in the document means exactly one request to the window.
  EXPECT_EQ(b.Requests, 1);
  EXPECT_EQ(RichDocumentPlainText(*b.Editor->document()), RichDocumentPlainText(*a.Editor->document()));
  std::vector<TGraphItemRef> list;
  ASSERT_TRUE(CollectGraphItems(*b.Editor, 1u << pk_Graph, false, &list));
  ASSERT_EQ(list.size(), 1u);
  auto* back = dynamic_cast<TPanel_Graph*>(list[0].Panel);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Caption, "Woofer response");
  EXPECT_EQ(back->size(), panel->size());
  EXPECT_EQ(back->GetCurvesGraph()->GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(back->GetCurvesGraph()->GetZLBodeType(), bt_LeveldB);
  // The item read in must refer to the editor it was loaded into, not to the one it was saved
  // from.
  EXPECT_EQ(list[0].Item->EditorControl(), b.Editor);
  // The mask has one bit per panel kind, so asking for contour panels finds nothing in a document
  // that holds only a curves graph.
  EXPECT_FALSE(CollectGraphItems(*b.Editor, 1u << pk_Contour, false));

  // Copy and paste make a second item with a panel of its own.
  QTextCursor c = b.Editor->textCursor();
  // An item takes up one character position, so selecting from Position to Position + 1 covers the
  // graph and nothing else.
  c.setPosition(list[0].Position);
  c.setPosition(list[0].Position + 1, QTextCursor::KeepAnchor);
  b.Editor->setTextCursor(c);
  EXPECT_EQ(SingleSelectedGraph(*b.Editor), back);
  InstallRichTextClipboard();
  b.Editor->copy();
  b.Editor->moveCursor(QTextCursor::End);
  b.Editor->paste();
  // The list still holds the entry from the first collection; emptying it makes sure that the 2
  // counted below are both from this one.
  list.clear();
  CollectGraphItems(*b.Editor, 0, false, &list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].Panel, list[1].Panel);
  EXPECT_EQ(list[1].Panel->Caption, "Woofer response");
}

TEST(GraphItem, PanelRequestPassesWidgetsThatDoNotAnswer) {
  StartGraphs();
  // With a nested editor the widget right above it does not answer. The request has to travel on
  // to the window, which must see it once.
  EditorWindow w(true);
  TRVReadWarnings warn = 0;
  TQStreamer s = TQStreamer::CreateInMemory(DocumentWith(RecordOfPanel()));
  ASSERT_TRUE(LoadRichDocument(s, *w.Editor->document(), w.Editor->Style(), warn));
  EXPECT_EQ(warn, 0);
  EXPECT_EQ(w.Requests, 1);
  EXPECT_EQ(GraphItemCount(*w.Editor), 1);
}

TEST(GraphItem, DamagedRecordsAreDroppedWithTheWarning) {
  StartGraphs();
  const std::vector<uint8_t> good = RecordOfPanel();
  const std::string text = Text(good);
  // 13 is the length of "YDStreamSize=", so sizeAt points at the first digit. std::stoi stops at
  // the first character after the number, and the line's end needs no handling.
  const size_t sizeAt = text.find("YDStreamSize=") + 13;
  const int n = std::stoi(text.substr(sizeAt));
  // A binary part one byte short of the announced size: int32 n-1 and n-1 bytes.
  std::vector<uint8_t> shortBinary = Edited(good, "YDStreamSize=" + std::to_string(n), "YDStreamSize=" + std::to_string(n));
  {
    // The binary part closes the record: four length bytes followed by n data bytes. It therefore
    // starts n + 4 bytes before the end.
    const size_t bin = shortBinary.size() - size_t(n) - 4;
    const uint32_t m = uint32_t(n - 1);
    // The length is written lowest byte first, so 0x0102 would become 02 01 00 00.
    for (int i = 0; i < 4; ++i) shortBinary[bin + size_t(i)] = uint8_t(m >> (8 * i));
    // With the last data byte gone the binary part agrees with its own length again. Only the size
    // announced in the text line is now one too high, which is the mismatch under test.
    shortBinary.pop_back();
  }
  std::vector<uint8_t> truncated = good;
  // Here both lengths still say n but a byte is missing, so the data ends before the binary part
  // is complete.
  truncated.pop_back();

  // Read says whether the graph should arrive. Answers is off only where the record is good but no
  // window supplies a panel.
  struct Case {
    const char* What;
    std::vector<uint8_t> Record;
    bool Read;
    bool Answers = true;
  };
  // The first three records must be read, since case does not matter in the type name or the
  // identifier. The other records have one thing wrong each, apart from the good one that meets a
  // silent window.
  const Case cases[] = {
      {"as written", good, true},
      {"type name in lower case", Edited(good, "Panel_Graph", "panel_graph"), true},
      {"identifier in lower case", Edited(good, "Tumlex GraphPanel", "tumlex graphpanel"), true},
      {"no editor window answers", good, false, false},
      {"announced size, one byte less", shortBinary, false},
      {"binary part cut short", truncated, false},
      {"other identifier", Edited(good, "Tumlex GraphPanel 000", "Tumlex GraphPanel 001"), false},
      {"type without a panel class", Edited(good, "Panel_Graph", "Panel_ContourGraph"), false},
      {"unknown type", Edited(good, "Panel_Graph", "Panel_Balloon"), false},
      {"panel kind differs from the type", Edited(good, "Panel_Graph", "Panel_Contour"), false},
      {"size not a whole number", Edited(good, "YDStreamSize=", "YDStreamSize=0x"), false},
      {"size line missing", Edited(good, "YDStreamSize=", "YDSize="), false},
      {"header without count", Edited(good, "-1001 5 ", "-1001 x "), false},
      {"empty record", {}, false},
  };
  for (const Case& c : cases) {
    EditorWindow w;
    // Has to be set before loading, because the panel is requested while the document is being
    // read.
    w.Answers = c.Answers;
    TRVReadWarnings warn = 0;
    TQStreamer s = TQStreamer::CreateInMemory(DocumentWith(c.Record));
    // A bad record does not make the document unreadable: loading succeeds in all cases, and only
    // the graph is lost.
    ASSERT_TRUE(LoadRichDocument(s, *w.Editor->document(), w.Editor->Style(), warn)) << c.What;
    EXPECT_EQ(GraphItemCount(*w.Editor), c.Read ? 1 : 0) << c.What;
    // The warning has to appear exactly when the graph is missing, so a false alarm on a good
    // record fails as well.
    EXPECT_EQ((warn & rvfwUnknownGraph) != 0, !c.Read) << c.What;
    EXPECT_EQ(RichDocumentPlainText(*w.Editor->document()), "Before\nAfter") << c.What;
    EXPECT_EQ(ReadingWarningsText(warn, "On reading").find("Unknown graph") != std::string::npos, !c.Read) << c.What;
  }
}

TEST(GraphItem, ContourPanelTypeIsFoundInLowerCase) {
  StartGraphs();
  std::unique_ptr<TPanel_GraphBase> p(CreateGraphPanel(pk_Contour, clWhite, nullptr, nullptr, {}, {}));
  p->SetCaption("Polar map");
  // Only the type name is changed. The caption checked at the end shows that the panel's contents
  // were read too and not just an empty panel created.
  const std::vector<uint8_t> record = Edited(GraphItemRecord(*p), "Panel_Contour", "panel_contour");
  EditorWindow w;
  TRVReadWarnings warn = 0;
  TQStreamer s = TQStreamer::CreateInMemory(DocumentWith(record));
  ASSERT_TRUE(LoadRichDocument(s, *w.Editor->document(), w.Editor->Style(), warn));
  EXPECT_EQ(warn, 0);
  std::vector<TGraphItemRef> list;
  ASSERT_TRUE(CollectGraphItems(*w.Editor, 1u << pk_Contour, false, &list));
  EXPECT_EQ(list[0].Panel->Caption, "Polar map");
}

TEST(GraphItem, DocumentsWithoutAnEditorDropGraphs) {
  StartGraphs();
  TRichDocument d;
  TRVReadWarnings warn = 0;
  // The document is loaded with no editor and so no window to ask. This has to end like an
  // unanswered request: the load succeeds, the warning is set and the text is complete.
  ASSERT_TRUE(d.LoadFromBytes(DocumentWith(RecordOfPanel()), warn));
  EXPECT_NE(warn & rvfwUnknownGraph, 0);
  EXPECT_EQ(d.PlainText(), "Before\nAfter");
}

TEST(GraphItem, ExportAndPrintAsPicture) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.Editor->setPlainText("Graph:");
  a.Editor->moveCursor(QTextCursor::End);
  auto item = InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {});
  ASSERT_TRUE(item);
  const std::string rtf = SaveRichDocumentAsRTF(*a.Editor->document(), a.Editor->Style());
  // RTF cannot hold a live panel, so the graph goes out as an embedded PNG picture.
  EXPECT_NE(rtf.find("{\\pict\\pngblip"), std::string::npos);
  EXPECT_NE(rtf.find("Graph:"), std::string::npos);

  // Painted off the editor (print, preview) the item is the graph's picture.
  QTextDocument* doc = a.Editor->document();
  // The width is set first because the document's height, used for the page image, follows from
  // how it wraps.
  doc->setTextWidth(600);
  QImage page(int(doc->size().width()), int(doc->size().height()), QImage::Format_ARGB32);
  page.fill(Qt::white);
  {
    // The painter lives in a block of its own so that it has finished before the pixels are read.
    QPainter p(&page);
    doc->drawContents(&p);
  }
  int dark = 0;
  // Starts at row 30 to keep clear of the text's first line, and samples every third pixel each
  // way. More than 50 dark samples can then only come from a drawn graph, not from the word above
  // it.
  for (int y = 30; y < page.height(); y += 3)
    for (int x = 0; x < page.width(); x += 3)
      if (qGray(page.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 50);
  EXPECT_GE(page.height(), item->Panel()->height());

  // Read-only editors take no graphs.
  a.Editor->setReadOnly(true);
  EXPECT_FALSE(InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {}));
}

namespace {
// "a", a graph whose clicks select its item, "b".
std::shared_ptr<TRVItemInfo_Graph> insertClickableGraph(EditorWindow& A, SourceGraph& Src) {
  A.Editor->setPlainText("ab");
  QTextCursor c = A.Editor->textCursor();
  // Position 1 lies between the two letters, so the graph takes the positions 1 to 2 and "b" moves
  // to 2 to 3.
  c.setPosition(1);
  A.Editor->setTextCursor(c);
  // The click handler outlives this function, so it captures a copy of the editor pointer. The
  // editor has to live as long as the graph can be clicked.
  TQRichViewEdit* e = A.Editor;
  return InsertGraph(*A.Editor, *Src.graph, nullptr, nullptr, nullptr,
                     [e](TPanel_GraphBase* P, QObject*) { SelectGraphItemOfPanel(*e, P); });
}
}  // namespace

TEST(GraphItem, ClicksSelectTheItem) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  auto item = insertClickableGraph(a, src);
  ASSERT_TRUE(item);
  EXPECT_EQ(SingleSelectedGraph(*a.Editor), nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The press goes straight to the graph widget, so the window need not be shown. This tests the
  // handler alone; the next test goes through a shown window.
  QApplication::sendEvent(item->Panel()->GetGraph(), &press);
  EXPECT_EQ(a.Editor->textCursor().selectionStart(), 1);
  EXPECT_EQ(a.Editor->textCursor().selectionEnd(), 2);
  EXPECT_EQ(SingleSelectedGraph(*a.Editor), item->Panel());
  // A wider selection is not a single graph.
  QTextCursor c = a.Editor->textCursor();
  // 0 to 3 covers "a", the graph and "b". The selection still contains a graph, as
  // CollectGraphItems confirms, but it no longer stands for that graph alone.
  c.setPosition(0);
  c.setPosition(3, QTextCursor::KeepAnchor);
  a.Editor->setTextCursor(c);
  EXPECT_EQ(SingleSelectedGraph(*a.Editor), nullptr);
  EXPECT_TRUE(CollectGraphItems(*a.Editor, 0, true));
}

// A real click on a graph shown in the document selects its item and the
// selection stays: the click must not reach the text control behind it,
// which would put the caret where the click fell.
TEST(GraphItem, AClickOnAShownGraphKeepsItsItemSelected) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  auto item = insertClickableGraph(a, src);
  ASSERT_TRUE(item);
  a.show();
  // Lets the window finish showing and laying out its text before the panels are placed by that
  // layout.
  QApplication::processEvents();
  PlaceGraphPanels(*a.Editor);
  TQGraph_Base* graph = item->Panel()->GetGraph();
  ASSERT_TRUE(graph->isVisible());
  QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(graph->width() / 2, graph->height() / 2));
  // Events left over from the click are handled before the check, so a selection that is lost a
  // moment later is noticed too.
  QApplication::processEvents();
  EXPECT_EQ(SingleSelectedGraph(*a.Editor), item->Panel());
}

TEST(GraphItem, EditorBlockFields) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.Editor->setPlainText("Report");
  a.Editor->moveCursor(QTextCursor::End);
  ASSERT_TRUE(InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {}));
  // Writes the editor's fields as one block and returns the bytes. If Ident is given, it
  // overwrites as many bytes as it is long; the equal length keeps the sizes stored in the block
  // correct.
  auto blockOf = [&a](const std::string& Ident) {
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteBlockBegin(3);
    WriteEditorDocumentFields(s, "/home/me/report.rtf", 1, *a.Editor);
    s.WriteBlockEnd();
    std::vector<uint8_t> b(s.GetMemory(), s.GetMemory() + s.GetSize());
    if (!Ident.empty()) {
      std::string t = Text(b);
      t.replace(t.find(SEditorDocumentIdentifier), Ident.size(), Ident);
      b = Bytes(t);
    }
    return b;
  };
  struct Case {
    const char* What;
    std::string Ident;  // replaces the identifier (same length)
    bool Answers;
    int Graphs;
    const char* Warning;
  };
  // A graph without a window costs only the graph and leaves a warning. A wrong identifier rejects
  // the whole document, whereas a difference in case is accepted.
  const Case cases[] = {
      {"as written", "", true, 1, ""},
      {"graph without its window", "", false, 0, "On reading editor file \"Doc\" \nUnknown graph\n"},
      {"other identifier", "Tumlex KeloEditor 001 1.000", true, 0, "On reading editor file \"Doc\"  Unknown format"},
      {"identifier in other case", "TUMLEX KELOEDITOR 000 1.000", true, 1, ""},
  };
  for (const Case& c : cases) {
    TQStreamer s = TQStreamer::CreateInMemory(blockOf(c.Ident));
    s.ReadBlockBegin(3);
    TEditorDocumentFields f;
    ReadEditorDocumentFields(s, f);
    // The block is closed before the document is loaded: f carries what was read, and the stream
    // goes to LoadEditorDocument, whose warnings are checked there.
    s.ReadBlockEnd();
    EXPECT_EQ(f.FileName, "/home/me/report.rtf") << c.What;
    EXPECT_EQ(f.GraphSizing, 1) << c.What;
    EditorWindow b;
    b.Answers = c.Answers;
    // The expected result is false only for the wrong identifier: its Ident is not empty, it has 0
    // graphs and its window answers. The unanswered graph still counts as a loaded document.
    EXPECT_EQ(LoadEditorDocument(f, "Doc", *b.Editor, s), c.Ident.empty() || c.Graphs > 0 || c.Answers == false)
        << c.What;
    EXPECT_EQ(GraphItemCount(*b.Editor), c.Graphs) << c.What;
    // An empty Warning means that no warning at all is expected, not one with empty text.
    const std::vector<std::string> want =
        std::string(c.Warning).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Warning};
    EXPECT_EQ(std::vector<std::string>(s.Warnings.begin(), s.Warnings.end()), want) << c.What;
  }
}

namespace {
// The amount of memory that heldForTest reports. The probe takes no arguments, so a test passes
// the figure through this variable.
uint64_t gHeldForTest = 0;
uint64_t heldForTest() { return gHeldForTest; }
}  // namespace

TEST(GraphItem, DocumentOfMoreGraphsThanMemoryAllowsEndsWithTheMemoryMessage) {
  // Each graph of a document keeps its widgets and off-screen image: one of tens of thousands was
  // read until the program was killed for want of memory, and a graph refused for memory counted as
  // damaged ("Unknown graph"). Reading now ends with the memory message before the graph beyond the limit.
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.Editor->setPlainText("Report");
  for (int i = 0; i < 3; ++i) {
    // Moves behind the graph just inserted, so that the three graphs follow one another.
    a.Editor->moveCursor(QTextCursor::End);
    ASSERT_TRUE(InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {}));
  }
  TQStreamer w = TQStreamer::CreateInMemory();
  w.WriteBlockBegin(3);
  WriteEditorDocumentFields(w, "report.rtf", 1, *a.Editor);
  w.WriteBlockEnd();
  const std::vector<uint8_t> bytes(w.GetMemory(), w.GetMemory() + w.GetSize());
  // Each call reads the same bytes through a new stream, so the two loads differ only in the
  // memory reported.
  auto load = [&](EditorWindow& Into) {
    TQStreamer r = TQStreamer::CreateInMemory(bytes);
    r.ReadBlockBegin(3);
    TEditorDocumentFields f;
    ReadEditorDocumentFields(r, f);
    r.ReadBlockEnd();
    return LoadEditorDocument(f, "Doc", *Into.Editor, r);
  };
  // Half a kControlItemMemory stays free: one whole unit more would end half a unit above the
  // limit. So there is no room even for the first graph.
  gHeldForTest = GetMemoryLimit() - kControlItemMemory / 2;
  SetCommittedMemoryProbe(heldForTest);
  EditorWindow b;
  try {
    load(b);
    // Reached only if the load returns normally, which would mean that the limit was not applied.
    ADD_FAILURE() << "read without room for its graphs";
  } catch (const EMemoryLimit& e) {
    EXPECT_NE(e.Message.find("Process allocates more memory than specified in Preferences."), std::string::npos);
  }
  // The probe comes out before the second load. That the same bytes then give all three graphs
  // shows that memory, not the document, stopped the first load.
  SetCommittedMemoryProbe(nullptr);
  EditorWindow c;
  EXPECT_TRUE(load(c));
  EXPECT_EQ(GraphItemCount(*c.Editor), 3);
}

TEST(GraphItem, PasteOfGraphsBeyondTheMemoryLimitPastesNothingAndSaysWhy) {
  // The graphs' own form ran out of the memory limit, and the paste fell back to the text form:
  // the text came without its graphs, and nothing said so.
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.Editor->setPlainText("Report ");
  a.Editor->moveCursor(QTextCursor::End);
  ASSERT_TRUE(InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {}));
  InstallRichTextClipboard();
  a.Editor->selectAll();
  a.Editor->copy();
  EditorWindow b;
  b.Editor->setPlainText("Notes");
  b.Editor->moveCursor(QTextCursor::End);
  kelo::testing::TScriptedUI ui;
  // Catches the message box that the paste should raise, which would otherwise need a user. It is
  // taken out again below, before ui goes out of scope.
  platform::SetUIServices(&ui);
  gHeldForTest = GetMemoryLimit() - kControlItemMemory / 2;
  // Set only after copying, so that the limit affects the paste alone.
  SetCommittedMemoryProbe(heldForTest);
  b.Editor->paste();
  SetCommittedMemoryProbe(nullptr);
  platform::SetUIServices(nullptr);
  // The text copied along with the graph must not arrive either: the paste is all or nothing.
  EXPECT_EQ(b.Editor->toPlainText().toStdString(), "Notes");
  EXPECT_EQ(GraphItemCount(*b.Editor), 0);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("Process allocates more memory than specified in Preferences."), std::string::npos);
  // With room the same paste brings text and graph.
  b.Editor->paste();
  // The refused paste must leave the clipboard as it was, since nothing is copied again before
  // this second try.
  EXPECT_EQ(GraphItemCount(*b.Editor), 1);
  EXPECT_NE(b.Editor->toPlainText().toStdString().find("Report"), std::string::npos);
}

TEST(GraphItem, UndoHidesAndRedoShowsThePanel) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.show();
  a.Editor->setPlainText("Text");
  a.Editor->moveCursor(QTextCursor::End);
  auto item = InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {});
  ASSERT_TRUE(item);
  PlaceGraphPanels(*a.Editor);
  // The plain pointer is used across undo and redo, so it also relies on the same panel being kept
  // and not rebuilt.
  TPanel_GraphBase* panel = item->Panel();
  EXPECT_TRUE(panel->isVisible());
  a.Editor->undo();
  // The count follows from the document, but the panel is a widget of its own: its visibility is
  // checked only after the panels have been placed anew.
  PlaceGraphPanels(*a.Editor);
  EXPECT_EQ(GraphItemCount(*a.Editor), 0);
  ASSERT_NE(item->Panel(), nullptr);  // kept by the undo history
  EXPECT_FALSE(panel->isVisible());
  a.Editor->redo();
  PlaceGraphPanels(*a.Editor);
  EXPECT_EQ(GraphItemCount(*a.Editor), 1);
  EXPECT_TRUE(panel->isVisible());
  // Restyling the document keeps the item.
  TQRichViewEdit::FormatDocument(*a.Editor->document(), a.Editor->Style());
  // Applying the styles again changes the text's formats, and the item must not be lost in the
  // process.
  EXPECT_EQ(GraphItemCount(*a.Editor), 1);
}

namespace {

// The box around the pixels that are neither white nor transparent (empty: none).
QRect InkedBox(const QImage& I) {
  QRect box;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb c = I.pixel(x, y);
      // Colors are compared without their alpha byte, and fully transparent pixels are skipped
      // whatever their color. Uniting with the initially empty box gives the pixel's own
      // rectangle, so the first hit needs no special case.
      if (qAlpha(c) != 0 && (c & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// The item as a page of Dpi draws it (the document scaled to the device, as printing does).
QImage DrawnAt(TRVItemInfo_Graph& Item, int Dpi) {
  // The document counts 96 units to the inch, so 96 dpi gives a scale of 1 and 300 dpi one of
  // 3.125.
  const double s = Dpi / 96.0;
  const QSizeF e = Item.Extent();
  // Rounded up with a pixel to spare, so the right and bottom edges are not cut off: a width of
  // 370 at 300 dpi is 1156.25 and gives 1158 pixels.
  QImage img(int(std::ceil(e.width() * s)) + 1, int(std::ceil(e.height() * s)) + 1, QImage::Format_ARGB32);
  // Qt stores the resolution per meter and an inch is 0.0254 m, so 96 dpi becomes 3780. This way
  // the item finds a device with a printer's resolution as well as a scaled painter.
  img.setDotsPerMeterX(int(std::lround(Dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(Dpi / 0.0254)));
  img.fill(Qt::white);
  QPainter p(&img);
  p.scale(s, s);
  Item.Draw(p, QRectF(QPointF(0, 0), e), false);
  return img;
}

}  // namespace

// A printer's page shows the graph as the screen does, only finer: not blown up by the device resolution.
TEST(GraphItem, PrintedGraphsKeepTheirSize) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.show();
  auto item = InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {});
  ASSERT_TRUE(item);
  const QRect screen = InkedBox(DrawnAt(*item, 96));
  // Guards the comparison below: if nothing were drawn, two empty boxes would agree with each
  // other.
  ASSERT_GT(screen.width(), 200);
  ASSERT_GT(screen.height(), 100);
  for (int dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    const QRect page = InkedBox(DrawnAt(*item, dpi));
    const double s = dpi / 96.0;
    // Dividing by the scale brings the page back to screen pixels, so the tolerance of 3 means the
    // same at both resolutions. A graph enlarged by the resolution a second time would miss it by
    // far.
    EXPECT_NEAR(page.left() / s, screen.left(), 3);
    EXPECT_NEAR(page.top() / s, screen.top(), 3);
    EXPECT_NEAR(page.right() / s, screen.right(), 3);
    EXPECT_NEAR(page.bottom() / s, screen.bottom(), 3);
  }
}

namespace {

enum class Ink { Red, Blue, Grey, Other };

Ink InkOf(QRgb C) {
  const int r = qRed(C), g = qGreen(C), b = qBlue(C);
  if (r > 150 && g < 100 && b < 100) return Ink::Red;
  if (b > 150 && r < 100 && g < 100) return Ink::Blue;
  // Grey needs channels less than 12 apart and a middle brightness. Thus (128, 128, 128) is Grey,
  // while near-black text and the white ground fall to Other.
  if (std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 60 && r < 215) return Ink::Grey;
  return Ink::Other;
}

// The median length of the vertical runs of one ink in the columns of the
// plot's right part (fractions of the picture), runs longer than Longest left out.
double MedianRun(const QImage& I, Ink Kind, double Longest) {
  std::vector<int> runs;
  const int y0 = int(I.height() * 0.23), y1 = int(I.height() * 0.66);
  for (int x = int(I.width() * 0.62); x < int(I.width() * 0.80); ++x) {
    int run = 0;
    for (int y = y0; y <= y1; ++y) {
      // The loop goes one step past the last row read. At y1 the first test fails before a pixel
      // is taken, so a run that reaches the bottom still gets closed and counted.
      if (y < y1 && InkOf(I.pixel(x, y)) == Kind) {
        ++run;
      } else if (run > 0) {
        // Runs that are too long come from columns that follow a vertical line, where the length
        // says nothing about the line's width.
        if (run <= Longest) runs.push_back(run);
        run = 0;
      }
    }
  }
  // 0 means that the ink was not found; the caller's check that the screen width is at least 1
  // catches it.
  if (runs.empty()) return 0;
  // Only the middle element has to be in its sorted place. For an even count this is the upper of
  // the two middle ones: 1, 1, 2, 3 gives 2.
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

// Curves and grid lines keep their width on paper: a printer, a PDF or an
// exported picture at twice the size draws them as wide as the screen does.
TEST(GraphItem, OutputKeepsTheLineWidths) {
  StartGraphs();
  SourceGraph src;
  EditorWindow a;
  a.show();
  auto item = InsertGraph(*a.Editor, *src.graph, nullptr, nullptr, nullptr, {});
  ASSERT_TRUE(item);
  const QImage screen = DrawnAt(*item, 96);
  struct Case {
    const char* Name;
    QImage Image;
    double Scale;
  };
  const Case cases[] = {
      {"192 dpi", DrawnAt(*item, 192), 2.0},
      {"300 dpi", DrawnAt(*item, 300), 300 / 96.0},
      {"600 dpi", DrawnAt(*item, 600), 600 / 96.0},
      {"picture at twice the size", item->Picture(2.0), 2.0},
  };
  for (Ink kind : {Ink::Red, Ink::Blue, Ink::Grey}) {
    // Runs of up to 3 pixels count as lines on the screen. The limit for the other pictures grows
    // with their scale, so the same lines are measured everywhere.
    const double base = MedianRun(screen, kind, 3);
    ASSERT_GE(base, 1) << int(kind);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      // Qt's aliased rasterizer rounds a wide stroke up by up to a pixel.
      const double run = MedianRun(c.Image, kind, 3 * c.Scale);
      EXPECT_GE(run, base * c.Scale - 1) << int(kind);
      EXPECT_LE(run, base * c.Scale + 2) << int(kind);
    }
  }
}
