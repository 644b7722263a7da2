/*
 * Exercises copy, cut, paste and drop of curves with real graphs on both ends, through the
 * clipboard, the stream and Qt events. Question replaces the paste dialog by an object that
 * records what was offered and gives a set answer, so a paste need not wait for a user. A typical
 * test builds a source with AddCurve, copies, pastes and compares the target's two curve lists.
 * Others write or damage stream bytes by hand, which ties them to the exact stream layout. The
 * question and the text export are global, so tests put them back.
 */
#include "graph_curves/clipboard/clip_curves.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QProgressDialog>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/progress_job.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/clipboard/clip_copy.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Makes 21 points, seven to a decade: i = 0 gives 20, i = 7 gives 200 and i = 20 about 14394. The
// value is down to half of Scale at 1000, so curves of different Scale differ at every point.
TCurveDataGraph* AddCurve(TQGraph_Curves& G, int32_t Side, double Scale, const std::string& Name) {
  TCurveDataGraph* c = Side == 0 ? G.NewCurveZL(21, true, Name, false) : G.NewCurveZR(21, true, Name, false);
  for (int32_t i = 0; i <= 20; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 7.0);
    c->AddPoint(f, Scale / (1.0 + f / 1000.0), 0.01 * i);
  }
  c->UpdateXRange();
  return c;
}

// What the paste question was asked and how it answers.
struct Question {
  int32_t calls = 0, count = -1, offeredSide = -1;
  bool answer = true;
  int32_t side = -1, colour = -1;  // -1: keep what was offered
  // This initializer runs before the constructor body replaces the question, so it keeps the
  // previous one.
  TPasteQuestion saved = PasteCurvesQuestion();
  Question() {
    PasteCurvesQuestion() = [this](TQGraph_Curves&, int32_t Count, int32_t& Colour, int32_t& Side) {
      ++calls;
      count = Count;
      offeredSide = Side;
      if (side >= 0) Side = side;
      Colour = colour;
      return answer;
    };
  }
  // The installed lambda holds this, so it has to be gone before the object is.
  ~Question() { PasteCurvesQuestion() = saved; }
};

class CurvesClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
  // Copies Curves of Source onto the clipboard.
  static void Copy(TQGraph_Curves& Source, const std::vector<TCurveDataGraph*>& Curves, bool Cut = false) {
    // Same call order as the graph's own copy, but the curves are given directly, so no legend
    // list or selection is needed.
    TClipCurvesCopy& copy = CurvesCopyObject();
    copy.Prepare(Source, Cut);
    for (TCurveDataGraph* c : Curves) copy.AddCurve(c);
    copy.Copy();
    copy.Finish();
  }
  static std::vector<TCurveDataGraph*> All(TQGraph_Curves& G) {
    std::vector<TCurveDataGraph*> list;
    G.GetCurvesZL().AddToList(list);
    G.GetCurvesZR().AddToList(list);
    return list;
  }
};

}  // namespace

