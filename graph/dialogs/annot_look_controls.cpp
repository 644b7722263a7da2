/*
 * Creates the widgets for an annotation box's look and loads a parameter object into them. The
 * three Build methods store the widgets in the members, so they must have run before
 * FillAnnotLook, which writes to controls from each of them, or UpdateAnnotEnabling. User changes
 * leave through the callbacks given to the Build methods, while values travel from the parameters
 * into the controls through FillAnnotLook. FillAnnotLook does not touch the enabled states, so
 * UpdateAnnotEnabling has to follow when a mode or the font check box may have changed.
 */
#include "graph/dialogs/annot_look_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "graph/annot/annot_param.h"
#include "graph/dialogs/annot_dialog.h"
#include "graph/dialogs/colour_pickers.h"

namespace kelo {

namespace {

// Keeps a stored value from selecting a button that does not exist: with Count 3, a value of 5 or
// -1 gives Default and 2 stays 2.
int32_t validIndex(int32_t Value, int32_t Count, int32_t Default) {
  return Value >= 0 && Value < Count ? Value : Default;
}

}  // namespace

void FillScalableFontCombo(QComboBox* Combo) {
  for (const QString& family : QFontDatabase::families()) {
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(family);
    // A family is dropped when it cannot be scaled, reports no writing system, or reports Symbol
    // as its single one. A font with both Latin and Symbol stays in the list.
    if (!QFontDatabase::isScalable(family) || ws.isEmpty() || (ws.size() == 1 && ws.front() == QFontDatabase::Symbol))
      continue;
    Combo->addItem(family);
    Combo->setItemData(Combo->count() - 1, QFont(family), Qt::FontRole);
  }
}

QWidget* TAnnotLookControls::BuildAnnotFormatPage(QWidget* Parent, const std::function<void()>& Changed) {
  auto* page = new QWidget(Parent);
  auto* l = new QVBoxLayout(page);
  auto* font = new QGroupBox("Font", page);
  auto* fl = new QGridLayout(font);
  fl->addWidget(new QLabel("Size relative to graph font", font), 0, 0);
  Combo_FontMag = new QComboBox(font);
  Combo_FontMag->setObjectName("Combo_FontMag");
  // The listed scales are suggestions; being editable, the combo also takes other percentages,
  // which FontScaleInCombo reads from the text.
  Combo_FontMag->setEditable(true);
  for (int32_t s : AnnotFontScales()) Combo_FontMag->addItem(QString::number(s));
  fl->addWidget(Combo_FontMag, 0, 1);
  fl->addWidget(new QLabel("%", font), 0, 2);
  Check_IndivFont = new QCheckBox("Use individual font (otherwise use font of graph)", font);
  Check_IndivFont->setObjectName("Check_IndivFont");
  fl->addWidget(Check_IndivFont, 1, 0, 1, 3);
  Combo_Font = new QComboBox(font);
  Combo_Font->setObjectName("Combo_Font");
  FillScalableFontCombo(Combo_Font);
  fl->addWidget(Combo_Font, 2, 0, 1, 3);
  fl->setColumnStretch(0, 1);
  l->addWidget(font);
  auto* align = new QGroupBox("Alignments", page);
  auto* al = new QHBoxLayout(align);
  Radio_VAlign = new TChoiceGroup("Vertical", {"Top", "Centered", "Bottom"}, align);
  Radio_HAlign = new TChoiceGroup("Horizontal", {"Left", "Centered", "Right"}, align);
  Radio_VAlign->setObjectName("Radio_VAlign");
  Radio_HAlign->setObjectName("Radio_HAlign");
  al->addWidget(Radio_VAlign);
  al->addWidget(Radio_HAlign);
  l->addWidget(align);
  l->addStretch(1);

  // activated is emitted for a choice by the user and not for setCurrentIndex, so SelectFontScale
  // does not run Changed.
  QObject::connect(Combo_FontMag, qOverload<int>(&QComboBox::activated), page, [Changed] { Changed(); });
  QLineEdit* typed = Combo_FontMag->lineEdit();
  QObject::connect(typed, &QLineEdit::editingFinished, page, [typed, Changed] {
    // editingFinished comes on Return and again when the focus leaves. The modified flag is set by
    // typing and cleared here, so one edit is reported once and merely passing through the field
    // reports nothing.
    if (typed->isModified()) {
      typed->setModified(false);
      Changed();
    }
  });
  QObject::connect(Check_IndivFont, &QCheckBox::clicked, page, [Changed] { Changed(); });
  QObject::connect(Combo_Font, qOverload<int>(&QComboBox::activated), page, [Changed] { Changed(); });
  Radio_VAlign->OnClick = Changed;
  Radio_HAlign->OnClick = Changed;
  return page;
}

QGroupBox* TAnnotLookControls::BuildAnnotBackgroundGroup(QWidget* Parent, const std::function<void()>& Changed) {
  auto* back = new QGroupBox("Background", Parent);
  auto* bl = new QVBoxLayout(back);
  // The position of an item is the BackMode value itself, so the order of these texts must match
  // the abm_ constants. The frame colour, shape and alignment groups depend on their order in the
  // same way.
  Radio_BkGroundColor =
      new TChoiceGroup(QString(), {"Same color as graph area", "Individual color", "Transparent"}, back);
  Radio_BkGroundColor->setObjectName("Radio_BkGroundColor");
  Radio_BkGroundColor->setFlat(true);
  bl->addWidget(Radio_BkGroundColor);
  bl->addWidget(new QLabel("Individual color", back));
  ColorEdit_BkGround = new TColourEdit(back);
  ColorEdit_BkGround->setObjectName("ColorEdit_BkGround");
  ColorEdit_BkGround->SetDefaultEntry("As graph", clAnnotAsGraph);
  bl->addWidget(ColorEdit_BkGround);
  bl->addStretch(1);
  Radio_BkGroundColor->OnClick = Changed;
  ColorEdit_BkGround->OnChange = [Changed](TColor) { Changed(); };
  return back;
}

QGroupBox* TAnnotLookControls::BuildAnnotFrameGroup(QWidget* Parent, const std::function<void()>& Changed,
                                                    const std::function<void()>& ShapeChanged) {
  auto* frame = new QGroupBox("Frame", Parent);
  auto* frl = new QGridLayout(frame);
  Radio_FrameColor =
      new TChoiceGroup(QString(), {"Same color as graph frame", "Individual color", "Transparent"}, frame);
  Radio_FrameColor->setObjectName("Radio_FrameColor");
  Radio_FrameColor->setFlat(true);
  frl->addWidget(Radio_FrameColor, 0, 0, 1, 2);
  frl->addWidget(new QLabel("Frame color", frame), 1, 0);
  ColorEdit_Frame = new TColourEdit(frame);
  ColorEdit_Frame->setObjectName("ColorEdit_Frame");
  frl->addWidget(ColorEdit_Frame, 1, 1);
  frl->addWidget(new QLabel("Line width", frame), 2, 0);
  Spinner_LineWidth = new QSpinBox(frame);
  Spinner_LineWidth->setObjectName("Spinner_LineWidth");
  Spinner_LineWidth->setRange(0, 20);
  Spinner_LineWidth->setValue(1);
  frl->addWidget(Spinner_LineWidth, 2, 1);
  Radio_FrameStyle = new TChoiceGroup("Shape", {"Rectangle", "Rounded", "Elliptic", "Circular"}, frame);
  Radio_FrameStyle->setObjectName("Radio_FrameStyle");
  frl->addWidget(Radio_FrameStyle, 0, 2, 3, 1);
  Radio_FrameColor->OnClick = Changed;
  Radio_FrameStyle->OnClick = ShapeChanged;
  ColorEdit_Frame->OnChange = [Changed](TColor) { Changed(); };
  // Unlike the other signals used here, valueChanged is also emitted for setValue, so filling the
  // spinner with a different width runs Changed. Connecting after setRange and setValue keeps the
  // construction itself silent.
  QObject::connect(Spinner_LineWidth, qOverload<int>(&QSpinBox::valueChanged), frame, [Changed] { Changed(); });
  return frame;
}

void TAnnotLookControls::SelectAnnotFont(const std::string& Name) {
  // MatchFixedString ignores case, so "arial" finds "Arial". A name without a match is appended
  // and then selected; an empty name without a match gives index -1, which leaves nothing
  // selected.
  int i = Combo_Font->findText(QString::fromStdString(Name), Qt::MatchFixedString);
  if (i < 0 && !Name.empty()) {
    Combo_Font->addItem(QString::fromStdString(Name));
    i = Combo_Font->count() - 1;
  }
  Combo_Font->setCurrentIndex(i);
}

void TAnnotLookControls::SelectFontScale(int32_t Percent) {
  const int32_t i = AnnotFontScaleIndex(Percent);
  Combo_FontMag->setCurrentIndex(i);
  // With the text empty as well, FontScaleInCombo returns -1 instead of a scale left over from
  // before.
  if (i < 0) Combo_FontMag->setEditText(QString());
}

// Reads the text rather than the selected entry so that typed values count. " 120 " gives 120,
// while "0", "-5", "12.5" and an empty text give -1.
int32_t TAnnotLookControls::FontScaleInCombo() const {
  bool ok = false;
  const int v = Combo_FontMag->currentText().trimmed().toInt(&ok);
  return ok && v > 0 ? v : -1;
}

void TAnnotLookControls::FillAnnotLook(const TAnnotParamClass& P, const std::string& FontName) {
  SelectFontScale(P.FontScale);
  // Leaves the three-state mode first, so that the box shows a plain yes or no for this one set of
  // parameters.
  Check_IndivFont->setTristate(false);
  Check_IndivFont->setChecked(P.UseOwnFont);
  SelectAnnotFont(P.FontName.empty() ? FontName : P.FontName);
  Radio_VAlign->SetItemIndex(validIndex(P.VAlign, 3, av_Center));
  Radio_HAlign->SetItemIndex(validIndex(P.HAlign, 3, ah_Center));
  Radio_BkGroundColor->SetItemIndex(validIndex(P.BackMode, 3, abm_Graph));
  // clNone is no colour that could be shown, so the picker starts at white, and the frame's at
  // black. The mode buttons still tell whether the colour is used.
  ColorEdit_BkGround->SetColour(P.BackColor == clNone ? clWhite : P.BackColor);
  Radio_FrameColor->SetItemIndex(validIndex(P.FrameMode, 3, afm_Graph));
  ColorEdit_Frame->SetColour(P.FrameColor == clNone ? clBlack : P.FrameColor);
  // A real width brings the minimum back to 0 in case it had been lowered. A negative width leaves
  // the minimum alone, and setValue then clamps to it: with the range 0 to 20, -1 shows as 0 and
  // 25 as 20.
  if (P.FrameWidth >= 0) Spinner_LineWidth->setMinimum(0);
  Spinner_LineWidth->setValue(P.FrameWidth);
  Radio_FrameStyle->SetItemIndex(validIndex(P.Shape, 4, ash_Rectangle));
}

void TAnnotLookControls::UpdateAnnotEnabling() {
  // A partially checked box counts as an individual font here, so the font list stays usable in
  // that state.
  Combo_Font->setEnabled(Check_IndivFont->checkState() != Qt::Unchecked);
  // Width and shape are locked for a transparent frame alone. With an extra fourth entry selected
  // (index 3) or nothing selected (-1) they stay enabled, whereas the colour pickers below need
  // exactly the individual mode.
  const bool frame = Radio_FrameColor->ItemIndex() != afm_None;
  Spinner_LineWidth->setEnabled(frame);
  Radio_FrameStyle->setEnabled(frame);
  ColorEdit_Frame->setEnabled(Radio_FrameColor->ItemIndex() == afm_Own);
  ColorEdit_BkGround->setEnabled(Radio_BkGroundColor->ItemIndex() == abm_Own);
}

}  // namespace kelo
