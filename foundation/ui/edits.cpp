/*
 * Implements line edits that keep their value as text, turn it into a number on request and report
 * what is wrong with it, plus a tab control that hands drops to a callback. Typed and program-made
 * text changes both arrive through Qt's textChanged signal in Change, which marks the field
 * modified and ends its disregarded state. The numeric edit writes through SetValue, which formats
 * by units and decimals, and reads through TryGetValue or TryGetInteger, which parse, check the
 * limits and record the outcome with SetError. Spinning by button, key or wheel is built on that
 * same pair: a quiet read, one step, a write. The units, limits and decimals in FFormat steer all
 * of this, so they have to be in place before a value is written.
 */
#include "foundation/ui/edits.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QEnterEvent>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

constexpr size_t kMaxEditText = 40;

// Entry i holds 10^(i-16), so Pow10(-3) reads index 13. Literals are used because TruncatedDecade
// compares values with them for exact equality.
constexpr std::array<double, 33> kPow10 = {
    1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6,
    1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,  1e3,  1e4,  1e5,
    1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13, 1e14, 1e15, 1e16};

double Pow10(int e) {
  if (e >= -16 && e <= 16) return kPow10[static_cast<size_t>(e + 16)];
  return std::pow(10.0, e);
}

// log10(a) truncated toward zero, exact at powers of ten (a > 0, finite).
int TruncatedDecade(double a) {
  // log10 can land just beside a whole number near a power of ten, so the floor may be off by one;
  // the two comparisons below settle it against the table.
  int d = static_cast<int>(std::floor(std::log10(a)));
  if (Pow10(d + 1) <= a) ++d;
  else if (Pow10(d) > a) --d;
  // Below 1, truncation toward zero gives one more than the floor: 0.05 has floor -2 and yields
  // -1, 0.5 has floor -1 and yields 0.
  if (a < 1.0 && Pow10(d) != a) return d + 1;
  return d;
}

// C++ division truncates toward zero, so negative values are pushed down first: -1 gives -(3/3) =
// -1 and -4 gives -(6/3) = -2.
int FloorDiv3(int t) { return t >= 0 ? t / 3 : -((-t + 2) / 3); }

// Fixed-point text with '.', trailing zeros (and a bare point) removed when Decimals > 1.
std::string MantissaText(double v, int32_t decimals) {
  // Negative Decimals count as 0 here; their other meanings are handled by the callers.
  const int32_t d = std::clamp(decimals, 0, 30);
  // Large enough for the longest double in fixed form: 309 integer digits, 30 decimals, a sign and
  // a point.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return "xxx";
  std::string s(buf, r.ptr);
  // A small negative that rounds to nothing loses its sign: -0.0004 with 3 decimals is "-0.000",
  // then "0.000", and the trimming below leaves "0".
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  // With one decimal the zero stays, so 2 reads "2.0"; with three, "1.500" becomes "1.5" and
  // "2.000" becomes "2". With none, the zeros of "100" belong to the number and must not be cut.
  if (d > 1 && s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s.empty()) s = "0";
  return s;
}

const char* PrefixOf(int e) {
  switch (e) {
    case -12: return "p";
    case -9: return "n";
    case -6: return "u";
    case -3: return "m";
    case 0: return "";
    case 3: return "k";
    case 6: return "M";
    case 9: return "G";
    case 12: return "T";
    default: return nullptr;
  }
}

// Uses the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
double RoundEven(double x) { return std::nearbyint(x); }

std::string Trimmed(const QString& s) { return s.trimmed().toStdString(); }

const char* const SciFormatText = "SCI  (1.6e-6, 1.6e-3, 1.6, 1.6e3, 1.6e6,..)";
const char* const EngFormatText = "ENG  (1.6u, 1.6m, 1.6, 1.6k, 1.6M,..)";

// Appends Text split at its line breaks.
void AddLines(std::vector<std::string>& lines, const std::string& text) {
  // An empty text still yields one empty line, and a "\r" before the break is dropped, so "a\r\nb"
  // gives "a" and "b".
  size_t start = 0;
  while (true) {
    size_t p = text.find('\n', start);
    std::string line = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (p == std::string::npos) break;
    start = p + 1;
  }
}

// Error 5 below the lower limit, 6 above the upper one; V is taken only within them.
template <class T>
bool acceptWithinLimits(TYDNEdit& Edit, const TNumEditFormat& F, T V, T& Value, bool Quiet) {
  const int32_t Code = V < F.MinLimit ? 5 : V > F.MaxLimit ? 6 : 0;
  // Called for code 0 as well, because that wipes the code and text left by an earlier failed
  // read.
  Edit.SetError(Code, "", Quiet);
  if (Code == 0) Value = V;
  return Code == 0;
}