TEST_F(CurvesClipboard, CopyThenPasteGivesTheSameCurves) {
  TQGraph_Curves source, target;
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "woofer");
  TCurveDataGraph* b = AddCurve(source, 0, 2.0, "tweeter");
  TCurveDataGraph* r = AddCurve(source, 1, 3.0, "impedance");
  // A number of its own makes a lost colour show up in the comparison below.
  b->SetNumber(7);
  Copy(source, {a, b, r});
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(CurvesMimeType));

  Question q;
  ASSERT_TRUE(PasteCurves(target, true, nullptr, 6));
  EXPECT_EQ(q.calls, 0) << "curves of both sides are pasted without asking";
  ASSERT_EQ(target.GetCurvesZL().GetCount(), 2);
  ASSERT_EQ(target.GetCurvesZR().GetCount(), 1);
  const std::vector<TCurveDataGraph*> pasted = All(target);
  const std::vector<TCurveDataGraph*> original{a, b, r};
  // The originals stand in the order that All yields, left curves first, so equal indexes are the
  // same curve.
  for (size_t i = 0; i < pasted.size(); ++i) {
    const TCurveDataGraph& p = *pasted[i];
    const TCurveDataGraph& o = *original[i];
    EXPECT_EQ(p.GetLegend(), o.GetLegend());
    EXPECT_EQ(p.Pen.Number, o.Pen.Number);
    EXPECT_EQ(p.AxisSide, o.AxisSide);
    ASSERT_EQ(p.Count, o.Count);
    for (int32_t k = 0; k < o.Count; ++k) {
      TComplex pv, ov;
      p.GetPoint(k, pv);
      o.GetPoint(k, ov);
      // Compared exactly: a copy has to return the same numbers, not near ones.
      EXPECT_EQ(p.GetX(k), o.GetX(k));
      EXPECT_EQ(pv.Re, ov.Re);
      EXPECT_EQ(pv.Im, ov.Im);
    }
    EXPECT_NE(p.History.find("Copied"), std::string::npos);
    // Numbers run on over both lists: C1 and C2 are left, C3 is the right curve.
    EXPECT_EQ(p.Identifier, "C" + std::to_string(i + 1));
    EXPECT_EQ(p.LegendOrder, static_cast<int32_t>(i) + 1);
    EXPECT_NE(p.Id, o.Id);
  }
}

TEST_F(CurvesClipboard, PastedCurvesNumberAfterTheTargetsOwn) {
  TQGraph_Curves source, target;
  TCurveDataGraph* s = AddCurve(source, 0, 1.0, "s");
  AddCurve(target, 0, 1.0, "t1");
  // C9 in a graph of two curves separates the two counters: identifiers go on at 10, legend orders
  // at 3.
  AddCurve(target, 0, 1.0, "t2")->Identifier = "C9";
  Copy(source, {s, s});
  Question q;
  // Only left curves were copied, so the question is asked and this answers it.
  q.side = 0;
  ASSERT_TRUE(PasteCurves(target, true, nullptr, 6));
  const std::vector<TCurveDataGraph*> all = All(target);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2]->Identifier, "C10");
  EXPECT_EQ(all[3]->Identifier, "C11");
  EXPECT_EQ(all[2]->LegendOrder, 3);
  EXPECT_EQ(all[3]->LegendOrder, 4);
}

TEST_F(CurvesClipboard, RightCurvesIntoAnEmptyGraphAskForTheSideAndTakeTheAxis) {
  TQGraph_Curves source, target;
  // Stays behind: only the right curve is copied, so the header names one side and the question
  // comes up.
  AddCurve(source, 0, 1.0, "left");
  TCurveDataGraph* r = AddCurve(source, 1, 5.0, "right");
  TGraphLegendFormatRec format;
  source.GetLegendFormat(ai_Right, false, format);
  format.LegendText = "Impedance";
  format.Decimals = 4;
  source.SetLegendFormat(ai_Right, format);
  // The display type goes first because the axis type belongs to the display type in force.
  source.SetZBodeType(1, 2);
  source.SetZAxisType(1, 1);
  Copy(source, {r});

  Question q;
  ASSERT_TRUE(PasteCurves(target, true, nullptr, 3));
  EXPECT_EQ(q.calls, 1);
  EXPECT_EQ(q.offeredSide, 1) << "the upper right part offers the right axis";
  EXPECT_EQ(q.count, 1);
  ASSERT_EQ(target.GetCurvesZR().GetCount(), 1);
  EXPECT_EQ(target.GetCurvesZL().GetCount(), 0);
  TGraphLegendFormatRec got;
  target.GetLegendFormat(ai_Right, false, got);
  EXPECT_EQ(got.LegendText, "Impedance");
  EXPECT_EQ(got.Decimals, 4);
  EXPECT_EQ(target.GetZBodeType(1), 2);
  EXPECT_EQ(target.GetZAxisType(1), 1);
}

