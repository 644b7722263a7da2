#pragma once
// "Annotation Style": the look of annotation boxes (font, alignments,
// background, frame). Every change is shown at once on the style manager's
// test graph while that window is visible; "Show graph" opens it.
#include "graph/dialogs/annot_look_controls.h"
#include "style_editors/pages/style_page.h"

namespace kelo {

class TForm_TestGraph;

class TForm_Style_Annot : public TForm_Style_Page, public TAnnotLookControls {
 public:
  // TestGraph: the style manager's test graph window (not owned; may be null).
  explicit TForm_Style_Annot(TForm_TestGraph* TestGraph = nullptr, QWidget* Parent = nullptr);
  void SetTestGraph(TForm_TestGraph* TestGraph) { FTestGraph = TestGraph; }

  void ShowStyleError() override;
  // The tab shown when the page last closed (kept for the run).
  static int& RememberedTab();

  // Asks for a refresh of the test graph after the current event (ShowGraph:
  // open the window first).
  void PostTestGraphRefresh(bool ShowGraph);
  // The refresh itself: shows the window when asked, then, while it is
  // visible, hands it the page's values as the style "TestGraph". Answers 1.
  int RefreshTestGraph(bool ShowGraph);

  QWidget* TabSheet_Format = nullptr;
  QWidget* TabSheet_Box = nullptr;
  QPushButton* Button_ShowGraph = nullptr;

 protected:
  void ShowValues(const TGraphStyle_Base& Source) override;
  void StoreValues(TGraphStyle_Base& Working) override;
  void ShowRememberedTabs() override;
  void AfterReset() override;
  void done(int Result) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void controlChanged();
  TForm_TestGraph* FTestGraph = nullptr;
};

}  // namespace kelo