// A blank text reads as 0 where the format allows it, else it is error 3.
template <class T>
bool acceptBlank(TYDNEdit& Edit, const TNumEditFormat& F, T& Value, bool Quiet) {
  if (!F.BlankAsZero) {
    Edit.SetError(3, "", Quiet);
    return false;
  }
  // A blank is accepted without looking at the limits, so 0 can come back even where the limits
  // exclude it.
  Edit.SetError(0, "", Quiet);
  Value = 0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- free routines

std::string EditErrorText(int32_t Code) {
  // Codes 5 and 6 share a text but must stay distinct: the spin methods read the code to know
  // which limit to start from.
  switch (Code) {
    case 3: return "Entry is missing ";
    case 4: return "Formatting error ";
    case 5:
    case 6: return "Entered values are out of range ";
    case 7: return "Range problem ";
    case 8: return "Info";
    default: return "";
  }
}

std::string FormatNumEditText(int32_t Decimals, int32_t Units, double Value) {
  const double a = std::fabs(Value);
  // NaN has to be caught first, since it fails each magnitude comparison below and would reach the
  // decade computation. Infinity is caught by the upper bound and shows "xxx".
  if (std::isnan(Value)) return "NaN";
  if (a < 1e-15) return "0";
  if (a > 1e15) return "xxx";
  // Tells whether the general form at the end uses a prefix letter or an exponent. The cases below
  // either return a finished text in a sub-unit or switch this off.
  bool eng = Units == ut_Eng || (Units >= ut_Distance && Units <= ut_MechMass);
  auto finish = [](std::string s) {
    if (s.size() > kMaxEditText) s.resize(kMaxEditText);
    return s;
  };
  switch (Units) {
    case ut_SCI:
      // The bounds lie slightly outside 0.001 and 1000, so that values a rounding error away from
      // them still get plain digits. 12.5 shows "12.5", while 1500 falls through to "1.5e3".
      // Negative Decimals select the exponent form throughout.
      if (Decimals == 0 || (Decimals > 0 && a >= 0.0009999999 && a < 1000.001))
        return finish(MantissaText(Value, Decimals));
      eng = false;
      break;
    case ut_Distance:
      // 0.25 shows "25cm". Smaller lengths go on to the prefix form, where 0.005 becomes "5mm";
      // from 1 upward the number stands without a unit.
      if (a >= 0.009999999 && a < 1) return finish(MantissaText(Value * 100, Decimals) + "cm");
      if (a >= 1) eng = false;
      break;
    case ut_Area:
      // 0.5 shows "5000cm2" and 0.00005 shows "50mm2". Areas outside this window are written
      // without a unit, in exponent form where the exponent is not zero.
      if (a >= 9.999999e-08 && a < 1) {
        if (a < 9.999999e-05) return finish(MantissaText(Value * 1e6, Decimals) + "mm2");
        return finish(MantissaText(Value * 1e4, Decimals) + "cm2");
      }
      eng = false;
      break;
    case ut_Volume:
      // The tests run from large to small, so their order matters: 0.002 shows "2L", 0.000005
      // shows "5cm3", and what is left is shown in mm3.
      if (a >= 9.999999e-11 && a < 1) {
        if (a >= 0.0009999999) return finish(MantissaText(Value * 1000, Decimals) + "L");
        if (a >= 9.999999e-07) return finish(MantissaText(Value * 1e6, Decimals) + "cm3");
        return finish(MantissaText(Value * 1e9, Decimals) + "mm3");
      }
      eng = false;
      break;
    case ut_MechMass:
      // Here the tests run from small to large: 0.0005 shows "500mg" and 0.25 shows "250g".
      if (a >= 9.999999e-10 && a < 1) {
        if (a < 1e-06) return finish(MantissaText(Value * 1e9, Decimals) + "ug");
        if (a < 0.001) return finish(MantissaText(Value * 1e6, Decimals) + "mg");
        return finish(MantissaText(Value * 1000, Decimals) + "g");
      }
      eng = false;
      break;
    default:
      break;
  }
  // Rounds the decade down to a multiple of three, the grid of the prefixes: 1500 has decade 3 and
  // mantissa 1.5, 0.05 has decade -1, exponent -3 and mantissa 50.
  const int e = 3 * FloorDiv3(TruncatedDecade(a));
  std::string s = MantissaText(Value / Pow10(e), Decimals);
  if (!eng) {
    if (e != 0) s += "e" + std::to_string(e);
  } else {
    // Null for exponents beyond the prefix table, such as -15, which are then written as "e-15".
    const char* prefix = PrefixOf(e);
    if (prefix != nullptr) s += prefix;
    else s += "e" + std::to_string(e);
    // Follows the prefix, so the milli "m" and the metre "m" together make "mm".
    if (Units == ut_Distance) s += "m";
  }
  return finish(s);
}

double GetRangeResolution(const TRange& Range) {
  // For -20 to 350 the larger magnitude is 350, its decade above is 1000 and the step is 1.
  const double x = std::max(std::fabs(Range.Min), std::fabs(Range.Max));
  if (x <= 1e-100) return 1.0;
  return std::pow(10.0, CeilEps(std::log10(x))) * 0.001;
}

double GetRangeLogSpinMin(const TRange& Range) {
  // 10 to 1000 gives 0.01. When one end is zero the larger end decides, so 0 to 50 gives 5e-8, and
  // a range at zero gives 1e-9. The result is therefore positive, as the logarithm in SpinReal
  // requires.
  double v = 0.001 * std::min(std::fabs(Range.Min), std::fabs(Range.Max));
  if (v < 1e-100) {
    v = 1e-9 * std::max(std::fabs(Range.Min), std::fabs(Range.Max));
    if (v < 1e-100) v = 1e-9;
  }
  return v;
}

double GetRangeLogSpinMinPlusOne(const TRange& Range) { return GetRangeLogSpinMin(Range) + 1.0; }

TColor GetDisregardedColor() { return 0xD7FCFD; }

// ---------------------------------------------------------------- TYDCustomEdit

TYDCustomEdit::TYDCustomEdit(QWidget* Parent) : QLineEdit(Parent) {
  resize(120, 24);
  connect(this, &QLineEdit::textChanged, this, [this](const QString&) { Change(); });
  // During construction the virtual call reaches the base version, which is why the numeric edit
  // calls UpdateDisplay again in its own constructor.
  UpdateDisplay();
}

void TYDCustomEdit::SetAA_HeaderLabel(QLabel* Label) { FHeaderLabel = Label; }

void TYDCustomEdit::SetAA_CaptionLabel(QLabel* Label) {
  FCaptionLabel = Label;
  if (Label != nullptr) Label->setBuddy(this);
}

void TYDCustomEdit::SetDisregarded(bool Value) {
  // Change calls this on each text change, so the early exit spares a palette update per
  // keystroke.
  if (Value == FDisregarded) return;
  FDisregarded = Value;
  // Stays set from then on, so that F4 can bring the state back after typing has ended it.
  if (Value) FCanDisregard = true;
  QPalette p = palette();
  if (Value) p.setColor(QPalette::Base, ToQColor(GetDisregardedColor()));
  else p.setColor(QPalette::Base, QApplication::palette(this).color(QPalette::Base));
  setPalette(p);
}

bool TYDCustomEdit::IsBlankOrDisregarded() const {
  if (text().trimmed().isEmpty()) return true;
  return FDisregarded;
}

std::string TYDCustomEdit::GetHeaderText() const { return FHeaderLabel ? FHeaderLabel->text().toStdString() : ""; }
std::string TYDCustomEdit::GetCaptionText() const { return FCaptionLabel ? FCaptionLabel->text().toStdString() : ""; }

std::string TYDCustomEdit::GetTitleText() const {
  const std::string h = GetHeaderText();
  const std::string c = GetCaptionText();
  if (!h.empty() && !c.empty()) return h + " - " + c;
  return h.empty() ? c : h;
}

void TYDCustomEdit::UpdateDisplay() { setTextMargins(2, 0, 2, 0); }

std::vector<std::string> TYDCustomEdit::PropertiesLines(const std::string& Text) const {
  // The first non-empty source wins: the caller's text, then the last error, then the hint about
  // the disregarded state.
  std::string msg = Text;
  if (msg.empty()) msg = FErrorText;
  if (msg.empty() && FCanDisregard)
    msg = "This field is disregarded because of ambiguous data. Enter a value or press F4 to toggle state";
  std::vector<std::string> lines;
  const std::string title = GetTitleText();
  if (!title.empty()) {
    lines.push_back(title);
    lines.push_back("------------------");
    lines.push_back(" ");
  }
  if (!msg.empty()) {
    AddLines(lines, msg);
    lines.push_back(" ");
    lines.push_back(" ");
  }
  std::string hint = toolTip().toStdString();
  // A tool tip of the form "short|long" contributes only the part after the bar; without a bar it
  // is used whole.
  if (const size_t bar = hint.find('|'); bar != std::string::npos) hint = hint.substr(bar + 1);
  if (!hint.empty()) {
    lines.push_back("Parameter: " + hint);
    lines.push_back(" ");
  }
  return lines;
}

void TYDCustomEdit::ShowProperties(const std::string& Text, int32_t X, int32_t Y) {
  {
    TForm_EditProp form(this);
    form.SetLines(PropertiesLines(Text));
    // One coordinate of -1 is enough to place the dialog beside the edit.
    if (X == -1 || Y == -1) PlaceFormNextToControl(this, &form, 4);
    else PlaceFormAtPoint(TPoint{X, Y}, &form, true);
    RunModal(form);
  }
  // Must come after the dialog, because PropertiesLines reads the text. Clearing it keeps a later
  // F3 from showing an old error; the error code is kept.
  FErrorText.clear();
}

bool TYDCustomEdit::SetError(int32_t Code, const std::string& Extra, bool Quiet) {
  if (FDisregarded) return false;
  FErrorCode = Code;
  FErrorText = EditErrorText(Code);
  // Code 0 ends here with both fields reset; panel, focus and dialog are for real errors.
  if (Code == 0) return true;
  if (!Extra.empty()) FErrorText += " --> " + Extra;
  const bool canFocus = isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
  // With a panel the message is written there even when Quiet, and no dialog opens; Quiet then
  // only leaves the focus where it is.
  if (QWidget* panel = FErrMsgPanel) {
    const QString t = QString::fromStdString(FErrorText);
    if (auto* label = qobject_cast<QLabel*>(panel)) label->setText(t);
    else if (auto* edit = qobject_cast<QLineEdit*>(panel)) edit->setText(t);
    else panel->setWindowTitle(t);
    if (!Quiet && canFocus) setFocus(Qt::OtherFocusReason);
  } else if (!Quiet && isVisible()) {
    if (canFocus) setFocus(Qt::OtherFocusReason);
    // Modal, so the caller waits until the user closes it, and FErrorText is empty afterwards.
    // Callers that need the reason later have to use the error code.
    ShowProperties("", -1, -1);
  }
  return true;
}

void TYDCustomEdit::Change() {
  // The handler runs first, so it still sees the modified and disregarded states from before this
  // change.
  if (OnChange) OnChange(this);
  FModified = true;
  SetDisregarded(false);
}

void TYDCustomEdit::keyPressEvent(QKeyEvent* E) {
  switch (E->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a handler the key goes on to QLineEdit, with its usual Return handling.
      if (AA_OnReturnPressed) {
        AA_OnReturnPressed(this);
        E->accept();
        return;
      }
      break;
    case Qt::Key_F3:
      // Posted, so that the key's own processing is over when the dialog opens.
      QTimer::singleShot(0, this, [this] { ShowProperties("", -1, -1); });
      E->accept();
      return;
    case Qt::Key_F4:
      // Does nothing for a field that has never been disregarded, though the key is consumed
      // either way.
      if (FCanDisregard) SetDisregarded(!FDisregarded);
      E->accept();
      return;
    default:
      break;
  }
  QLineEdit::keyPressEvent(E);
}

void TYDCustomEdit::focusInEvent(QFocusEvent* E) {
  QLineEdit::focusInEvent(E);
  UpdateDisplay();
  // A mouse click places the cursor itself, and selecting everything would undo that; Tab and
  // other ways in select the whole text.
  if (AutoSelect && E->reason() != Qt::MouseFocusReason) selectAll();
}

void TYDCustomEdit::focusOutEvent(QFocusEvent* E) {
  QLineEdit::focusOutEvent(E);
  UpdateDisplay();
}

void TYDCustomEdit::changeEvent(QEvent* E) {
  QLineEdit::changeEvent(E);
  // Qt also sends this event when a parent is enabled or disabled, so the labels follow in that
  // case too.
  if (E->type() == QEvent::EnabledChange) FollowEnabled(isEnabled());
}

void TYDCustomEdit::setVisible(bool Visible) {
  // Qt calls this for an explicit show or hide of the edit, not when a parent window is shown or
  // hidden.
  QLineEdit::setVisible(Visible);
  FollowVisible(Visible);
}

void TYDCustomEdit::FollowEnabled(bool Enabled) {
  // The QPointers turn null when a label is destroyed, hence the check on each.
  for (QLabel* l : {FCaptionLabel.data(), FHeaderLabel.data()})
    if (l != nullptr) l->setEnabled(Enabled);
}

void TYDCustomEdit::FollowVisible(bool Visible) {
  for (QLabel* l : {FCaptionLabel.data(), FHeaderLabel.data()})
    if (l != nullptr) l->setVisible(Visible);
}

// ---------------------------------------------------------------- spin buttons

class TYDSpinButtons : public QWidget {
 public:
  // The panel and its buttons are children of the edit and die with it, so the raw Edit pointer in
  // the click handlers stays valid. Nothing here takes focus, which keeps a click from pulling it
  // out of the edit, and auto-repeat goes on spinning while a button is held.
  explicit TYDSpinButtons(TYDNEdit* Edit) : QWidget(Edit) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    FUp = new QToolButton(this);
    FDown = new QToolButton(this);
    for (QToolButton* b : {FUp, FDown}) {
      b->setFocusPolicy(Qt::NoFocus);
      b->setAutoRepeat(true);
      b->setAutoRaise(true);
    }
    connect(FUp, &QToolButton::clicked, Edit, [Edit] { Edit->SpinUp(); });
    connect(FDown, &QToolButton::clicked, Edit, [Edit] { Edit->SpinDown(); });
    // Lays out both buttons, so it must follow their creation.
    Apply(TSpinOrientation::orHorizontal, TSpinDirection::sdUpDown);
  }
  // Changes arrows and geometry only: FUp still raises the value when it shows a right arrow.
  void Apply(TSpinOrientation o, TSpinDirection d) {
    FOrientation = o;
    const bool ud = d == TSpinDirection::sdUpDown;
    FUp->setArrowType(ud ? Qt::UpArrow : Qt::RightArrow);
    FDown->setArrowType(ud ? Qt::DownArrow : Qt::LeftArrow);
    Layout();
  }
  QToolButton* Up() const { return FUp; }
  QToolButton* Down() const { return FDown; }

 protected:
  void resizeEvent(QResizeEvent*) override { Layout(); }

 private:
  void Layout() {
    const int w = width(), h = height();
    if (FOrientation == TSpinOrientation::orHorizontal) {
      FDown->setGeometry(0, 0, w / 2, h);  // down/left on the left
      // Takes the rest rather than another half, so an odd width leaves no gap: 35 splits into 17
      // and 18.
      FUp->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
      FUp->setGeometry(0, 0, w, h / 2);
      FDown->setGeometry(0, h / 2, w, h - h / 2);
    }
  }
  QToolButton* FUp;
  QToolButton* FDown;
  TSpinOrientation FOrientation = TSpinOrientation::orHorizontal;
};

