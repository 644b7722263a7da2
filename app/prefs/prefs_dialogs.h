#pragma once
// The preference dialogs of the main window: "Preferences - Processings" and
// "Preferences Graphing" (modal; they change the program-wide values and write
// the settings file on OK) and "General Preferences" (non-modal; changes take
// effect at once and the keys are written when it closes).
#include <QWidget>
#include <array>
#include <cstdint>

#include "app/prefs/genprefs.h"
#include "foundation/ui/forms.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kelo {

class TYDNEdit;

// ---------------------------------------------------------------- processing

class TForm_Pref_Proc : public TForm_HelpBase {
 public:
  explicit TForm_Pref_Proc(QWidget* Owner = nullptr);
  ~TForm_Pref_Proc() override;
  // The program-wide values into the controls / the controls into them.
  void LoadControls();
  void StoreControls();
  // Forward delay only without forward grounding, modulation only without inverse grounding.
  void UpdateEnabling();

  QTabWidget* PageControl = nullptr;
  QComboBox* ComboBox_Lin_Nmin = nullptr;
  QComboBox* ComboBox_Lin_Nmax = nullptr;
  QComboBox* ComboBox_Warped_Nmin = nullptr;
  QComboBox* ComboBox_Warped_Nmax = nullptr;
  QTabWidget* PageControl_FourierResponse = nullptr;
  QCheckBox* Check_GndForward = nullptr;
  QCheckBox* Check_ForwardDelay = nullptr;
  QCheckBox* Check_GndInverse = nullptr;
  QCheckBox* Check_InverseModulation = nullptr;
  QCheckBox* Check_DFT = nullptr;
  QComboBox* Combo_Norm = nullptr;
  QCheckBox* Check_Default = nullptr;
  QPushButton* Button_OK = nullptr;
};

// Runs the dialog modally; on OK the values change and, with "Store also ..."
// ticked, reach the settings file. True on OK.
bool ShowProcPrefsDialog();

// ---------------------------------------------------------------- graphing

class TForm_Pref_Graph : public TForm_HelpBase {
 public:
  explicit TForm_Pref_Graph(QWidget* Owner = nullptr);
  ~TForm_Pref_Graph() override;
  void LoadControls();
  // Takes the edits' values; false (and the first bad edit shown) when one is invalid.
  bool Validate();
  void StoreControls();
  bool RenderingChanged() const { return FRenderingChanged; }
  // OK closes only when every edit is valid.
  void accept() override;

  QTabWidget* PageControl = nullptr;
  QButtonGroup* RadioGroup_CurveSelDrawType = nullptr;
  TYDNEdit* NEd_CurveSelDrawLimit = nullptr;
  TYDNEdit* NEd_DrawLegends = nullptr;
  QButtonGroup* Radio_CopyCurves = nullptr;
  TYDNEdit* NEd_RotX = nullptr;
  TYDNEdit* NEd_RotY = nullptr;
  TYDNEdit* NEd_RotZ = nullptr;
  QPushButton* Button_Reset = nullptr;
  QPushButton* Button_OK = nullptr;

 private:
  bool FLoading = false;
  bool FRenderingChanged = false;
};

// Runs the dialog modally; on OK stores the values, redraws the curve graphs
// when their drawing changed, writes section "Graphs" and notifies the main
// window. True on OK.
bool ShowGraphPrefsDialog();

// ---------------------------------------------------------------- general

// A small palette of colours plus "no colour"; a click picks one.
class TDesktopColorPicker : public QWidget {
 public:
  explicit TDesktopColorPicker(QWidget* Parent = nullptr);
  void SetColor(TColor Color);
  TColor Color() const { return FColor; }
  // Picks Color as a click on its swatch would (also for colours not in the palette).
  void Pick(TColor Color);
  std::function<void(TColor)> OnPick;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;

 private:
  QRect SwatchRect(int Index) const;
  TColor FColor = clNone;
};

class TForm_Pref_Gen : public TForm_HelpBase {
 public:
  explicit TForm_Pref_Gen(QWidget* Owner = nullptr);
  ~TForm_Pref_Gen() override;
  // The controls from the current values (change events ignored meanwhile).
  void LoadControls();
  // The window's own desktop record.
  TWekDesktopColorsRec& Desktop() { return FDesktop; }
  // "Factory": after the confirmation the initial colours, applied.
  void FactoryReset();
  // "&Apply" of the memory page.
  void ApplyMemory();
  // Escape and Cancel close the window like its Close button.
  void reject() override;

  QTabWidget* PageControl = nullptr;
  QCheckBox* Check_Segmenting = nullptr;
  QButtonGroup* Radio_Units = nullptr;
  QCheckBox* Check_ShowFormattingMarks = nullptr;
  QButtonGroup* Radio_Items = nullptr;
  TDesktopColorPicker* ColorPicker = nullptr;
  QComboBox* Combo_GradientDir = nullptr;
  QPushButton* Button_Factory = nullptr;
  TYDNEdit* NEd_Memory = nullptr;
  QPushButton* Button_Apply = nullptr;
  QLabel* Label_Memory = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;
  void closeEvent(QCloseEvent* E) override;

 private:
  void ItemChanged();
  void ColourPicked(TColor Color);
  void UpdateMemoryLabel();
  TWekDesktopColorsRec FDesktop;
  bool FLoading = false;
  bool FWritten = false;
};

// Shows the one "General Preferences" window, creating it when there is none.
void ShowGenPrefsDialog();
// The open window, or null.
TForm_Pref_Gen* GenPrefsDialog();

}  // namespace kelo
