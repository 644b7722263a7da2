#pragma once
// Parts the layout dialogs of curve, contour and balloon graphs share: the bar
// under the pages (the style line, the error line and the buttons "&Range...",
// "&Legends...", "&Styles..." (only with a style manager), Close or Cancel, and
// Help), the "Sizing" box, the "Legend textual layout" box and the "Misc" page.
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace kelo {

class TForm_HelpBase;
class TYDNEdit;

struct TLayoutDialogBar {
  QLabel* Style = nullptr;
  QLabel* Err = nullptr;
  QPushButton* Range = nullptr;
  QPushButton* Legends = nullptr;
  QPushButton* Styles = nullptr;
};

struct TLayoutDialogBarActions {
  std::function<void()> Range, Legends, Styles;
  // Close hides a dialog shown from another one (true), else rejects it.
  std::function<bool()> Embedded;
  // A Cancel button in place of Close.
  bool Cancel = false;
};

// Adds the bar to Main, the dialog's outer layout.
TLayoutDialogBar AddLayoutDialogBar(TForm_HelpBase& Dialog, QVBoxLayout& Main, TLayoutDialogBarActions Actions);

// The "Sizing" box ("To window", "Aspect ratio" and the ratio's edit) added to
// Page's Layout; the radio group is returned.
QButtonGroup* AddSizingBox(QWidget& Page, QVBoxLayout& Layout, TYDNEdit*& AspectRatio);

// The "Legend textual layout" box: "Format of Units" and the Bode-type check (Caption).
QGroupBox* NewLegendTextBox(QWidget& Page, const char* BodeTypeCaption, QComboBox*& UnitBrackets,
                            QCheckBox*& ShowBodeType);

struct TLayoutMiscPage {
  QCheckBox* ShowIcon = nullptr;
  QCheckBox* IconTransparent = nullptr;
  QComboBox* IconCorner = nullptr;
  QCheckBox* ShowMarkers = nullptr;
  QCheckBox* ShowAnnotations = nullptr;
};
// The "Misc" page: the "User icon" box (with the note on where the picture is
// given when IconNote), then the markers and annotations checks.
TLayoutMiscPage AddLayoutMiscPage(QTabWidget& Pages, bool IconNote, const char* MarkersCaption);

}  // namespace kelo