// ---------------------------------------------------------------- TYDNEdit

TYDNEdit::TYDNEdit(QWidget* Parent) : TYDCustomEdit(Parent) {
  FSpin = new TYDSpinButtons(this);
  FSpin->resize(2 * FButtonWidth, 17);
  ArrangeButtons();
  UpdateDisplay();
}

QWidget* TYDNEdit::SpinControl() const { return FSpin; }

void TYDNEdit::SetAA_Units(int32_t Units) {
  // The text in the edit is not converted or rewritten; only the unit label is refreshed.
  FFormat.Units = Units;
  UpdateUnitLabel();
}

// The sign comes from the spin direction, and a negative step would swap up and down.
void TYDNEdit::SetAA_SpinLinStep(double V) { FFormat.SpinLinStep = std::fabs(V); }

void TYDNEdit::SetAA_UnitLabel(QLabel* Label) {
  FUnitLabel = Label;
  UpdateUnitLabel();
}

void TYDNEdit::UpdateUnitLabel() {
  if (FUnitLabel) FUnitLabel->setText(QString::fromStdString(UnitSymbolText(FFormat.Units, false, 1)));
}

void TYDNEdit::SetAA_Show_Buttons(bool Show) {
  // Also the switch for spinning by arrow keys, page keys and wheel, which test this flag.
  FShowButtons = Show;
  FSpin->setVisible(Show);
  if (Show) ArrangeButtons();
  UpdateDisplay();
  update();
}

