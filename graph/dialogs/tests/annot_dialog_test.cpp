/*
 * Drives the annotation dialog against a live marker graph and reads the results back from the
 * annotations' parameters. A test puts boxes into the graph, hands them to the dialog with
 * SetAnnotations, which must come before the controls are used, and then works those controls from
 * code. With one box a format change reaches it at once, while with several the choices wait in
 * the dialog for Button_Apply. The remembered page, the style manager and the modal runner outlive
 * a single dialog, so the fixture resets them around each test.
 */
#include "graph/dialogs/annot_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QAction>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <cstdlib>

#include "foundation/core/errors.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/richedit.h"
#include "graph/annot/graph_annot.h"
#include "graph/colour/hsl_color.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/marker/tests/marker_fixture.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/style_manager.h"

using namespace kelo;

namespace {

class AnnotDialog : public marker_tests::MarkerGraphTest {
 protected:
  void SetUp() override {
    MarkerGraphTest::SetUp();
    g = makeGraph<TQGraph_Marker>();
    // RememberedPage returns a reference to a value shared by all dialogs. A test that closes its
    // dialog on page 2 leaves 2 behind, which would change the page the next test starts on.
    TForm_Annot::RememberedPage() = 0;
  }
  void TearDown() override {
    // The runners installed below capture locals of their test by reference, so none may stay
    // installed once that test has returned.
    SetModalRunner({});
    FreeStyleManager();
    g.reset();
    MarkerGraphTest::TearDown();
  }
  // The graph's list owns the new box; the returned pointer is valid until the list is cleared or
  // the graph is reset. Text is written straight into the parameters, past the dialog, so the view
  // and layout are refreshed by hand. Active puts the box into the selection that
  // EditAnnotations(nullptr) works on.
  TGraphAnnot* add(const std::string& Text, bool Active = true) {
    g->Annotations.Add(std::make_unique<TGraphAnnot>(g.get()));
    TGraphAnnot* a = g->Annotations.Last();
    a->Param().Text = Text;
    a->UpdateView();
    a->Relayout();
    a->SetActive(Active);
    return a;
  }
  std::unique_ptr<TQGraph_Marker> g;
};

// Renders the dialog when KELO_SHOTS names a folder (for looking at it).
void shoot(QWidget& W, const char* Name) {
  if (const char* dir = std::getenv("KELO_SHOTS")) W.grab().save(QDir(dir).filePath(Name));
}

// Both an empty list and a list holding a null pointer are refused with EYDSystem. The error
// number is checked for the empty list only.
TEST_F(AnnotDialog, NoAnnotationIsTheInternalError) {
  TForm_Annot d(*g);
  try {
    d.SetAnnotations({});
    FAIL() << "no error";
  } catch (const EYDSystem& E) {
    EXPECT_EQ(E.Code, 287);
  }
  EXPECT_THROW(d.SetAnnotations({nullptr}), EYDSystem);
}

TEST_F(AnnotDialog, FontScaleEntries) {
  struct Case {
    int32_t Percent;
    const char* Shown;
  };
  // A value between two entries shows the lower one, so 110 gives 100 and 499 gives 400. 5 leaves
  // the box blank, and 600 shows 100 rather than 500. One dialog serves all rows, so each row
  // starts from what the row before it selected.
  const Case cases[] = {{100, "100"}, {110, "100"}, {600, "100"}, {5, ""}, {10, "10"}, {499, "400"}, {500, "500"}};
  TForm_Annot d(*g);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Percent);
    d.SelectFontScale(c.Percent);
    EXPECT_EQ(d.Combo_FontMag->currentText().toStdString(), c.Shown);
  }
}

