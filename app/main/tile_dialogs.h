#pragma once
// Choosing an arrangement of the document windows: the quick-tiling palette
// (six picture buttons, no caption) and the "Tile order" dialog (columns plus
// the same buttons). Each is shown modally for one use; its result counts only
// after it closed with OK. Also the About box of the main window.
#include <cstdint>
#include <string>

#include "foundation/ui/forms.h"

class QLabel;
class QToolButton;

namespace kelo {

class TYDNEdit;

// Tool buttons of both dialogs, in their places (two per row).
struct TTileButtons {
  QToolButton* Btn_MoveTopLeft = nullptr;
  QToolButton* Btn_Concatenate = nullptr;
  QToolButton* Btn_N1 = nullptr;
  QToolButton* Btn_N2 = nullptr;
  QToolButton* Btn_N3 = nullptr;
  QToolButton* Btn_N4 = nullptr;
};

class TForm_TileQuick : public TForm_HelpBase {
 public:
  // A pop-up: a click elsewhere closes it without a choice.
  explicit TForm_TileQuick(QWidget* Owner = nullptr);
  // Both flags; the columns only when neither flag is set (else Columns stays).
  void GetQuickTileChoice(int32_t& Columns, bool& MoveTopLeft, bool& Concatenate) const;
  void Btn_Click(QToolButton* Sender);

  TTileButtons Buttons;

 private:
  int32_t FColumns = 0;
  bool FMoveTopLeft = false;
  bool FConcatenate = false;
};

class TForm_TileN : public TForm_HelpBase {
 public:
  explicit TForm_TileN(QWidget* Owner = nullptr);
  // Appends the view caption to the label; the edit shows Max(1, Columns).
  void SetTileParams(int32_t Columns, const std::string& ViewCaption);
  // Both flags; when neither is set, the columns from the edit.
  void GetTileParams(int32_t& Columns, bool& MoveTopLeft, bool& Concatenate) const;
  void Btn_Click(QToolButton* Sender);
  // OK closes only with a whole number from 1 to 100 in the edit.
  void accept() override;

  QLabel* Label_N = nullptr;
  TYDNEdit* NEd_N = nullptr;
  QLabel* Label_View = nullptr;
  TTileButtons Buttons;

 private:
  bool FMoveTopLeft = false;
  bool FConcatenate = false;
};

// The version line of the About box: "<version>  (<program name>)", "(unknown)" for a
// version that cannot be read.
std::string AboutVersionText();

// "About": version, operating system and memory; one Close button.
class TForm_Wek_About : public TForm_HelpBase {
 public:
  explicit TForm_Wek_About(QWidget* Owner = nullptr);

  QLabel* Label_Version = nullptr;
  QLabel* Label_OSInfo = nullptr;
  QLabel* Label_Mem = nullptr;
};

void ShowAboutBox(QWidget* MainWindow);

}  // namespace kelo
