#include "graph/dialogs/style_assign_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>

#include "foundation/ui/dialogs.h"
#include "graph/base/graph_messages.h"
#include "graph/base/qgraph_base.h"
#include "graph/style/style_manager.h"
#include "platform/main_window_sink.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// A graph that counts the style-manager requests posted to it.
class CountingGraph : public TQGraph_Base {
 public:
  int ManagerRequests = 0;
  void ShowStyleManager() override { ++ManagerRequests; }
};

class StyleAssignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    GraphPtr = std::make_unique<CountingGraph>();
    TStyleManager& m = CreateStyleManager();
    m.SetDefaults();
    auto add = [&](const char* Name, int32_t Width, const char* Legend) {
      auto s = std::make_unique<TGraphStyle_Layout>(Name);
      s->Reset();
      s->Curves.LineWidth = Width;
      s->Legends.Contour.Z.LegendText = Legend;
      m.AddStyle(std::move(s));
    };
    add("Thin", 1, "SPL thin");
    add("Thick", 5, "SPL thick");
    GraphPtr->Layout().Name = "Thin";
    GraphPtr->Layout().Curves.LineWidth = 2;
    GraphPtr->Layout().Legends.Contour.Z.LegendText = "Own";
  }
  void TearDown() override {
    GraphPtr.reset();
    FreeStyleManager();
    SetModalRunner(nullptr);
    SetStyleClipboardWriter(nullptr);
  }
  void Select(TFormStyleAssign_Layout& D, const char* Name) {
    const auto found = D.Listbox_Styles->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    D.Listbox_Styles->setCurrentItem(found.front());
  }
  std::unique_ptr<CountingGraph> GraphPtr;
};

TEST_F(StyleAssignTest, SetUpShowsTheGraphsStyle) {
  TFormStyleAssign_Layout d(*GraphPtr);
  EXPECT_EQ(d.windowTitle().toStdString(), "Assigning Styles");
  ASSERT_EQ(d.Listbox_Styles->count(), 3);  // no "--- no style ---"
  EXPECT_EQ(d.Listbox_Styles->currentItem()->text().toStdString(), "Thin");
  EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Thin");
  EXPECT_EQ(d.TestGraph().Graph().Layout().Curves.LineWidth, 1);
  Select(d, "Thick");
  EXPECT_EQ(d.TestGraph().Graph().Layout().Curves.LineWidth, 5);
  EXPECT_FALSE(d.Button_Undo->isEnabled());
  EXPECT_FALSE(d.Check_Legends->isChecked());
  EXPECT_TRUE(d.Check_OpenManager->isChecked());
  // A graph without a style name: first item, and the label says so.
  GraphPtr->Layout().Name.clear();
  TFormStyleAssign_Layout e(*GraphPtr);
  EXPECT_EQ(e.Listbox_Styles->currentRow(), 0);
  EXPECT_EQ(e.Label_StyleName->text().toStdString(), "(No style-name assigned)");
  if (const char* shots = std::getenv("KELO_SCREENSHOTS")) {
    d.resize(d.sizeHint().expandedTo(d.size()));
    d.grab().save(QString(shots) + "/style_assign_layout.png");
    d.PageControl->setCurrentIndex(1);
    d.grab().save(QString(shots) + "/style_assign_layout_copy.png");
    d.TestGraph().grab().save(QString(shots) + "/style_assign_test_graph.png");
  }
}

TEST_F(StyleAssignTest, AssignKeepsPartsAndUndoRestoresTheOpeningStyle) {
  TFormStyleAssign_Layout d(*GraphPtr);
  Select(d, "Thick");
  d.AssignSelected();
  EXPECT_EQ(GraphPtr->Layout().Name, "Thick");
  EXPECT_EQ(GraphPtr->Layout().Curves.LineWidth, 5);
  EXPECT_EQ(GraphPtr->Layout().Legends.Contour.Z.LegendText, "Own");  // legends not included
  EXPECT_EQ(d.Label_StyleName->text().toStdString(), "Thick");
  EXPECT_TRUE(d.Button_Undo->isEnabled());
  d.Check_Legends->setChecked(true);
  d.Check_Ranges->setChecked(true);
  d.AssignSelected();  // the same style again, now whole
  EXPECT_EQ(GraphPtr->Layout().Legends.Contour.Z.LegendText, "SPL thick");
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  d.Undo();
  EXPECT_EQ(GraphPtr->Layout().Name, "Thin");
  EXPECT_EQ(GraphPtr->Layout().Curves.LineWidth, 2);
  EXPECT_EQ(GraphPtr->Layout().Legends.Contour.Z.LegendText, "Own");
  EXPECT_FALSE(d.Button_Undo->isEnabled());
  EXPECT_FALSE(d.Assigned);
  EXPECT_EQ(d.Listbox_Styles->currentItem()->text().toStdString(), "Thin");
  EXPECT_EQ(sink.Count(CM_GraphStyleAssigned), 1);
}

TEST_F(StyleAssignTest, DialogResults) {
  platform::TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  std::vector<std::string> copied;
  SetStyleClipboardWriter([&](const TGraphStyle_Base& s) { copied.push_back(s.Name); });
  struct Case {
    bool Assign, Copy, OpenManager;
    int32_t Result;
    int Requests;
  };
  const Case cases[] = {
      {true, false, false, 1, 0},   // assigned, closed with OK
      {true, true, true, -1, 1},    // assigned, then copied with the manager to open
      {false, true, true, 0, 1},    // copied only: the caller stays open, the manager still opens
      {false, true, false, 0, 0},   // copied only
      {false, false, false, 0, 0},  // nothing
  };
  for (const Case& c : cases) {
    GraphPtr->ManagerRequests = 0;
    sink.Messages.clear();
    copied.clear();
    SetModalRunner([&](QDialog& Dlg) {
      auto& d = dynamic_cast<TFormStyleAssign_Layout&>(Dlg);
      if (c.Assign) {
        Select(d, "Thick");
        d.AssignSelected();
      }
      d.Check_OpenManager->setChecked(c.OpenManager);
      if (c.Copy) {
        d.CopyAndClose();
        return d.result();
      }
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(ShowAssignLayoutStyleDialog(*GraphPtr), c.Result);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(GraphPtr->ManagerRequests, c.Requests);
    EXPECT_EQ(copied.size(), c.Copy ? 1u : 0u);
    EXPECT_EQ(sink.Count(CM_GraphStyleAssigned), c.Assign ? 1 : 0);
    GraphPtr->Layout().Name = "Thin";
  }
  // Without a style manager the dialog does not open.
  FreeStyleManager();
  int opened = 0;
  SetModalRunner([&](QDialog&) { return ++opened, 0; });
  EXPECT_EQ(ShowAssignLayoutStyleDialog(*GraphPtr), 0);
  EXPECT_EQ(opened, 0);
}

}  // namespace
