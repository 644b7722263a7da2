#pragma once
// The bar under the pages of a graph's layout dialog: the style line, the
// error line and the buttons "&Range...", "&Legends...", "&Styles..." (only
// with a style manager), Close and Help.
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelo {

class TForm_HelpBase;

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
};

// Adds the bar to Main, the dialog's outer layout.
TLayoutDialogBar AddLayoutDialogBar(TForm_HelpBase& Dialog, QVBoxLayout& Main, TLayoutDialogBarActions Actions);

}  // namespace kelo
