#pragma once
// TForm_New: the modal "Create a new form" dialog. Per window kind a style
// list and a button; a click makes the chosen style the kind's new-window
// style and opens a new window of that kind.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"

class QComboBox;
class QPushButton;
class QTabWidget;

namespace kelo {

class TForm_WekMain;

class TForm_New : public TForm_HelpBase {
 public:
  using TStyleNames = std::function<std::vector<std::string>(int32_t StyleKind)>;
  // NewStyles: the new-window style names by window kind (changed by a click).
  TForm_New(QWidget* Owner, TStyleNames Names, std::string* NewStyles, int32_t NewStyleCount,
            std::function<void(int32_t WindowKind)> NewWindow);

  QTabWidget* PageControl;
  // By window kind: 0 Cartesian, 1 contour, 2 driver parameters, 3 polar, 4 balloon, 5 editor.
  std::array<QComboBox*, 6> Combos{};
  std::array<QPushButton*, 6> Buttons{};

  void Form_Show();
  void Button_Click(QObject* Sender);
  // The page shown last in this program run (0 at start).
  static int32_t& LastPage();

 protected:
  void done(int R) override;

 private:
  void fillLists();
  TStyleNames FNames;
  std::string* FStyles;
  int32_t FStyleCount;
  std::function<void(int32_t)> FNewWindow;
  bool FFilling = true;
};

// Runs the dialog over the main window.
// Names: the style names by style kind (unset while no style manager exists: empty lists).
void RunNewFormChooser(TForm_WekMain& Main, const TForm_New::TStyleNames& Names);

}  // namespace kelo
