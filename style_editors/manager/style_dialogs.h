#pragma once
// The small modal dialogs of the style manager: "Modified" (what to do with
// changes not yet applied), "New style" (the kind of a new style) and "Paste
// styles" (how pasted styles with names the set already has are taken).
#include <cstdint>
#include <string>

#include "foundation/ui/forms.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelo {

class TForm_Modified : public TForm_HelpBase {
 public:
  explicit TForm_Modified(QWidget* Parent = nullptr);
  // "Save to <file name without its folder>".
  void SetFileName(const std::string& FileName);
  void GetChoices(bool& Apply, bool& Save) const;

  QLabel* Label_Project;
  QCheckBox* Check_SaveProject;
  QLabel* Label_Template;
  QCheckBox* Check_SaveTemplate;
  QPushButton* Button_Yes;
  QPushButton* Button_No;
  QPushButton* Button_Cancel;
  QPushButton* Button_Help;
};

// Results of "Modified": QDialog::Accepted (Yes), ModifiedNo, or Rejected (Cancel).
constexpr int ModifiedNo = 7;

class TForm_NewStyle : public TForm_HelpBase {
 public:
  explicit TForm_NewStyle(QWidget* Parent = nullptr);
  int32_t Kind() const;
  void SetKind(int32_t Kind);
  QRadioButton* Radio_Style[4];

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;
};

// True on OK, with the chosen kind (0 layout .. 3 editor).
bool ShowNewStyleDialog(QWidget* Tree, int32_t& Kind);

class TForm_StylePaste : public TForm_HelpBase {
 public:
  explicit TForm_StylePaste(QWidget* Parent = nullptr);
  // 0 over-write, 1 new, 2 cancel; closing by the frame counts as cancel.
  int32_t Choice = 2;
  QPushButton* Button_Override;
  QPushButton* Button_New;
  QPushButton* Button_Cancel;
};

int32_t ShowPasteStylesDialog();

}  // namespace kelo