TEST_F(AnnotDialog, OneAnnotationAppliesEveryChangeAtOnce) {
  TGraphAnnot* a = add("Woofer");
  TForm_Annot d(*g);
  d.SetAnnotations({a});
  shoot(d, "annot_single.png");
  if (std::getenv("KELO_SHOTS")) {
    d.CharacterSelector->menu()->adjustSize();
    shoot(*d.CharacterSelector->menu(), "annot_symbols.png");
  }
  EXPECT_TRUE(d.Single);
  // Equalising sizes needs at least two boxes, so the group is hidden for one.
  EXPECT_TRUE(d.Group_Sizing->isHidden());
  EXPECT_TRUE(d.Label_MultiHint->text().isEmpty());
  EXPECT_EQ(d.RichViewEdit->toPlainText().toStdString(), "Woofer");
  // The enum values double as button indexes, which is why ah_Left or ash_Ellipse can be passed to
  // Button() and compared with ItemIndex() directly. Reordering either side breaks the other.
  EXPECT_EQ(d.Radio_HAlign->ItemIndex(), ah_Center);

  // click() emits Qt's clicked signal as a user's click does; setChecked() would emit toggled
  // only.
  d.Radio_HAlign->Button(ah_Left)->click();
  EXPECT_EQ(a->Param().HAlign, ah_Left);
  d.Radio_FrameStyle->Button(ash_Ellipse)->click();
  EXPECT_EQ(a->Param().Shape, ash_Ellipse);
  d.Spinner_LineWidth->setValue(3);
  EXPECT_EQ(a->Param().FrameWidth, 3);
  EXPECT_TRUE(g->IsModified());

  // A transparent frame has neither width nor shape; only an individual colour is editable.
  d.Radio_FrameColor->Button(afm_None)->click();
  EXPECT_EQ(a->Param().FrameMode, afm_None);
  EXPECT_FALSE(d.Spinner_LineWidth->isEnabled());
  EXPECT_FALSE(d.Radio_FrameStyle->isEnabled());
  EXPECT_FALSE(d.ColorEdit_Frame->isEnabled());
  d.Radio_BkGroundColor->Button(abm_Own)->click();
  EXPECT_TRUE(d.ColorEdit_BkGround->isEnabled());
  // Setting the colour and reporting the change are two steps: the test calls OnChange itself to
  // play the user's pick.
  d.ColorEdit_BkGround->SetColour(0x00FFFF);
  d.ColorEdit_BkGround->OnChange(0x00FFFF);
  EXPECT_EQ(a->Param().BackColor, TColor(0x00FFFF));
  EXPECT_EQ(a->Param().BackMode, abm_Own);

  // Typed text is taken on closing; the page is remembered.
  QTextCursor c = d.RichViewEdit->textCursor();
  // The cursor is a copy, but it edits the document it shares with the editor, so the insertion is
  // real although the cursor is never set back.
  c.movePosition(QTextCursor::End);
  c.insertText(" left");
  d.PageControl->setCurrentIndex(2);
  // Closing by reject() does not cancel anything for a single box: the typed text is still stored.
  d.reject();
  EXPECT_EQ(a->Param().Text, "Woofer left");
  EXPECT_FALSE(a->Param().Document.empty());
  EXPECT_EQ(TForm_Annot::RememberedPage(), 2);
}