TEST_F(CurvesClipboard, ColourChoiceAndCancel) {
  TQGraph_Curves source;
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "a");
  TCurveDataGraph* b = AddCurve(source, 0, 1.0, "b");
  a->SetNumber(3);
  b->SetNumber(8);
  {
    // One curve: the chosen colour.
    TQGraph_Curves target;
    Copy(source, {a});
    Question q;
    q.colour = 5;
    ASSERT_TRUE(PasteCurves(target, true, nullptr, 6));
    ASSERT_EQ(target.GetCurvesZL().GetCount(), 1);
    EXPECT_EQ(target.GetCurvesZL().GetCurve(0)->Pen.Number, 5);
  }
  {
    // Several curves keep their colours.
    TQGraph_Curves target;
    Copy(source, {a, b});
    // The question's default colour of -1 leaves 3 and 8 in place.
    Question q;
    ASSERT_TRUE(PasteCurves(target, true, nullptr, 6));
    EXPECT_EQ(q.count, 2);
    ASSERT_EQ(target.GetCurvesZL().GetCount(), 2);
    EXPECT_EQ(target.GetCurvesZL().GetCurve(0)->Pen.Number, 3);
    EXPECT_EQ(target.GetCurvesZL().GetCurve(1)->Pen.Number, 8);
  }
  {
    TQGraph_Curves target;
    Copy(source, {a});
    Question q;
    q.answer = false;
    // The throw comes before PrepareCurves and InsertCurves, so neither numbering nor insertion
    // has begun.
    EXPECT_THROW(PasteCurves(target, true, nullptr, 6), EPasteCancelled);
    EXPECT_EQ(target.GetCurvesZL().GetCount(), 0);
  }
}

TEST_F(CurvesClipboard, OnlyACutPastedBackKeepsTheIdentity) {
  TQGraph_Curves source;
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "a");
  struct Case {
    bool cut;
    bool foreignWriter;
    bool copied;
  };
  // The fields are cut, foreign writer and expected copy mark. Only the second case, a cut read
  // back by its own writer, keeps the identity.
  const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
  for (const Case& k : cases) {
    TClipCurvesPaste paste;
    paste.AddCurve(a);
    paste.Cut = k.cut;
    if (k.foreignWriter) paste.WriterId = ProcessWriterId() ^ 0x5a5a5a5a;
    paste.WriteToStream(source);
    TQGraph_Curves target;
    // PasteCurves does not read a given object, so the stream is parsed here. Reading also
    // replaces the listed original by the new curve, without freeing the original.
    paste.ReadCurves(target);
    EXPECT_EQ(paste.RenewIdentities(), k.copied) << k.cut << k.foreignWriter;
    ASSERT_TRUE(PasteCurves(target, false, &paste, 6));
    ASSERT_EQ(target.GetCurvesZL().GetCount(), 1);
    const TCurveDataGraph* p = target.GetCurvesZL().GetCurve(0);
    EXPECT_EQ(p->History.find("Copied") != std::string::npos, k.copied) << k.cut << k.foreignWriter;
    EXPECT_EQ(paste.GetCount(), 0) << "a given paste object is reset";
  }
}

