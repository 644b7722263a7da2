#pragma once
// The program's single-line edits: the text edit with caption/header/unit
// labels, error panel and the "disregarded" state of multi-object dialogs,
// the numeric edit with units, limits and spinning, and the page control.
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"

#include <QLabel>


namespace kelo {

// ---------------------------------------------------------------- free routines

// Texts of the error codes of TYDCustomEdit::SetError (empty for unknown codes).
std::string EditErrorText(int32_t Code);

// The text a numeric edit shows for Value: engineering prefixes for the
// physical kinds up to mechanical mass, "cm"/"mm2"/"L"/"g" sub-units for
// distance, area, volume and mass, exponent form otherwise. At most 40 characters.
std::string FormatNumEditText(int32_t Decimals, int32_t Units, double Value);

// Linear spin step of a range's limit edits: a thousandth of the decade above the
// larger magnitude (1 for a range at zero).
double GetRangeResolution(const TRange& Range);
// Start of logarithmic spinning of limit edits.
double GetRangeLogSpinMin(const TRange& Range);
double GetRangeLogSpinMinPlusOne(const TRange& Range);

// The background of a disregarded field, 0x00BBGGRR (a light yellow).
TColor GetDisregardedColor();

// Private message of the edits: open the properties dialog (posted to itself).
constexpr uint32_t CM_EditShowProperties = 36865;

enum class TSpinOrientation { orHorizontal, orVertical };
enum class TSpinDirection { sdUpDown, sdLeftRight };

// Format of a numeric edit, copied as a whole by AssignFormat.
struct TNumEditFormat {
  int32_t Units = ut_SCI;
  double MinLimit = 0.0;
  double MaxLimit = 0.0;
  int32_t Decimals = 3;
  bool BlankAsZero = false;
  int32_t Spin = sed_lin;
  double SpinLogMin = 0.01;
  double SpinLinStep = 1.0;
};

// ---------------------------------------------------------------- TYDCustomEdit

class TYDCustomEdit : public QLineEdit {
 public:
  using TNotifyEvent = std::function<void(TYDCustomEdit* Sender)>;

  explicit TYDCustomEdit(QWidget* Parent = nullptr);

  // Linked labels and error panel; cleared automatically when they are destroyed.
  QLabel* AA_HeaderLabel() const { return FHeaderLabel; }
  void SetAA_HeaderLabel(QLabel* Label);
  QLabel* AA_CaptionLabel() const { return FCaptionLabel; }
  // Also makes the label's buddy (focus control) this edit.
  void SetAA_CaptionLabel(QLabel* Label);
  QWidget* AA_ErrMsgPanel() const { return FErrMsgPanel; }
  void SetAA_ErrMsgPanel(QWidget* Panel) { FErrMsgPanel = Panel; }

  // Called on Return; the key is then consumed.
  TNotifyEvent AA_OnReturnPressed;
  // Called after every text change (the plain OnChange).
  TNotifyEvent OnChange;

  bool AutoSelect = true;

  bool Disregarded() const { return FDisregarded; }
  bool CanDisregard() const { return FCanDisregard; }
  void SetDisregarded(bool Value);
  bool IsBlankOrDisregarded() const;

  // Set by every text change, cleared when the program writes a value.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  std::string ErrorText() const { return FErrorText; }
  int32_t ErrorCode() const { return FErrorCode; }

  std::string GetHeaderText() const;
  std::string GetCaptionText() const;
  std::string GetTitleText() const;

  virtual void UpdateDisplay();
  // Opens the modal properties dialog below the edit (X or Y = -1) or at the
  // screen point (X, Y). The error text is cleared afterwards.
  virtual void ShowProperties(const std::string& Text, int32_t X, int32_t Y);
  // Reports an error state; False (and nothing done) while disregarded.
  virtual bool SetError(int32_t Code, const std::string& Extra, bool Quiet);

  // The lines the properties dialog shows for Text (see ShowProperties).
  virtual std::vector<std::string> PropertiesLines(const std::string& Text) const;