void TYDNEdit::SetAA_ButtonWidth(int32_t Width) {
  FButtonWidth = std::max(0, Width);
  if (FShowButtons) {
    ArrangeButtons();
    UpdateDisplay();
    update();
  }
}

void TYDNEdit::SetAA_Orientation(TSpinOrientation O) {
  FOrientation = O;
  FSpin->Apply(FOrientation, FDirection);
  ArrangeButtons();
  UpdateDisplay();
  update();
}

void TYDNEdit::SetAA_Direction(TSpinDirection D) {
  FDirection = D;
  FSpin->Apply(FOrientation, FDirection);
}

void TYDNEdit::ArrangeButtons() {
  // Side by side the buttons need twice the width, 34 by default; stacked they need 17. In an edit
  // 120 wide the pair starts at 120 - 34 - 1 = 85, leaving a one-pixel edge.
  const int w = FOrientation == TSpinOrientation::orVertical ? FButtonWidth : 2 * FButtonWidth;
  const int H = height(), W = width();
  const int h = std::max(0, H - 2);
  if (layoutDirection() == Qt::RightToLeft) FSpin->setGeometry(1, 1, w, h);
  else FSpin->setGeometry(std::max(0, W - w - 1), 1, w, h);
}

void TYDNEdit::UpdateSpinLook(bool Hot) {
  if (FSpin == nullptr) return;
  QPalette p = FSpin->palette();
  p.setColor(QPalette::Button, Hot ? ToQColor(FlatButtonColor) : palette().color(QPalette::Base));
  FSpin->setPalette(p);
  for (QToolButton* b : {FSpin->Up(), FSpin->Down()}) b->setAutoRaise(!Hot);
}