namespace {

// A curves stream whose header block is version 1 (no decimals, no axis types).
std::vector<uint8_t> VersionOneStream(TQGraph_Curves& Source, TCurveDataGraph& Curve) {
  // Follows the layout of WriteToStream by hand, with one left curve and the same back-patched
  // position.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteIdentifier(CurvesStreamIdentifier);
  const int64_t slot = s.GetPosition();
  s.WriteInt64(0);
  s.WriteBlockBegin(1);
  Source.SaveSettingsToStream(s);
  s.WriteBlockEnd();
  const int64_t pos = s.GetPosition();
  s.SetPosition(slot);
  s.WriteInt64(pos);
  s.SetPosition(pos);
  s.WriteBlockBegin(1);
  // The version written here makes parseCurves skip the extension block, which this stream does
  // not have.
  s.WriteBlockBegin(1);
  // Writer 1, no cut, left curves only, then unit types, legend texts and display types in the
  // reader's order.
  s.WriteCardinal(1);
  s.WriteBoolean(false);
  s.WriteBoolean(true);
  s.WriteBoolean(false);
  s.WriteInteger(0);
  s.WriteInteger(0);
  s.WriteString("Old left");
  s.WriteString("");
  s.WriteInteger(0);
  s.WriteInteger(0);
  s.WriteBlockEnd();
  s.WriteBlockBegin(1);
  s.WriteInteger(1);
  Curve.SaveToStream(s);
  s.WriteBlockEnd();
  s.WriteBlockEnd();
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

}  // namespace

TEST_F(CurvesClipboard, HeaderOfVersionOneKeepsDecimalsAndAxisTypes) {
  TQGraph_Curves source, target;
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "old");
  TClipCurvesPaste paste;
  // Set before loading: LoadFromBytes leaves Header alone and parseCurves starts from it, so both
  // values must come through a header that lacks them.
  paste.Header.LeftFormat.Decimals = 6;
  paste.Header.LeftAxisType = 1;
  paste.LoadFromBytes(VersionOneStream(source, *a));
  paste.ReadCurves(target);
  EXPECT_EQ(paste.Header.LeftFormat.LegendText, "Old left");
  EXPECT_EQ(paste.Header.LeftFormat.Decimals, 6);
  EXPECT_EQ(paste.Header.LeftAxisType, 1);
  ASSERT_EQ(paste.GetCount(), 1);
  EXPECT_EQ(paste.Curves()[0]->GetLegend(), "old");
}

TEST_F(CurvesClipboard, DamagedStreamsInsertNothing) {
  TQGraph_Curves source;
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "a");
  TClipCurvesPaste writer;
  writer.AddCurve(a);
  writer.WriteToStream(source);
  const std::vector<uint8_t> good = writer.StreamBytes();

  auto withCount = [&](int32_t Count) {
    // The count is the first field of the curves block: find it by writing none.
    TClipCurvesPaste w;
    w.WriteToStream(source);
    std::vector<uint8_t> b = w.StreamBytes();
    // Empty curves block: count, trailer of the block, trailer of the part.
    const size_t at = b.size() - 4 - 4 - 4;
    // The last twelve bytes are the count and two trailers, so in a 500-byte stream the count lies
    // at 488 to 491.
    std::memcpy(&b[at], &Count, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool incompatible;
  };
  std::vector<uint8_t> otherId = good;
  // Four length bytes come first, so index 6 is the third letter of the identifier; its length
  // stays right.
  otherId[6] = 'X';
  std::vector<uint8_t> farPosition = good;
  const int64_t beyond = static_cast<int64_t>(good.size()) + 100;
  // Byte 33 starts the position slot, behind the length and the 29 characters. A value 100 past
  // the end must be refused before any seek.
  std::memcpy(&farPosition[4 + 29], &beyond, 8);
  // Losing 30 bytes takes both trailers, 8 bytes, and 22 bytes of the only curve, while identifier
  // and position stay good. The error therefore comes from reading the curves part and not from
  // checkIdentifier.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() - 30));
  // Bad identifiers and positions raise EIncompatiblePaste; for damage behind them any Exception
  // will do. -1 and 100001 fall at the range check, while 3 passes it and fails for want of data.
  const Case cases[] = {{"empty", {}, true},
                        {"other identifier", otherId, true},
                        {"curves position beyond the end", farPosition, true},
                        {"truncated curve", truncated, false},
                        {"negative count", withCount(-1), false},
                        {"huge count", withCount(MaxStreamCurves + 1), false},
                        {"count beyond the data", withCount(3), false}};
  for (const Case& k : cases) {
    TQGraph_Curves target;
    // A curve already in the target shows that a failed read leaves it untouched.
    AddCurve(target, 0, 1.0, "kept");
    TClipCurvesPaste paste;
    paste.LoadFromBytes(k.bytes);
    if (k.incompatible) {
      EXPECT_THROW(paste.ReadCurves(target), EIncompatiblePaste) << k.what;
    } else {
      EXPECT_THROW(paste.ReadCurves(target), Exception) << k.what;
    }
    EXPECT_EQ(paste.GetCount(), 0) << k.what;
    EXPECT_EQ(target.GetCurvesZL().GetCount(), 1) << k.what;
  }
}

