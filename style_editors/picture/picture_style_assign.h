#pragma once
// "Assigning Copy as Picture Styles": the picture export takes one of the
// style manager's picture styles (with undo), or puts its own settings on the
// clipboard for the style manager.
#include <functional>
#include <memory>

#include "foundation/ui/forms.h"
#include "graph/style/graph_style_picture.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kelo {

// Called with each style the dialog assigns (the picture style, or the undo copy).
using TPictureStyleAssigned = std::function<void(const TGraphStyle_Base& Style)>;

class TFormStyleAssign_Picture : public TForm_HelpBase {
 public:
  explicit TFormStyleAssign_Picture(QWidget* Parent = nullptr);
  ~TFormStyleAssign_Picture() override;

  QTabWidget* PageControl;
  QLabel* Label_StyleName;
  QListWidget* Listbox_Styles;
  QPushButton* Button_Assign;
  QPushButton* Button_Undo;
  QPushButton* Button_Copy;
  QCheckBox* Check_OpenManager;

  // Keeps the callback, takes a copy of Style for undo and shows the manager's picture styles.
  void Setup(const TGraphStyle_Picture& Style, TPictureStyleAssigned Callback);
  void AssignSelected();
  void Undo();
  void CopyAndClose();

  bool OpenManager = false;
  const TGraphStyle_Picture& CurrentStyle() const { return *FCurrent; }

 private:
  void showName();
  void selectName(const std::string& Name);

  TPictureStyleAssigned FCallback;
  TGraphStyle_Picture FUndo{"Default"};
  std::unique_ptr<TGraphStyle_Picture> FCurrent;
};

// Runs the dialog for Owner's Style (nothing without a style manager). When the
// style manager was asked for and Owner is the picture window, message 0x8805
// (lParam 2) is posted to it so the manager opens once the dialog is gone.
void ShowAssignPictureStyleDialog(QWidget* Owner, const TGraphStyle_Picture& Style, TPictureStyleAssigned Callback);

}  // namespace kelo