void TYDNEdit::enterEvent(QEnterEvent* E) {
  TYDCustomEdit::enterEvent(E);
  UpdateSpinLook(true);
}

void TYDNEdit::leaveEvent(QEvent* E) {
  TYDCustomEdit::leaveEvent(E);
  // While the edit has the focus the buttons keep their hot look after the mouse leaves.
  UpdateSpinLook(hasFocus());
}

void TYDNEdit::UpdateDisplay() {
  UpdateSpinLook(hasFocus() || underMouse());
  if (FSpin == nullptr || !FShowButtons) {
    setTextMargins(2, 0, 2, 0);
    return;
  }
  // Has to match the width in ArrangeButtons, plus 2 pixels, or the text would run under the
  // buttons. Default: 36.
  const int side = (FOrientation == TSpinOrientation::orVertical ? FButtonWidth : 2 * FButtonWidth) + 2;
  if (layoutDirection() == Qt::RightToLeft) setTextMargins(side, 0, 2, 0);
  else setTextMargins(2, 0, side, 0);
}

void TYDNEdit::resizeEvent(QResizeEvent* E) {
  TYDCustomEdit::resizeEvent(E);
  if (FShowButtons) ArrangeButtons();
  UpdateDisplay();
}

void TYDNEdit::FollowEnabled(bool Enabled) {
  TYDCustomEdit::FollowEnabled(Enabled);
  if (FUnitLabel) FUnitLabel->setEnabled(Enabled);
  if (FSpin != nullptr) FSpin->setEnabled(Enabled);
}

void TYDNEdit::FollowVisible(bool Visible) {
  // The spin control is a child widget and disappears with the edit, so only the separate unit
  // label needs handling.
  TYDCustomEdit::FollowVisible(Visible);
  if (FUnitLabel) FUnitLabel->setVisible(Visible);
}

bool TYDNEdit::SetValue(double Value) {
  FErrorText.clear();
  if (Disregarded()) return true;
  bool result = true;
  // A zero shown as blank counts as a success without a limit check, the counterpart of
  // acceptBlank when reading.
  if (FFormat.BlankAsZero && Value == 0) {
    setText(QString());
  } else {
    // Tested on Value as given, before rounding or formatting. An outside value is still written,
    // and only the result tells; NaN gives False.
    result = FFormat.MinLimit <= Value && Value <= FFormat.MaxLimit;
    if (FIsInteger) {
      // NaN becomes 0 and the clamp keeps the number within 32 bits, so the cast is defined and
      // TryGetInteger can read the text back.
      const double v = std::isnan(Value) ? 0.0 : std::clamp(Value, -2147483647.0, 2147483647.0);
      setText(QString::number(static_cast<int64_t>(RoundEven(v))));
    } else {
      setText(QString::fromStdString(FormatNumEditText(FFormat.Decimals, FFormat.Units, Value)));
    }
  }
  // Must follow setText, whose change signal runs Change and sets the flag.
  SetModified(false);
  return result;
}

bool TYDNEdit::SetEditText(const std::string& Text) {
  if (!Disregarded()) {
    setText(QString::fromStdString(Text));
    SetModified(false);
  }
  return Disregarded();
}

bool TYDNEdit::TryGetValue(double& Value, bool Quiet) {
  // Stands outside the try block so that asking the wrong kind of edit reaches the caller as an
  // exception instead of a plain False.
  if (FIsInteger) throw EYDSystem(1317);
  // Succeeds without touching Value, so callers should initialise it first.
  if (Disregarded()) return true;
  try {
    FErrorCode = 0;
    double v = 0;
    // Code 3 means a blank text, and other non-zero codes are reported as formatting error 4. An
    // exception further down ends in False.
    const int32_t code = ParseValueWithUnit(text().toStdString(), FFormat.Units, false, v);
    if (code == 0) return acceptWithinLimits(*this, FFormat, v, Value, Quiet);
    if (code == 3) return acceptBlank(*this, FFormat, Value, Quiet);
    SetError(4, "", Quiet);
    return false;
  } catch (...) {
    return false;
  }
}

bool TYDNEdit::TryGetInteger(int32_t& Value, bool Quiet) {
  if (!FIsInteger) throw EYDSystem(1330);
  if (Disregarded()) return true;
  try {
    FErrorCode = 0;
    if (IsBlankOrDisregarded()) return acceptBlank(*this, FFormat, Value, Quiet);
    std::string s = Trimmed(text());
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars does not take a leading plus, so it is skipped here.
    if (first != last && *first == '+') ++first;
    int32_t v = 0;
    const auto r = std::from_chars(first, last, v);
    // The whole text must be used up, so "12a" fails, as does a lone "+". The last test refuses
    // "+-5", which would pass as -5 once the plus is skipped. A number beyond 32 bits is error 4
    // too, not a limit error.
    if (first == last || r.ec != std::errc() || r.ptr != last || (s[0] == '+' && s.size() > 1 && s[1] == '-')) {
      SetError(4, "", Quiet);
      return false;
    }
    return acceptWithinLimits(*this, FFormat, v, Value, Quiet);
  } catch (...) {
    return false;
  }
}