TEST_F(CurvesClipboard, NoCurvesOnTheClipboardIsNoPaste) {
  auto* data = new QMimeData;
  data->setText("just text");
  QGuiApplication::clipboard()->setMimeData(data);
  TQGraph_Curves target;
  // False, not a throw: without the format there is no block to call damaged.
  EXPECT_FALSE(PasteCurves(target, true, nullptr, 6));
  EXPECT_EQ(target.GetCurvesZL().GetCount(), 0);
}

TEST_F(CurvesClipboard, ClipboardRenderingsOnRequest) {
  TQGraph_Curves source;
  TQGListbox list(&source);
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "Woofer {near}");
  TCurveDataGraph* b = AddCurve(source, 0, 1.0, "Tweeter");
  source.Refresh(0);
  const TCurvesTextExport savedExport = CurvesTextExport();
  const int32_t savedMode = CurveDefaults().CopyCurveTextModus;

  CurveDefaults().CopyCurveTextModus = 0;
  Copy(source, {a, b});
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  std::string la, lb;
  a->GetLegendLine(false, false, false, la);
  b->GetLegendLine(false, false, false, lb);
  // Mode 0 gives one legend line per curve, each closed by a carriage return and line feed.
  EXPECT_EQ(data->text().toStdString(), la + "\r\n" + lb + "\r\n");
  const std::string rtf = data->data(RichTextMimeType).toStdString();
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("YDAnnot"), std::string::npos);
  EXPECT_NE(rtf.find("_____"), std::string::npos);
  EXPECT_NE(rtf.find("CDID=" + std::to_string(a->Id)), std::string::npos);
  // Braces group text in RTF, so those in a legend need a backslash.
  EXPECT_NE(rtf.find("Woofer \\{near\\}"), std::string::npos);

  // The exported-text preference renders through the data export, over pasted copies.
  CurveDefaults().CopyCurveTextModus = 1;
  int32_t exported = -1;
  CurvesTextExport() = [&](TQGraph_Curves& G) {
    // Counts the curves the export is handed; -1 would show that it was never called.
    exported = G.GetCurvesZL().GetCount();
    return std::string("exported");
  };
  Copy(source, {a, b});
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text().toStdString(), "exported");
  EXPECT_EQ(exported, 2);

  CurvesTextExport() = savedExport;
  CurveDefaults().CopyCurveTextModus = savedMode;
}

TEST_F(CurvesClipboard, CopyAndCutOfTheGraphsSelection) {
  TQGraph_Curves source;
  TQGListbox list(&source);
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "a");
  TCurveDataGraph* b = AddCurve(source, 0, 2.0, "b");
  source.Refresh(0);
  list.SetLineSelected(1, true);
  int32_t cuts = 0;
  source.OnCurvesCut = [&](TQGraph_Curves*) { ++cuts; };
  source.CopySelectedCurves();
  EXPECT_EQ(source.GetCurvesZL().GetCount(), 2);
  source.CutSelectedCurves();
  EXPECT_EQ(cuts, 1);
  ASSERT_EQ(source.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(source.GetCurvesZL().GetCurve(0), a);
  (void)b;

  // Pasted back into the same graph: the cut curve keeps its identity.
  Question q;
  source.PasteIntoGraph(false, QPoint());
  EXPECT_EQ(q.calls, 1);
  ASSERT_EQ(source.GetCurvesZL().GetCount(), 2);
  const TCurveDataGraph* back = source.GetCurvesZL().GetCurve(1);
  EXPECT_EQ(back->GetLegend(), "b");
  // Cut is set and the writer mark is this process' own: RenewIdentities answers false, so
  // PrepareCurves does not call MarkAsCopy.
  EXPECT_EQ(back->History.find("Copied"), std::string::npos);
  EXPECT_EQ(list.GetLineCount(false), 2);
}