  void setVisible(bool Visible) override;

 protected:
  // Every text change, typed or written.
  virtual void Change();
  void keyPressEvent(QKeyEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;
  void changeEvent(QEvent* E) override;
  // Pass Enabled / an explicit show or hide on to the linked labels (and the
  // numeric edit's extras).
  virtual void FollowEnabled(bool Enabled);
  virtual void FollowVisible(bool Visible);

  std::string FErrorText;
  int32_t FErrorCode = 0;

 private:
  QPointer<QLabel> FHeaderLabel;
  QPointer<QLabel> FCaptionLabel;
  QPointer<QWidget> FErrMsgPanel;
  bool FDisregarded = false;
  bool FCanDisregard = false;
  bool FModified = false;
};

// The text edit of the dialogs.
class TYDEdit : public TYDCustomEdit {
 public:
  explicit TYDEdit(QWidget* Parent = nullptr) : TYDCustomEdit(Parent) {}
};

// ---------------------------------------------------------------- TYDNEdit

class TYDSpinButtons;

class TYDNEdit : public TYDCustomEdit {
 public:
  using TOnSpinValueEvent = std::function<void(TYDNEdit* Sender, double X)>;
  using TNotifyBooleanEvent = std::function<void(TYDNEdit* Sender, bool B)>;

  explicit TYDNEdit(QWidget* Parent = nullptr);

  // ---- format
  const TNumEditFormat& Format() const { return FFormat; }
  int32_t AA_Units() const { return FFormat.Units; }
  void SetAA_Units(int32_t Units);
  double AA_MinLimit() const { return FFormat.MinLimit; }
  void SetAA_MinLimit(double V) { FFormat.MinLimit = V; }
  double AA_MaxLimit() const { return FFormat.MaxLimit; }
  void SetAA_MaxLimit(double V) { FFormat.MaxLimit = V; }
  int32_t AA_Decimals() const { return FFormat.Decimals; }
  void SetAA_Decimals(int32_t V) { FFormat.Decimals = V; }
  bool AA_BlankAsZero() const { return FFormat.BlankAsZero; }
  void SetAA_BlankAsZero(bool V) { FFormat.BlankAsZero = V; }
  int32_t AA_Spin() const { return FFormat.Spin; }
  void SetAA_Spin(int32_t V) { FFormat.Spin = V; }
  double AA_SpinLogMin() const { return FFormat.SpinLogMin; }
  void SetAA_SpinLogMin(double V) { FFormat.SpinLogMin = V; }
  double AA_SpinLinStep() const { return FFormat.SpinLinStep; }
  void SetAA_SpinLinStep(double V);

  // ---- extras
  QLabel* AA_UnitLabel() const { return FUnitLabel; }
  // The label shows the plain unit symbol of the kind.
  void SetAA_UnitLabel(QLabel* Label);
  bool AA_Show_Buttons() const { return FShowButtons; }
  void SetAA_Show_Buttons(bool Show);
  int32_t AA_ButtonWidth() const { return FButtonWidth; }
  void SetAA_ButtonWidth(int32_t Width);
  TSpinOrientation AA_Orientation() const { return FOrientation; }
  void SetAA_Orientation(TSpinOrientation O);
  TSpinDirection AA_Direction() const { return FDirection; }
  void SetAA_Direction(TSpinDirection D);
  bool AA_EditorEnabled() const { return FEditorEnabled; }
  // False also refuses dropped text.
  void SetAA_EditorEnabled(bool V) {
    FEditorEnabled = V;
    setAcceptDrops(V);
  }
  bool AA_IsInteger() const { return FIsInteger; }
  void SetAA_IsInteger(bool V) { FIsInteger = V; }
  // The spin buttons' colour while the edit is hot (mouse over it) or focused.
  TColor FlatButtonColor = clSystemColor | 15;  // button face
  // The spin control (for layout and tests).
  QWidget* SpinControl() const;