bool TYDNEdit::IsValid(bool Quiet) {
  if (Disregarded()) return true;
  // Picks the read that fits the kind of edit, so neither read raises its wrong-kind exception
  // here.
  if (FIsInteger) {
    int32_t v = 0;
    return TryGetInteger(v, Quiet);
  }
  double v = 0;
  return TryGetValue(v, Quiet);
}

double TYDNEdit::GetValueOrZero() {
  // The initial 0 is also the answer for a disregarded edit, where the read succeeds and leaves v
  // alone.
  double v = 0;
  return TryGetValue(v, true) ? v : 0.0;
}

int32_t TYDNEdit::GetIntegerOrZero() {
  int32_t v = 0;
  return TryGetInteger(v, true) ? v : 0;
}

void TYDNEdit::Setup(int32_t Decimals, int32_t Units, double Value, double MinLimit, double MaxLimit) {
  FFormat.MinLimit = MinLimit;
  FFormat.MaxLimit = MaxLimit;
  FFormat.Decimals = Decimals;
  SetAA_Units(Units);
  // Comes last because the write formats with the decimals and units and checks the limits set
  // above.
  SetValue(Value);
}

void TYDNEdit::SetLimits(double AMin, double AMax) {
  FFormat.MinLimit = AMin;
  FFormat.MaxLimit = AMax;
}

void TYDNEdit::SetLimitsFromRange(const TRange& Range) { SetLimits(Range.Min, Range.Max); }

void TYDNEdit::AssignFormat(const TNumEditFormat& Format) {
  FFormat = Format;
  // The struct copy bypasses the setter that strips the sign, so it is repeated here.
  FFormat.SpinLinStep = std::fabs(FFormat.SpinLinStep);
  SetAA_Units(FFormat.Units);
}

void TYDNEdit::AssignFormatFrom(const TYDNEdit& Edit) { AssignFormat(Edit.FFormat); }

bool TYDNEdit::ValidateRange(TRange& Range, bool Quiet) {
  FErrorCode = 0;
  // The caller's Range is put in order in place. After the swap only equal ends, such as 5 and 5,
  // can fail the next test.
  if (Range.Max < Range.Min) std::swap(Range.Min, Range.Max);
  if (Range.Max <= Range.Min) {
    SetError(7, "Range is zero", Quiet);
    return false;
  }
  return true;
}

bool TYDNEdit::ValidateAxisRange(TRange& Range, int32_t& AxisType, bool Quiet) {
  // From here on Range.Min lies below Range.Max, and a failure has already been reported.
  if (!ValidateRange(Range, Quiet)) return false;
  AdaptLogScaleToRange(Range, AxisType);
  if (!IsRangeValidForScale(Range, AxisType)) {
    SetError(7, "On log-scale numbers should not include zero ", Quiet);
    return false;
  }
  return true;
}

void TYDNEdit::SetupLengthLimits(int32_t LayoutUnit) {
  // MinLimit is left as it was, here and in CopyLengthLimits.
  FFormat.MaxLimit = ConvertLayoutUnits(lu_Millimeter, LayoutUnit, 1000.0);
  FFormat.SpinLinStep = LayoutUnit == lu_Inch ? 0.1 : 1.0;
}

void TYDNEdit::CopyLengthLimits(const TYDNEdit& Source) {
  FFormat.MaxLimit = Source.FFormat.MaxLimit;
  FFormat.SpinLinStep = Source.FFormat.SpinLinStep;
}

bool TYDNEdit::Spin(int32_t Direction, bool Coarse, bool Fire) {
  return FIsInteger ? SpinInteger(Direction, Coarse, Fire) : SpinReal(Direction, Coarse, Fire);
}

void TYDNEdit::SpinUp() { Spin(+1, IsCtrlDown(), true); }
void TYDNEdit::SpinDown() { Spin(-1, IsCtrlDown(), true); }

void TYDNEdit::FinishSpin(bool Result, double X, bool Fire) {
  if (Fire && Result) {
    // The spin event comes before the general one, whose True tells a spin from the False that
    // Change passes. Both also fire when the value stays put at a limit.
    if (AA_OnSpinValue) AA_OnSpinValue(this, X);
    if (AA_OnChangeEx) AA_OnChangeEx(this, true);
  }
}

