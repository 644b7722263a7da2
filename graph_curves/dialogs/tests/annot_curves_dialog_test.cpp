/*
 * Checks the path of a curve legend from the picker dialog through the annotation editor into the
 * stored annotation, its drawing and its clone. The fixture builds a graph with three curves and a
 * stub legend list, and modal dialogs are answered by a callback instead of a user. Links are
 * compared by tags made from curve ids, and drawing is judged by counting pixels in a curve's
 * colour. Setting KELO_SHOTS to a folder also saves pictures, which no check reads.
 */
#include "graph_curves/dialogs/annot_curves_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>
#include <cstdlib>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/richedit.h"
#include "graph/annot/annot_text.h"
#include "graph/annot/graph_annot.h"
#include "graph/axes/qaxis.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/dialogs/annot_dialog.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// A legend list with one line per curve of the graph.
class Lines : public ICurveLegendList {
 public:
  // Set by hand, as the stub does not look at the graph; it has to match the number of curves the
  // fixture creates.
  int32_t Count = 0;
  int32_t GetLineCount(bool) const override { return Count; }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {}; }
  int32_t SelectedCount() const override { return 0; }
  TCurveDataGraph* FocusedCurve() const override { return nullptr; }
  void SetFocusedCurve(TCurveDataGraph*) override {}
  bool IsCurveSelected(const TCurveDataGraph*) const override { return false; }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override {}
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
};

// Inherited by the fixture because base classes are constructed before members: the application
// and the axis factory are then in place when the graph member, a widget, is built.
struct AppFirst {
  AppFirst() {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

class AnnotCurves : public ::testing::Test, AppFirst {
 protected:
  void SetUp() override {
    g.SetPpi(96);
    g.resize(400, 300);
    g.SetLegendListbox(&lines);
    for (const char* name : {"woofer", "tweeter", "port"}) {
      TCurveDataGraph* c = g.NewCurveZL(2, false, name, false);
      c->AddPoint(100, 1, 0);
      c->AddPoint(1000, 2, 0);
      c->SetLegend(name);
      curves.push_back(c);
    }
    lines.Count = 3;
    g.RebuildBuffer();
  }
  // Clears the runner after each test, since a callback left installed could refer to local
  // variables of a test that has ended.
  void TearDown() override { SetModalRunner({}); }
  // Pixels of the curve's colour in Image.
  int32_t curvePixels(const QImage& Image, const TCurveDataGraph& Curve) {
    const QColor want = ToQColor(g.GetCurveColor(Curve.Pen.Number).Colour);
    int32_t n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (Image.pixelColor(x, y).rgb() == want.rgb()) ++n;
    return n;
  }

  TQGraph_Curves g;
  Lines lines;
  std::vector<TCurveDataGraph*> curves;
};

TEST_F(AnnotCurves, PickerListsTheCurves) {
  TForm_AnnotCurves d(g);
  if (const char* dir = std::getenv("KELO_SHOTS")) d.grab().save(QDir(dir).filePath("annot_curves.png"));
  ASSERT_EQ(d.ListBox_Curves->count(), 3);
  // The dialog preselects the first row by itself; the stub reports no focused and no selected
  // curve.
  EXPECT_TRUE(d.ListBox_Curves->item(0)->isSelected());
  EXPECT_TRUE(d.Button_OK->isEnabled());
  // Adds to the selection instead of replacing it, so rows 0 and 2 are chosen and come back in row
  // order.
  d.ListBox_Curves->item(2)->setSelected(true);
  d.CheckBox_Text->setChecked(true);
  std::vector<TCurveDataGraph*> chosen;
  bool withText = false;
  d.GetSelection(chosen, withText);
  EXPECT_EQ(chosen, (std::vector<TCurveDataGraph*>{curves[0], curves[2]}));
  EXPECT_TRUE(withText);
  // The symbols check box is the graph's setting.
  const bool symbols = g.GetShowCurveSymbols();
  EXPECT_EQ(d.CheckBox_HaveSymbols->isChecked(), symbols);
  // The check box acts on the graph at once, without OK.
  d.CheckBox_HaveSymbols->setChecked(!symbols);
  EXPECT_EQ(g.GetShowCurveSymbols(), !symbols);

  // Without a legend list there is nothing to pick.
  g.SetLegendListbox(nullptr);
  // A second dialog is needed because the first was filled while the list was still attached.
  TForm_AnnotCurves empty(g);
  EXPECT_EQ(empty.ListBox_Curves->count(), 0);
  EXPECT_FALSE(empty.Button_OK->isEnabled());
  EXPECT_FALSE(g.CanPickCurveLegends());
}

TEST_F(AnnotCurves, AnnotationDialogInsertsChosenLegends) {
  g.Annotations.Add(std::make_unique<TGraphAnnot>(&g));
  TGraphAnnot* a = g.Annotations.Last();
  a->Param().Text = "Drivers:";
  a->UpdateView();
  a->Relayout();
  TForm_Annot d(g);
  d.SetAnnotations({a});
  EXPECT_TRUE(d.Action_InsertCurve->isEnabled());
  int runs = 0;
  // Takes the place of the modal loop: it receives the dialog about to be shown, and its return
  // value is the dialog's result. The cast to a reference throws if some other dialog turns up.
  // The legend text is ticked in the first run only.
  SetModalRunner([&](QDialog& D) {
    auto& f = dynamic_cast<TForm_AnnotCurves&>(D);
    ++runs;
    // Row 0 is already preselected, so each accepted run inserts two links, for woofer and
    // tweeter.
    f.ListBox_Curves->item(1)->setSelected(true);
    f.CheckBox_Text->setChecked(runs == 1);
    return int(QDialog::Accepted);
  });
  d.RichViewEdit->moveCursor(QTextCursor::End);
  d.InsertCurveLegends(QPoint(10, 10));
  const std::vector<TCurveLinkRef> links = CurveLinks(*d.RichViewEdit->document());
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].Tag, MakeCurveLinkTag(curves[0]->Id));
  EXPECT_EQ(links[1].Tag, MakeCurveLinkTag(curves[1]->Id));
  const std::string text = d.RichViewEdit->toPlainText().toStdString();
  EXPECT_NE(text.find("woofer"), std::string::npos);
  EXPECT_NE(text.find("tweeter"), std::string::npos);
  if (const char* dir = std::getenv("KELO_SHOTS")) d.grab().save(QDir(dir).filePath("annot_dialog_links.png"));
  // Without the legend text only the links go in.
  d.InsertCurveLegends(QPoint(10, 10));
  // Two links from the first run and two from this one; the earlier ones stay.
  EXPECT_EQ(CurveLinks(*d.RichViewEdit->document()).size(), 4u);
  d.Button_Apply->click();
  TAnnotTextView view;
  // Loads the annotation's stored text into a separate view, which proves that Apply wrote the
  // links back and not just that the editor holds them.
  a->Param().LoadIntoView(view);
  EXPECT_EQ(CurveLinks(view.Document()).size(), 4u);
  // Cancelled: nothing inserted.
  SetModalRunner([](QDialog&) { return int(QDialog::Rejected); });
  d.InsertCurveLegends(QPoint(10, 10));
  EXPECT_EQ(CurveLinks(*d.RichViewEdit->document()).size(), 4u);
}