TEST_F(CurvesClipboard, DroppedCurvesAreCopiedIntoTheTarget) {
  TQGraph_Curves source, target;
  TQGListbox list(&source);
  TCurveDataGraph* a = AddCurve(source, 0, 1.0, "a");
  AddCurve(source, 0, 1.0, "b");
  TCurveDataGraph* c = AddCurve(source, 0, 1.0, "c");
  source.Refresh(0);
  list.SetLineSelected(0, true);
  list.SetLineSelected(2, true);
  TCurveDragObj drag(&list);
  ASSERT_TRUE(IsCurveDragObject(&drag));
  QMimeData other;
  // The right MIME type alone is not enough, as the drop code needs the drag object itself rather
  // than its data.
  other.setData(CurveDragMimeType, "1");
  EXPECT_FALSE(IsCurveDragObject(&other)) << "only the program's own drag objects";

  // A curve deleted during the drag is left out.
  source.DeleteCurve(c, true);
  Question q;
  target.DropCurves(drag, QPoint(-10000, -10000));
  ASSERT_EQ(target.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(target.GetCurvesZL().GetCurve(0)->GetLegend(), "a");
  // An equal pointer would mean the curve was moved instead of copied.
  EXPECT_NE(target.GetCurvesZL().GetCurve(0), a);
  EXPECT_EQ(source.GetCurvesZL().GetCount(), 2) << "the source keeps its curves";
}

TEST_F(CurvesClipboard, AGraphTakesCurveDropsOnly) {
  TQGraph_Curves source, target;
  TQGListbox list(&source);
  AddCurve(source, 0, 1.0, "a");
  source.Refresh(0);
  list.SetLineSelected(0, true);
  target.resize(300, 200);
  Question q;
  const QPointF at(150, 100);
  {
    QMimeData plain;
    plain.setText("text");
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &plain, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    EXPECT_FALSE(enter.isAccepted());
  }
  auto* drag = new TCurveDragObj(&list);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, drag, Qt::LeftButton, {});
  QApplication::sendEvent(&target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, drag, Qt::LeftButton, {});
  // Runs the whole path: dropEvent, DropCurves, the question, the insertion and the modified mark.
  QApplication::sendEvent(&target, &drop);
  EXPECT_EQ(target.GetCurvesZL().GetCount(), 1);
  EXPECT_TRUE(target.IsModified());
  delete drag;
}

