#pragma once
// "Editor Style": the default paragraph format, the page set-up and the print
// options of the rich-text documents' editor styles.
#include "graph/dialogs/editor_style_controls.h"
#include "style_editors/pages/style_page.h"

namespace kelo {

class TForm_Style_Editor : public TForm_Style_Page, public TEditorStyleControls {
 public:
  explicit TForm_Style_Editor(QWidget* Parent = nullptr);

  bool ValidateStyle() override;
  void ShowStyleError() override;
  // The main, printing and paragraph tabs shown when the page last stored.
  static int& RememberedMainTab();
  static int& RememberedPrintingTab();
  static int& RememberedParaTab();

 protected:
  void ShowValues(const TGraphStyle_Base& Source) override;
  void StoreValues(TGraphStyle_Base& Working) override;
  void ShowRememberedTabs() override;
};

}  // namespace kelo