TEST_F(AnnotDialog, SeveralAnnotationsShowDifferencesAsAmbiguous) {
  TGraphAnnot* a = add("A");
  TGraphAnnot* b = add("B");
  // The two boxes now differ in horizontal alignment, background colour, frame width, own font and
  // shape. Vertical alignment, frame colour and font scale stay equal, so marks are expected on
  // the first five alone.
  b->Param().HAlign = ah_Right;
  b->Param().BackColor = 0x0000FF;
  b->Param().FrameWidth = 4;
  b->Param().UseOwnFont = true;
  b->Param().Shape = ash_RoundRect;
  // Page 0 is remembered on purpose: it is hidden for several boxes, so the dialog has to move on
  // to page 1.
  TForm_Annot::RememberedPage() = 0;
  TForm_Annot d(*g);
  d.SetAnnotations({a, b});
  shoot(d, "annot_multi.png");
  EXPECT_FALSE(d.Single);
  EXPECT_FALSE(d.PageControl->isTabVisible(0));
  EXPECT_EQ(d.PageControl->currentIndex(), 1);  // at least the format page
  EXPECT_FALSE(d.Group_Sizing->isHidden());
  d.PageControl->setCurrentIndex(2);
  shoot(d, "annot_multi_box.png");
  d.PageControl->setCurrentIndex(1);
  EXPECT_EQ(d.Label_MultiHint->text().toStdString(), "Click Apply to assign new settings");

  // Differences are marked; equal values are shown as they are.
  EXPECT_EQ(d.Radio_HAlign->Count(), 4);
  // The mark is an extra button after the real choices: three alignments take indexes 0 to 2, so
  // "Ambiguous" is index 3 and the count is 4. The four shapes become five buttons in the same
  // way, while the equal vertical alignment keeps its three.
  EXPECT_EQ(d.Radio_HAlign->ItemIndex(), 3);
  EXPECT_EQ(d.Radio_HAlign->Button(3)->text().toStdString(), "Ambiguous");
  EXPECT_EQ(d.Radio_VAlign->Count(), 3);
  EXPECT_EQ(d.Radio_FrameStyle->Count(), 5);
  EXPECT_TRUE(d.ColorEdit_BkGround->IsAmbiguous());
  EXPECT_FALSE(d.ColorEdit_Frame->IsAmbiguous());
  // -1 stands for differing widths; it lies below the real minimum of 0, which returns once a
  // width has been applied to both.
  EXPECT_EQ(d.Spinner_LineWidth->value(), -1);
  EXPECT_EQ(d.Check_IndivFont->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(d.Combo_FontMag->currentText().toStdString(), "100");

  // Several boxes change only on Apply; closing before it changes nothing.
  d.Radio_HAlign->Button(ah_Left)->click();
  d.Radio_VAlign->Button(av_Top)->click();
  EXPECT_EQ(a->Param().HAlign, ah_Center);
  EXPECT_EQ(b->Param().HAlign, ah_Right);
  {
    // A second dialog on the same boxes is opened while the first still holds its unapplied
    // choices. Its own choice of a circle must vanish when it closes.
    TForm_Annot closed(*g);
    closed.SetAnnotations({a, b});
    closed.Radio_FrameStyle->Button(ash_Circle)->click();
    closed.reject();
    EXPECT_EQ(a->Param().Shape, ash_Rectangle);
    EXPECT_EQ(b->Param().Shape, ash_RoundRect);
  }

  // The flag is cleared first so that finding it set afterwards can be put down to Apply.
  g->ClearModified();
  d.Button_Apply->click();
  for (TGraphAnnot* x : {a, b}) {
    EXPECT_EQ(x->Param().HAlign, ah_Left);
    EXPECT_EQ(x->Param().VAlign, av_Top);
  }
  EXPECT_TRUE(g->IsModified());
  // The ambiguous values stayed as they were.
  EXPECT_EQ(a->Param().BackColor, clWhite);
  EXPECT_EQ(b->Param().BackColor, TColor(0x0000FF));
  EXPECT_EQ(a->Param().FrameWidth, 1);
  EXPECT_EQ(b->Param().FrameWidth, 4);
  EXPECT_FALSE(a->Param().UseOwnFont);
  EXPECT_TRUE(b->Param().UseOwnFont);
  EXPECT_EQ(a->Param().Shape, ash_Rectangle);
  EXPECT_EQ(b->Param().Shape, ash_RoundRect);
  EXPECT_EQ(a->Param().Text, "A");
  EXPECT_EQ(b->Param().Text, "B");
  // The chosen alignment replaced the mark.
  EXPECT_EQ(d.Radio_HAlign->Count(), 3);
  EXPECT_EQ(d.Radio_FrameStyle->Count(), 5);

  // Chosen values replace the marks once applied.
  d.Spinner_LineWidth->setValue(2);
  d.ColorEdit_BkGround->SetColour(0x00FF00);
  d.Check_IndivFont->setCheckState(Qt::Unchecked);
  d.Combo_FontMag->setEditText("abc");  // not a number: the scales stay
  // The scale is changed behind the dialog's back. Finding 150 and 100 after Apply shows that
  // neither box was given a scale from the unreadable entry.
  a->Param().FontScale = 150;
  d.Button_Apply->click();
  for (TGraphAnnot* x : {a, b}) {
    EXPECT_EQ(x->Param().FrameWidth, 2);
    EXPECT_EQ(x->Param().BackColor, TColor(0x00FF00));
    EXPECT_FALSE(x->Param().UseOwnFont);
  }
  EXPECT_EQ(a->Param().FontScale, 150);
  EXPECT_EQ(b->Param().FontScale, 100);
  EXPECT_EQ(d.Spinner_LineWidth->minimum(), 0);
  EXPECT_FALSE(d.ColorEdit_BkGround->AmbiguousAllowed());
  EXPECT_FALSE(d.Check_IndivFont->isTristate());
}

// The background colour box offers "As graph": the box then follows the graph
// area's colour, also after the graph's colour changes.
TEST_F(AnnotDialog, BackgroundBoxCanFollowTheGraph) {
  TGraphAnnot* a = add("Woofer");
  auto& area = g->Layout().General.Areas[1];
  area.PaintType = 0;
  // The area gets a colour other than white, since white is also the answer without a graph and
  // would hide a failure to follow.
  SetHSL(40, 200, 180, area.Color);
  TForm_Annot d(*g);
  d.SetAnnotations({a});
  d.Radio_BkGroundColor->Button(abm_Own)->click();
  const int asGraph = d.ColorEdit_BkGround->findText("As graph");
  // This is an ASSERT because the index is used right after it; findText returns -1 for a missing
  // entry.
  ASSERT_EQ(asGraph, 0);
  d.ColorEdit_BkGround->setCurrentIndex(asGraph);
  d.ColorEdit_BkGround->OnChange(d.ColorEdit_BkGround->Colour());
  // Following the graph is not a mode of its own: the mode stays abm_Own and the stored colour
  // itself means "as graph", to be resolved when BackgroundColour is asked.
  EXPECT_EQ(a->Param().BackMode, abm_Own);
  EXPECT_EQ(a->BackgroundColour(), g->GetAreaPaint(1).Colour);
  // Only the graph's colour changes here; neither the box nor the dialog is told, so the box must
  // look the colour up afresh.
  SetHSL(160, 200, 200, area.Color);
  EXPECT_EQ(a->BackgroundColour(), g->GetAreaPaint(1).Colour);
  EXPECT_NE(a->BackgroundColour(), clWhite);
  // Reopened, the box shows the entry again; the frame box has none.
  TForm_Annot again(*g);
  again.SetAnnotations({a});
  EXPECT_EQ(again.ColorEdit_BkGround->currentText(), "As graph");
  EXPECT_EQ(again.ColorEdit_Frame->findText("As graph"), -1);
  // Away from a graph such a colour is white.
  EXPECT_EQ(a->Param().GetBackgroundColour(nullptr), clWhite);
}

TEST_F(AnnotDialog, TextIsTypedOnTheBoxBackgroundUnderADarkPalette) {
  TGraphAnnot* a = add("Woofer");
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  dark.setColor(QPalette::Text, Qt::white);
  // The palette belongs to the whole application and has to be put back. The checks are EXPECT,
  // not ASSERT, because a failed ASSERT would return before the restore, and the inner block
  // destroys the dialog first.
  QApplication::setPalette(dark);
  {
    TForm_Annot d(*g);
    d.SetAnnotations({a});
    // The box's (black) text is typed on the box's own light background, not on the dark field.
    EXPECT_EQ(FromQColor(d.RichViewEdit->palette().color(QPalette::Base)), a->BackgroundColour());
    EXPECT_EQ(d.RichViewEdit->palette().color(QPalette::Text), QColor(Qt::black));
    shoot(d, "annot_dark.png");
  }
  QApplication::setPalette(saved);
}

TEST_F(AnnotDialog, SameSizeTakesTheSmallest) {
  struct Case {
    bool Width, Height;
    double WantAW, WantAH, WantBW, WantBH;
  };
  // The minimum is taken for each dimension on its own. Box a is 0.3 by 0.1 and b is 0.2 by 0.4,
  // so with both checks set the two become 0.2 by 0.1, a size neither had before.
  const Case cases[] = {{true, false, 0.2, 0.1, 0.2, 0.4},
                        {false, true, 0.3, 0.1, 0.2, 0.1},
                        {true, true, 0.2, 0.1, 0.2, 0.1},
                        {false, false, 0.3, 0.1, 0.2, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Width << c.Height);
    // Clearing deletes the boxes of the previous row. The dialog that pointed to them is local to
    // the loop body and already gone.
    g->Annotations.Clear();
    TGraphAnnot* a = add("A");
    TGraphAnnot* b = add("B");
    a->SetRelativeSize(0.3, 0.1);
    b->SetRelativeSize(0.2, 0.4);
    TForm_Annot d(*g);
    d.SetAnnotations({a, b});
    d.Check_SameWidth->setChecked(c.Width);
    d.Check_SameHeight->setChecked(c.Height);
    d.Button_Apply->click();
    double w = 0, h = 0;
    a->GetRelativeSize(w, h);
    EXPECT_NEAR(w, c.WantAW, 0.01);
    EXPECT_NEAR(h, c.WantAH, 0.01);
    b->GetRelativeSize(w, h);
    EXPECT_NEAR(w, c.WantBW, 0.01);
    EXPECT_NEAR(h, c.WantBH, 0.01);
  }
}

TEST_F(AnnotDialog, StylesFromTheManager) {
  TStyleManager& m = CreateStyleManager();
  m.SetDefaults();
  auto note = std::make_unique<TGraphStyle_Annot>("Note");
  note->Reset();
  // The style must be filled in before AddStyle, as the move leaves this pointer empty.
  note->Params().Shape = ash_Ellipse;
  note->Params().HAlign = ah_Right;
  note->Params().Text = "style text";
  m.AddStyle(std::move(note));

  TGraphAnnot* a = add("Mine");
  // The lower-case name still finds "Note" in the list: style names are matched without regard to
  // case.
  a->Param().StyleName = "note";
  TForm_Annot d(*g);
  d.SetAnnotations({a});
  EXPECT_TRUE(d.Panel_Styles->isVisibleTo(&d));
  EXPECT_EQ(d.Combo_Style->itemText(0).toStdString(), "--- no style ---");
  EXPECT_EQ(d.Combo_Style->currentText().toStdString(), "Note");

  // Choosing a style shows its look and applies it to the one box; the text stays.
  a->Param().StyleName = "Other";
  d.Combo_Style->setCurrentIndex(d.Combo_Style->findText("Note"));
  d.ApplyStyleSelection();
  EXPECT_EQ(a->Param().StyleName, "Note");
  EXPECT_EQ(a->Param().Shape, ash_Ellipse);
  EXPECT_EQ(a->Param().HAlign, ah_Right);
  EXPECT_EQ(a->Param().Text, "Mine");
  EXPECT_EQ(d.Radio_FrameStyle->ItemIndex(), ash_Ellipse);

  // Differing style names select nothing; a chosen style goes to all on Apply.
  TGraphAnnot* b = add("Other");
  // The first box carries "Note" by now, so the names differ and the list shows no selection at
  // all, not even "--- no style ---".
  b->Param().StyleName = "Normal";
  b->Param().HAlign = ah_Left;
  TForm_Annot m2(*g);
  m2.SetAnnotations({a, b});
  EXPECT_TRUE(m2.StyleNamesDiffer);
  EXPECT_EQ(m2.Combo_Style->currentIndex(), -1);
  m2.Combo_Style->setCurrentIndex(m2.Combo_Style->findText("Note"));
  m2.ApplyStyleSelection();
  EXPECT_EQ(b->Param().Shape, ash_Rectangle);  // not before Apply
  EXPECT_EQ(m2.Radio_HAlign->Count(), 3);      // the style's alignment is a real choice
  m2.Button_Apply->click();
  for (TGraphAnnot* x : {a, b}) {
    EXPECT_EQ(x->Param().StyleName, "Note");
    EXPECT_EQ(x->Param().Shape, ash_Ellipse);
    EXPECT_EQ(x->Param().HAlign, ah_Right);
  }
  EXPECT_EQ(b->Param().Text, "Other");
}

TEST_F(AnnotDialog, TextStyleConversionReusesEqualStyles) {
  TGraphAnnot* a = add("one two three");
  TForm_Annot d(*g);
  d.SetAnnotations({a});
  TQRichViewEdit& e = *d.RichViewEdit;
  // Counted before any formatting, so the later checks measure how many styles were added,
  // whatever number the editor starts with.
  const size_t before = e.Style().TextStyles.size();
  // Selects the characters From up to but not including To; equal values just place the caret.
  // textCursor() returns a copy, so it has to be set back. In "one two three" the words span 0 to
  // 3, 4 to 7 and 8 to 13.
  auto select = [&e](int From, int To) {
    QTextCursor c = e.textCursor();
    c.setPosition(From);
    c.setPosition(To, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
  };
  select(0, 3);
  d.Action_Bold->trigger();
  EXPECT_EQ(e.Style().TextStyles.size(), before + 1);
  const int32_t bold = e.TextStyleNoAt(0);
  EXPECT_TRUE(e.Style().TextStyles[size_t(bold)].Style & fsBold);
  EXPECT_EQ(e.TextStyleNoAt(4), 0);
  // The same change elsewhere reuses the new style; undoing it the old one.
  select(8, 13);
  d.Action_Bold->trigger();
  EXPECT_EQ(e.TextStyleNoAt(9), bold);
  EXPECT_EQ(e.Style().TextStyles.size(), before + 1);
  // The action's checked state has to follow the selection, as triggering it on bold text takes
  // the bold away and leads back to style 0.
  select(0, 3);
  EXPECT_TRUE(d.Action_Bold->isChecked());
  d.Action_Bold->trigger();
  EXPECT_EQ(e.TextStyleNoAt(1), 0);
  // Colour from the text-colour button.
  select(4, 7);
  d.ColorSelector->Pick(0x0000FF);
  EXPECT_EQ(e.Style().TextStyles[size_t(e.TextStyleNoAt(5))].Color, TColor(0x0000FF));
  // A symbol goes in at the caret.
  select(3, 3);
  // Cuts the single character alpha out of the picker's string and inserts it at position 3,
  // behind "one".
  d.InsertSymbol(SymbolPickerCharacters().mid(SymbolPickerCharacters().indexOf(QChar(0x3B1)), 1));
  d.Button_Apply->click();
  EXPECT_EQ(a->Param().Text, "one\u03B1 two three");
}

TEST_F(AnnotDialog, SymbolPickerOffersSymbolFontCharacters) {
  const QString s = SymbolPickerCharacters();
  // 16 + 69 + 94 codes, one of them empty.
  EXPECT_EQ(s.size(), 16 + 69 + 94 - 1);
  EXPECT_EQ(SymbolFontCodeToUnicode('a'), U'\u03B1');
  EXPECT_EQ(SymbolFontCodeToUnicode('W'), U'\u03A9');
  EXPECT_EQ(SymbolFontCodeToUnicode(0xB0), U'\u00B0');
  EXPECT_EQ(SymbolFontCodeToUnicode(0xF0), U'\0');
  EXPECT_EQ(SymbolFontCodeToUnicode(20), U'\0');
}

TEST_F(AnnotDialog, EditAnnotationsOpensTheDialogForTheSelection) {
  add("first", false);
  TGraphAnnot* b = add("second", true);
  TGraphAnnot* c = add("third", true);
  std::vector<std::vector<TGraphAnnot*>> shown;
  bool openDuring = false;
  // The runner takes the place of the modal loop, so it must close the dialog itself; that is the
  // moment the typed text is stored, even though the result is Rejected. The cast to a reference
  // throws if some other dialog turns up.
  SetModalRunner([&](QDialog& D) {
    auto& f = dynamic_cast<TForm_Annot&>(D);
    shown.push_back(f.Annotations);
    openDuring = g->IsDialogOpen();
    if (f.Single) {
      f.RichViewEdit->selectAll();
      f.RichViewEdit->insertPlainText("typed");
    }
    f.reject();
    return int(QDialog::Rejected);
  });
  // Hidden annotations have to be visible again after editing, which is checked below.
  g->HideAnnots = true;
  g->EditAnnotations(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (std::vector<TGraphAnnot*>{b, c}));
  EXPECT_TRUE(openDuring);
  EXPECT_FALSE(g->IsDialogOpen());
  EXPECT_FALSE(g->HideAnnots);
  // One given box alone, whatever is selected.
  g->EditAnnotations(g->Annotations[0]);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].size(), 1u);
  EXPECT_EQ(g->Annotations[0]->Param().Text, "typed");
  // Nothing selected, nothing given: no dialog.
  g->DeselectAll(true);
  g->EditAnnotations(nullptr);
  EXPECT_EQ(shown.size(), 2u);
}