// Curves of a million points copy and paste under the progress dialog: the
// clipboard block is the stream as written to memory, the pasted curves are the
// copied ones, and a copy, cut or paste cancelled there leaves the clipboard and
// both graphs as they were.
TEST_F(CurvesClipboard, LongCurvesUnderProgressAndCancelChangesNothing) {
  TQGraph_Curves source, target;
  TQGListbox list(&source);
  constexpr int32_t n = 1000000;
  TCurveDataGraph* big = source.NewCurveZL(n, true, "long", false);
  for (int32_t i = 0; i < n; ++i) big->AddPoint(1.0 + i, std::sin(1e-4 * i), std::cos(1e-4 * i));
  big->UpdateXRange();
  TCurveDataGraph* small = AddCurve(source, 1, 2.0, "small");
  source.Refresh(0);
  TClipCurvesPaste writer;
  writer.AddCurve(big);
  writer.AddCurve(small);
  // The same process mark, no cut and the same curve order make these the exact bytes the
  // clipboard should get.
  writer.WriteToStream(source);
  const std::vector<uint8_t> expected = writer.StreamBytes();
  // More than 16 MiB makes ReadCurvesWithProgress copy at least three parts of up to 8 MiB.
  ASSERT_GT(expected.size(), size_t{16} << 20);  // several parts

  const TProgressJobTestScope progressScope;
  std::vector<std::string> shown;
  bool cancel = false;
  SetProgressJobDelay(0);
  // Notes title and text of each job dialog shown, and cancels the job from within when cancel is
  // set.
  SetProgressJobShownHook([&](QProgressDialog& D, TProgressJobControl& J) {
    shown.push_back(D.windowTitle().toStdString() + ": " + D.labelText().toStdString());
    if (cancel) J.Cancel();
  });
  auto clipboardBlock = [] {
    const QByteArray b = QGuiApplication::clipboard()->mimeData()->data(CurvesMimeType);
    return std::vector<uint8_t>(b.begin(), b.end());
  };

  Copy(source, {big, small});
  EXPECT_EQ(shown, std::vector<std::string>{"Copying curves: Copying the curves to the clipboard"});
  EXPECT_TRUE(clipboardBlock() == expected);

  // Cancelled copy and cut of the selection.
  auto* before = new QMimeData;
  // A recognisable text in place of curves proves afterwards that neither cancelled call wrote to
  // the clipboard.
  before->setText("before");
  QGuiApplication::clipboard()->setMimeData(before);
  list.SetLineSelected(0, true);
  int32_t cuts = 0;
  source.OnCurvesCut = [&](TQGraph_Curves*) { ++cuts; };
  cancel = true;
  shown.clear();
  source.CopySelectedCurves();
  source.CutSelectedCurves();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(CurvesMimeType));
  // copyOrCut returns on a cancelled Copy before it deletes curves or calls OnCurvesCut.
  EXPECT_EQ(cuts, 0);
  ASSERT_EQ(source.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(source.GetCurvesZL().GetCurve(0), big);
  EXPECT_EQ(source.GetCurvesZR().GetCount(), 1);

  // Cancelled paste, asked for directly and through the graph.
  cancel = false;
  Copy(source, {big, small});
  TCurveDataGraph* kept = AddCurve(target, 0, 1.0, "kept");
  cancel = true;
  shown.clear();
  // PasteCurves raises the cancel; PasteIntoGraph on the next line catches it and returns.
  EXPECT_THROW(PasteCurves(target, false, nullptr, 6), EPasteCancelled);
  target.PasteIntoGraph(false, QPoint());
  EXPECT_EQ(shown, std::vector<std::string>(2, "Pasting curves: Reading the curves from the clipboard"));
  ASSERT_EQ(target.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(target.GetCurvesZL().GetCurve(0), kept);
  EXPECT_EQ(target.GetCurvesZR().GetCount(), 0);
  EXPECT_TRUE(clipboardBlock() == expected);

  cancel = false;
  ASSERT_TRUE(PasteCurves(target, false, nullptr, 6));
  // The kept curve and the long one; without asking, each curve goes to the side it was stored
  // with.
  ASSERT_EQ(target.GetCurvesZL().GetCount(), 2);
  ASSERT_EQ(target.GetCurvesZR().GetCount(), 1);
  const TCurveDataGraph* back = target.GetCurvesZL().GetCurve(1);
  EXPECT_EQ(back->GetLegend(), "long");
  ASSERT_EQ(back->Count, n);
  bool same = true;
  // The flag ends the loop at the first difference, so a fault gives one failure instead of up to
  // a million.
  for (int32_t i = 0; i < n && same; ++i) {
    TComplex b, o;
    back->GetPoint(i, b);
    big->GetPoint(i, o);
    same = back->GetX(i) == big->GetX(i) && b.Re == o.Re && b.Im == o.Im;
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(target.GetCurvesZR().GetCurve(0)->GetLegend(), "small");
}