bool TYDNEdit::SpinReal(int32_t Direction, bool Coarse, bool Fire) {
  if (Disregarded()) return false;
  try {
    const TNumEditFormat& f = FFormat;
    double x = 0;
    if (text().trimmed().isEmpty()) {
      // A blank starts from the step itself, not from 0: with a step of 1, up gives 2 and down
      // gives 0, as far as the limits allow.
      x = f.Spin == sed_log ? f.SpinLogMin : f.SpinLinStep;
    } else if (!TryGetValue(x, true)) {
      // A value outside the limits starts from the limit it crossed, so 250 with a maximum of 100
      // goes down to 99 at a step of 1. Text that is no number is left alone.
      if (FErrorCode == 5) x = f.MinLimit;
      else if (FErrorCode == 6) x = f.MaxLimit;
      else return false;
    }
    // Zero has no logarithm, so logarithmic spinning starts from SpinLogMin.
    if (f.Spin == sed_log && std::fabs(x) < 1e-100) x = f.SpinLogMin;
    x = std::max(std::min(x, f.MaxLimit), f.MinLimit);
    // The sign is set aside so that the decade and the rounding work on the magnitude.
    const double s = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
    x = std::fabs(x);
    double d;
    // The step follows the decade above the value: at 35 that is 100, giving 0.1, or 1 when
    // coarse.
    if (f.Spin == sed_log) d = (Coarse ? 0.01 : 0.001) * std::pow(10.0, CeilEps(std::log10(x)));
    else d = Coarse ? f.SpinLinStep * 10 : f.SpinLinStep;
    // With a zero or infinite step the division would be meaningless, so the value keeps its place
    // and is only rewritten.
    if (d != 0 && std::isfinite(d)) {
      // Snaps to a multiple of the step before moving: 35.04 at step 0.1 becomes 35, then 35.1.
      // For -35.04 the sign returns first, so up gives -34.9 and still means a larger value.
      const double g = d * std::round(x / d);
      x = Direction > 0 ? s * g + d : s * g - d;
    }
    x = std::max(std::min(x, f.MaxLimit), f.MinLimit);
    // The mark keeps this write from firing the plain change event.
    FSpinMark = true;
    const bool result = SetValue(x);
    FSpinMark = false;
    // The mark is already down, so a handler that changes the text raises the ordinary change
    // event.
    FinishSpin(result, x, Fire);
    return result;
  } catch (...) {
    // Without this reset a failed spin would leave AA_OnChangeEx silent for later typing.
    FSpinMark = false;
    return false;
  }
}

bool TYDNEdit::SpinInteger(int32_t Direction, bool Coarse, bool Fire) {
  if (Disregarded()) return false;
  try {
    const TNumEditFormat& f = FFormat;
    auto rounded = [](double v) { return RoundEven(std::clamp(v, -2147483647.0, 2147483647.0)); };
    double x = 0;
    if (text().trimmed().isEmpty()) {
      x = rounded(f.SpinLinStep);
    } else {
      int32_t i = 0;
      if (TryGetInteger(i, true)) x = i;
      else if (FErrorCode == 5) x = rounded(f.MinLimit);
      else if (FErrorCode == 6) x = rounded(f.MaxLimit);
      else return false;
    }
    const double step = std::min(1.0, rounded(f.SpinLinStep)) * Direction * (Coarse ? 10 : 1);
    // Computed in double, so a step from the largest 32-bit number cannot overflow before the
    // limits cut it back.
    x = std::max(std::min(x + step, rounded(f.MaxLimit)), rounded(f.MinLimit));
    FSpinMark = true;
    const bool result = SetValue(x);
    FSpinMark = false;
    FinishSpin(result, x, Fire);
    return result;
  } catch (...) {
    FSpinMark = false;
    return false;
  }
}

void TYDNEdit::Change() {
  TYDCustomEdit::Change();
  // The mark holds back this event only; the base call above has already run OnChange, even during
  // a spin.
  if (AA_OnChangeEx && !FSpinMark) AA_OnChangeEx(this, false);
}

// Judges single characters, not their order: "1e-e" style nonsense is left to the reads, and
// pasted text does not come through here.
bool TYDNEdit::IsValidChar(char16_t Ch) const {
  if (Ch == 3 || Ch == 22 || Ch == 26) return true;
  if (Ch == 8) return FEditorEnabled;
  if (!FEditorEnabled) return false;
  // Also makes the cast to char below lossless.
  if (Ch > 127) return false;
  const char c = static_cast<char>(Ch);
  if (FIsInteger) return c == '+' || c == '-' || (c >= '0' && c <= '9');
  static const std::string common = "+-.,0123456789EGMTekmnpu";
  if (common.find(c) != std::string::npos) return true;
  // Adds the letters the common set lacks for each kind: "cm" and "in" need only c and i, since m
  // and n are already allowed.
  switch (FFormat.Units) {
    case ut_Distance:
    case ut_Area: return c == 'c' || c == 'i';
    case ut_Volume: return c == 'L' || c == 'c' || c == 'i';
    case ut_MechMass: return c == 'g';
    default: return false;
  }
}

void TYDNEdit::keyPressEvent(QKeyEvent* E) {
  const int key = E->key();
  if (FShowButtons) {
    const bool ctrl = E->modifiers() & Qt::ControlModifier;
    switch (key) {
      case Qt::Key_PageUp: Spin(+1, true, true); E->accept(); return;
      case Qt::Key_PageDown: Spin(-1, true, true); E->accept(); return;
      case Qt::Key_Up: Spin(+1, ctrl, true); E->accept(); return;
      case Qt::Key_Down: Spin(-1, ctrl, true); E->accept(); return;
      default: break;
    }
  }
  // Applies to paste and cut; ordinary characters are judged by IsValidChar.
  const bool blocked = !FEditorEnabled || isReadOnly();
  if (E->matches(QKeySequence::Paste) || E->matches(QKeySequence::Cut)) {
    if (blocked) {
      E->accept();
      return;
    }
    TYDCustomEdit::keyPressEvent(E);
    return;
  }
  if (E->matches(QKeySequence::Copy) || E->matches(QKeySequence::Undo) || E->matches(QKeySequence::SelectAll)) {
    TYDCustomEdit::keyPressEvent(E);
    return;
  }
  // Stays 0 for keys that type nothing, such as arrows and Ctrl combinations, and these pass on
  // unfiltered. Backspace becomes 8, which IsValidChar ties to FEditorEnabled.
  char16_t ch = 0;
  if (key == Qt::Key_Backspace) ch = 8;
  else if (key == Qt::Key_Delete && !FEditorEnabled) ch = 8;  // deletes like backspace
  else if (!E->text().isEmpty() && !(E->modifiers() & Qt::ControlModifier) && E->text().at(0).unicode() >= 32)
    ch = E->text().at(0).unicode();
  if (ch != 0 && !IsValidChar(ch)) {
    // Caps Lock cannot be queried portably: a plain beep.
    QApplication::beep();
    E->accept();
    return;
  }
  TYDCustomEdit::keyPressEvent(E);
}