TEST_F(AnnotCurves, LinksInAnnotationsDrawTheCurvesSample) {
  g.Annotations.Add(std::make_unique<TGraphAnnot>(&g));
  TGraphAnnot* a = g.Annotations.Last();
  {
    TAnnotTextView view;
    view.SetPlainText("L");
    AddCurveLegend(view.Rich(), *curves[1], "");
    // The link is written straight into the annotation's parameters, without a dialog; the view is
    // updated and laid out afterwards, before anything is painted.
    a->Param().SaveFromView(view);
  }
  a->UpdateView();
  a->SetRelativeSize(0.5, 0.3);
  a->Relayout();
  // Paints the annotation alone on a fresh white image, so the curve's colour can only come from
  // the legend sample and not from the curve in the graph.
  auto render = [&] {
    QImage image(g.width(), g.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    GraphCanvas canvas(image);
    a->PaintForOutput(canvas);
    return image;
  };
  const QImage linked = render();
  if (const char* dir = std::getenv("KELO_SHOTS")) linked.save(QDir(dir).filePath("annot_curve_link.png"));
  EXPECT_GT(curvePixels(linked, *curves[1]), 10);
  // The curve gone, the placeholder is drawn instead.
  TCurveDataGraph& shown = *curves[1];
  // The colour is copied before the deletion, because the curve must not be read afterwards. For
  // the same reason the pixels are counted here by hand: curvePixels needs a living curve.
  const QColor colour = ToQColor(g.GetCurveColor(shown.Pen.Number).Colour);
  g.DeleteCurve(curves[1], true);
  const QImage placeholder = render();
  int32_t n = 0;
  for (int y = 0; y < placeholder.height(); ++y)
    for (int x = 0; x < placeholder.width(); ++x)
      if (placeholder.pixelColor(x, y).rgb() == colour.rgb()) ++n;
  EXPECT_EQ(n, 0);
}

TEST_F(AnnotCurves, LinksToCurvesOfEitherAxisSurviveCloning) {
  // A curve on the other axis, so that the links cover both kinds.
  TCurveDataGraph* right = g.NewCurveZR(2, false, "phase", false);
  right->AddPoint(100, 1, 0);
  right->AddPoint(1000, 2, 0);
  g.Annotations.Add(std::make_unique<TGraphAnnot>(&g));
  TGraphAnnot* a = g.Annotations.Last();
  {
    TAnnotTextView view;
    AddCurveLegend(view.Rich(), *curves[0], "left");
    AddCurveLegend(view.Rich(), *right, "right");
    a->Param().SaveFromView(view);
  }
  a->UpdateView();
  a->Relayout();
  std::unique_ptr<TGraphItemBase> copy = a->Clone();
  auto* c = dynamic_cast<TGraphAnnot*>(copy.get());
  ASSERT_NE(c, nullptr);
  // Reads the clone's own view, with no update call on the clone. The tags must still carry the
  // ids of the original curves, as cloning an annotation does not clone the curves it points to.
  const std::vector<TCurveLinkRef> links = CurveLinks(c->View().Document());
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].Tag, MakeCurveLinkTag(curves[0]->Id));
  EXPECT_EQ(links[1].Tag, MakeCurveLinkTag(right->Id));
}

}  // namespace