  TOnSpinValueEvent AA_OnSpinValue;
  TNotifyBooleanEvent AA_OnChangeEx;

  // ---- values
  // Writes Value (not clamped, but an integer edit keeps to 32 bits); answers
  // whether it lies within the limits. Nothing but True while disregarded.
  bool SetValue(double Value);
  // Writes Text as it stands unless disregarded; returns the disregarded state.
  bool SetEditText(const std::string& Text);
  // Reads the value; False with an error reported (SetError) when it is blank,
  // no number or out of the limits (both ends included). Value is then unchanged.
  // Raises EYDSystem 1317 on an integer edit.
  bool TryGetValue(double& Value, bool Quiet);
  // The twin for integer edits; raises EYDSystem 1330 on a real edit.
  bool TryGetInteger(int32_t& Value, bool Quiet);
  bool IsValid(bool Quiet);
  // Quiet reads giving 0 for an invalid text (same kind rule as the reads).
  double GetValueOrZero();
  int32_t GetIntegerOrZero();

  void Setup(int32_t Decimals, int32_t Units, double Value, double MinLimit, double MaxLimit);
  void SetLimits(double AMin, double AMax);
  void SetLimitsFromRange(const TRange& Range);
  void AssignFormat(const TNumEditFormat& Format);
  void AssignFormatFrom(const TYDNEdit& Edit);

  bool ValidateRange(TRange& Range, bool Quiet);
  bool ValidateAxisRange(TRange& Range, int32_t& AxisType, bool Quiet);

  // Upper limit 1000 mm in LayoutUnit (lu_*), spin step 0.1 for inches, else 1.
  void SetupLengthLimits(int32_t LayoutUnit = lu_Millimeter);
  void CopyLengthLimits(const TYDNEdit& Source);

  // One step up (+1) or down (-1); Coarse takes ten times the step (the
  // hundredth of the decade when logarithmic). Fire calls the spin and change events.
  bool Spin(int32_t Direction, bool Coarse, bool Fire);
  virtual void SpinUp();
  virtual void SpinDown();
  // The key filter of typed characters.
  virtual bool IsValidChar(char16_t Ch) const;

  void UpdateDisplay() override;
  std::vector<std::string> PropertiesLines(const std::string& Text) const override;

 protected:
  void Change() override;
  void keyPressEvent(QKeyEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void contextMenuEvent(QContextMenuEvent* E) override;
  void enterEvent(QEnterEvent* E) override;
  void leaveEvent(QEvent* E) override;
  void FollowEnabled(bool Enabled) override;
  void FollowVisible(bool Visible) override;

 private:
  bool SpinReal(int32_t Direction, bool Coarse, bool Fire);
  bool SpinInteger(int32_t Direction, bool Coarse, bool Fire);
  void FinishSpin(bool Result, double X, bool Fire);
  void ArrangeButtons();
  void UpdateUnitLabel();
  void UpdateSpinLook(bool Hot);

  TNumEditFormat FFormat;
  QPointer<QLabel> FUnitLabel;
  TYDSpinButtons* FSpin = nullptr;
  bool FShowButtons = true;
  int32_t FButtonWidth = 17;
  TSpinOrientation FOrientation = TSpinOrientation::orHorizontal;
  TSpinDirection FDirection = TSpinDirection::sdUpDown;
  bool FEditorEnabled = true;
  bool FIsInteger = false;
  bool FSpinMark = false;
};

// ---------------------------------------------------------------- TYDPageControl

// A tab control; with tab dragging off, drops go to OnDragDrop.
class TYDPageControl : public QTabWidget {
 public:
  using TDragDropEvent = std::function<void(TYDPageControl* Sender, QObject* Source, int32_t X, int32_t Y)>;
  explicit TYDPageControl(QWidget* Parent = nullptr);

  bool TabDragging() const;
  void SetTabDragging(bool Allow);
  TDragDropEvent OnDragDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;
};

}  // namespace kelo