void TYDNEdit::wheelEvent(QWheelEvent* E) {
  if (!FShowButtons) {
    TYDCustomEdit::wheelEvent(E);
    return;
  }
  // Only the sign counts, so one wheel event is one step however large its delta.
  const int delta = E->angleDelta().y();
  if (delta > 0) Spin(+1, IsCtrlDown(), true);
  else if (delta < 0) Spin(-1, IsCtrlDown(), true);
  // Accepted even for a purely horizontal turn, so a surrounding scroll area does not move as
  // well.
  E->accept();
}

void TYDNEdit::contextMenuEvent(QContextMenuEvent* E) {
  QMenu* menu = createStandardContextMenu();
  if (!FEditorEnabled) {
    for (QAction* a : menu->actions()) {
      const QString t = a->text();
      if (t.contains("Paste") || t.contains("Cut") || t.contains("Delete")) a->setEnabled(false);
    }
  }
  // popup returns at once and the menu belongs to this code, so it has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(E->globalPos());
}

std::vector<std::string> TYDNEdit::PropertiesLines(const std::string& Text) const {
  std::vector<std::string> lines = TYDCustomEdit::PropertiesLines(Text);
  const int32_t u = FFormat.Units;
  const int32_t dec = FFormat.Decimals;
  if (u == ut_SCI) lines.push_back(dec <= 0 ? "Format: Integer" : std::string("Format: ") + SciFormatText);
  else if (u == ut_Eng) lines.push_back(std::string("Format: ") + EngFormatText);
  else lines.push_back("Format: " + UnitTypeName(u) + ", " + UnitTypeSymbol(u));
  lines.push_back(" ");
  if (dec < 0) {
    // The clamp keeps the limits inside the 64-bit range, outside which the cast would be
    // undefined.
    auto r = [](double v) { return std::to_string(static_cast<int64_t>(RoundEven(std::clamp(v, -9e18, 9e18)))); };
    lines.push_back("Range: " + r(FFormat.MinLimit) + " ... " + r(FFormat.MaxLimit));
  } else {
    lines.push_back("Range: " + FormatRangeWithUnitRec(TRange{FFormat.MinLimit, FFormat.MaxLimit},
                                                        TValueFormatRec{dec, u}, false, true));
  }
  lines.push_back(" ");
  std::string advice;
  const std::string both = std::string("\r\n") + SciFormatText + "\r\n" + EngFormatText;
  switch (u) {
    case ut_SCI:
      advice = dec == 0 ? "Enter integer numbers such as 1, 2, 100, etc." : "Enter floating point numbers such as:" + both;
      break;
    case ut_Eng: advice = "Enter floating point numbers such as:" + both; break;
    case ut_Distance:
      advice = std::string("Enter distance with unit or sub-unit such as:\r\n   0.6m, 60cm, 600mm, 6um, or inches "
                           "6in.\r\nDefault unit is metre: ") + SciFormatText;
      break;
    case ut_Area:
      advice = std::string("Enter area with unit or sub-unit such as:\r\n   0.6m2, 60cm2, 600mm2, 6um2, or square "
                           "inches 6in2.\r\nDefault unit is square metre: ") + SciFormatText;
      break;
    case ut_Volume:
      advice = std::string("Enter volume with unit or sub-unit such as:\r\n   0.6m3, 60cm3, 600mm3, 6um3, or cubic "
                           "inches 6in3.\r\nDefault unit is cubic metre: ") + SciFormatText;
      break;
    case ut_MechMass:
      advice = std::string("Enter mass with unit or sub-unit such as:\r\n   0.6kg, 600g, 6mg, 6ug.\r\nDefault "
                           "unit is kilogram: ") + SciFormatText;
      break;
    default: advice = "Enter floating point numbers without the unit such as:" + both; break;
  }
  // The advice texts carry their own line breaks, so they are split here rather than added as one
  // entry.
  AddLines(lines, advice);
  return lines;
}

// ---------------------------------------------------------------- TYDPageControl

TYDPageControl::TYDPageControl(QWidget* Parent) : QTabWidget(Parent) { setAcceptDrops(true); }

// The tab bar's movable flag is the only store of this state; the drag handlers query it each
// time.
bool TYDPageControl::TabDragging() const { return tabBar()->isMovable(); }
void TYDPageControl::SetTabDragging(bool Allow) { tabBar()->setMovable(Allow); }

void TYDPageControl::dragEnterEvent(QDragEnterEvent* E) {
  // Qt delivers a drop only if the drag was accepted beforehand, so the enter and move handlers
  // use the same condition as dropEvent.
  if (!TabDragging() && OnDragDrop) E->acceptProposedAction();
  else QTabWidget::dragEnterEvent(E);
}

void TYDPageControl::dragMoveEvent(QDragMoveEvent* E) {
  if (!TabDragging() && OnDragDrop) E->acceptProposedAction();
  else QTabWidget::dragMoveEvent(E);
}

void TYDPageControl::dropEvent(QDropEvent* E) {
  if (!TabDragging() && OnDragDrop) {
    const QPoint p = E->position().toPoint();
    // The coordinates are relative to this control. Qt gives a null source when the drag began in
    // another application, so handlers must allow for that.
    OnDragDrop(this, E->source(), p.x(), p.y());
    E->acceptProposedAction();
    return;
  }
  QTabWidget::dropEvent(E);
}

}  // namespace kelo