// Typing goes into the text: a new box's text is selected to be typed over, an edited one keeps it.
TEST_F(AnnotDialog, TheTextHasTheFocus) {
  for (bool fresh : {true, false}) {
    SCOPED_TRACE(fresh);
    g->Annotations.Clear();
    TGraphAnnot* a = add("Normal", true);
    // The new box starts from remembered page 2, so the dialog must bring the text forward by
    // itself instead of reopening that page.
    TForm_Annot::RememberedPage() = fresh ? 2 : 0;
    bool inText = false;
    QString selected;
    SetModalRunner([&](QDialog& D) {
      auto& f = dynamic_cast<TForm_Annot&>(D);
      // The dialog's own focusWidget() is asked, which works without the window being active,
      // unlike hasFocus().
      inText = f.focusWidget() == f.RichViewEdit;
      selected = f.RichViewEdit->textCursor().selectedText();
      if (inText) f.RichViewEdit->insertPlainText("typed");
      f.accept();
      return int(QDialog::Accepted);
    });
    g->EditAnnotations(a, fresh);
    EXPECT_TRUE(inText);
    EXPECT_EQ(selected, fresh ? QString("Normal") : QString());
    // With "Normal" selected, typing replaces it and leaves "typed"; with nothing selected the
    // caret stands at the end, which gives "Normaltyped".
    EXPECT_EQ(a->Param().Text, fresh ? "typed" : "Normaltyped");
  }
}

}  // namespace
