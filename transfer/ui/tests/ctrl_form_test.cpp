/*
 * Tests the import dialog's grid and what its choices do to data sets and graph windows. Text
 * files are written to a temporary folder and parsed into data sets, which the fixture owns; Fill
 * passes plain pointers to them to the form, one grid row each. Edits in the cells go into the
 * sets' settings, and Apply turns the sets that aren't skipped into graphs through the window
 * callbacks. Most tests use numbered fake windows, while two use real curve graphs to count curves
 * and read their legends. Others cover the file viewer, warnings, column widths and fonts.
 */
#include "transfer/ui/ctrl_form.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "foundation/core/errors.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph_curves/control/qgraph_curves.h"
#include "foundation/ui/dialogs.h"
#include "foundation/files/tests/fifo_let_go.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"

using namespace kelo;

namespace {

namespace fs = std::filesystem;

// Two data sets per file: blocks separated by a blank line and a caption line.
const char* const kTwoBlocks = "Graph_Caption=\"A\"\n100 1\n200 2\n400 3\n\nGraph_Caption=\"B\"\n100 5\n200 6\n400 7\n";

// The main window's part: windows are numbers; open ones are remembered.
struct FakeWindows {
  // Counted up before use, so the first window is 101 and no number comes back after a close.
  // Tests rely on this to tell a new window from an old one.
  int64_t Next = 100;
  std::set<int64_t> Open;
  std::vector<int64_t> Activated;
  int32_t Created = 0;
  bool Fail = false;
  TCreateGraphFunc Create() {
    // The callbacks keep a pointer to this object, so it has to outlive the form that stores them.
    return [this](int32_t, const std::string&) -> int64_t {
      // Thrown before anything is counted or inserted, so a failed creation leaves Created and
      // Open as they were.
      if (Fail) throw Exception("No room for another window");
      ++Created;
      Open.insert(++Next);
      return Next;
    };
  }
  TCloseGraphWindowsFunc Close() {
    return [this](int64_t S) { Open.erase(S); };
  }
  TActivateGraphFunc Activate() {
    return [this](int64_t S) { Activated.push_back(S); };
  }
};

class CtrlFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    Root = fs::temp_directory_path() / ("kelo_ctrlform_" + std::to_string(::getpid()));
    fs::create_directories(Root);
    Form = std::make_unique<TForm_Ctrl>();
    Form->Setup(0, Win.Create(), Win.Close(), Win.Activate(), 0);
  }
  void TearDown() override {
    // The form goes first because it holds plain pointers to the data sets and calls back into
    // Win.
    Form.reset();
    fs::remove_all(Root);
  }
  // The data sets of a text file written with Text.
  void AddTextFile(const std::string& Name, const std::string& Text) {
    const std::string path = (Root / Name).string();
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the file is loaded.
    std::ofstream(path, std::ios::binary) << Text;
    auto file = std::make_unique<TWekTextFile>(nullptr, false);
    file->LoadFromFile(path);
    for (auto& s : ReadTextDataSets(*file)) Sets.push_back(std::move(s));
    // The file object is kept as long as the data sets read from it. Sets is declared after Files
    // and is therefore destroyed before it.
    Files.push_back(std::move(file));
  }
  // A data set of another firm's binary file.
  void AddBinarySet(const std::string& Name) {
    // No file is written here. The grid needs only the type, the name and the format, so this set
    // is meant for display and editing.
    auto ds = std::make_unique<TWekDataSetBase>(ft_Proprietary, 0, nullptr);
    ds->Settings->SetFileName((Root / Name).string());
    ds->Settings->Data.Format = df_LeveldB;
    Sets.push_back(std::move(ds));
  }
  void Fill() {
    std::vector<TWekDataSetBase*> refs;
    // Rows follow the order of Sets, so tests use the same index for a row and for its set. Fill
    // has to be called again after sets are added.
    for (auto& s : Sets) refs.push_back(s.get());
    Form->SetDataSets(refs);
  }
  // Moving the current cell is also what triggers the form's reactions, such as the row number in
  // the status pane and the activation of a graph window.
  void Select(int32_t Row, int32_t Col) { Form->Grid->setCurrentCell(Row, Col); }
  Qt::ItemFlags Flags(int32_t Row, int32_t Col) { return Form->Grid->item(Row, Col)->flags(); }

  fs::path Root;
  FakeWindows Win;
  std::unique_ptr<TForm_Ctrl> Form;
  std::vector<std::unique_ptr<TWekTextFile>> Files;
  std::vector<std::unique_ptr<TWekDataSetBase>> Sets;
};

TEST_F(CtrlFormTest, RowsShowTheDataSets) {
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  ASSERT_EQ(Form->Grid->rowCount(), 2);
  EXPECT_EQ(Form->CellText(ccFileName, 0), "m1.txt");
  EXPECT_EQ(Form->CellText(ccDataSet, 1), "2");
  int32_t type = -1;
  ASSERT_TRUE(Form->GetTypeCell(ccFormat, 0, type));
  EXPECT_EQ(Form->CellText(ccFormat, 0), DataFormatLongName(type));
  EXPECT_EQ(Form->CellText(ccDomain, 0), "Frequency");
  EXPECT_EQ(Form->CellText(ccGraph, 0), "(Auto)");
  EXPECT_EQ(Form->Grid->item(0, ccSkip)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(Form->Button_ToAll->isHidden());
  EXPECT_TRUE(Form->Check_OfThisFile->isHidden()) << "one file";

  Form->Reset();
  // An empty form still shows one grid row, which is why RowCount and not the grid tells how many
  // data sets there are.
  EXPECT_EQ(Form->Grid->rowCount(), 1);
  EXPECT_EQ(Form->RowCount(), 0);
  EXPECT_FALSE(Form->CanEdit(ccDomain, 0));
}

TEST_F(CtrlFormTest, OnlyTextRowsEditFormatAndLevel) {
  AddBinarySet("meas.dat");
  Fill();
  EXPECT_TRUE(Form->Button_ToAll->isHidden()) << "one data set";
  struct Case {
    int32_t Col;
    bool Editable;
  };
  for (const Case c : {Case{ccFileName, false}, Case{ccDataSet, false}, Case{ccFormat, false}, Case{ccLevel, false},
                       Case{ccDomain, true}, Case{ccSkip, true}, Case{ccGraph, true}, Case{ccWarnings, true}}) {
    EXPECT_EQ(Form->CanEdit(c.Col, 0), c.Editable) << c.Col;
    // Skip is changed through its check box, so the form allows the edit although the item has no
    // text-editing flag.
    EXPECT_EQ(bool(Flags(0, c.Col) & Qt::ItemIsEditable), c.Editable && c.Col != ccSkip) << c.Col;
  }
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  // The binary set keeps row 0 and the two blocks of the text file follow as rows 1 and 2.
  EXPECT_TRUE(Form->CanEdit(ccFormat, 1));
  EXPECT_TRUE(Flags(1, ccLevel) & Qt::ItemIsEditable);
  EXPECT_FALSE(Form->CanEdit(ccFormat, 7)) << "no such row";
}

TEST_F(CtrlFormTest, ToAllFollowsColumnAndFile) {
  AddTextFile("m1.txt", kTwoBlocks);
  AddTextFile("m2.txt", kTwoBlocks);
  AddBinarySet("meas.dat");
  Fill();
  // Two blocks from each text file and one binary set: rows 0 and 1 are m1.txt, 2 and 3 are
  // m2.txt, and 4 is meas.dat.
  ASSERT_EQ(Form->RowCount(), 5);
  EXPECT_FALSE(Form->Check_OfThisFile->isHidden());

  // Skip of this file only: rows 0 and 1.
  Form->Grid->item(0, ccSkip)->setCheckState(Qt::Checked);
  EXPECT_EQ(Form->CellText(ccSkip, 0), "Skip");
  EXPECT_TRUE(Sets[0]->Skip) << "a click is read back at once";
  Form->Check_OfThisFile->setChecked(true);
  Select(0, ccSkip);
  Form->ToAll();
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Sets[static_cast<size_t>(r)]->Skip, r < 2) << r;

  // Domain to all files, but text rows only.
  Form->Check_OfThisFile->setChecked(false);
  Form->ComboChange(ccDomain, 2, "Time", 0);
  // ToAll copies from the current cell, so the row just changed has to be selected first. Starting
  // in m2.txt shows that rows of the file before it are reached as well.
  Select(2, ccDomain);
  Form->ToAll();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Form->CellText(ccDomain, r), "Time") << r;
  // The binary row keeps its domain although the cell can be edited by hand.
  EXPECT_EQ(Form->CellText(ccDomain, 4), "Other");
  // The cell text alone wouldn't prove it: the copied value also has to arrive in the set's
  // settings.
  EXPECT_EQ(Sets[0]->Settings->Data.DataKind.Domain, dom_Time);

  // Graph kind to every row.
  Form->ComboChange(ccGraph, 1, "Polar", 0);
  Select(1, ccGraph);
  Form->ToAll();
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(Form->CellText(ccGraph, r), "Polar") << r;
    EXPECT_TRUE(Sets[static_cast<size_t>(r)]->Settings->IsGraphType(gk_Polar)) << r;
  }

  // A cell that cannot be edited copies nothing.
  Select(0, ccFileName);
  Form->ToAll();
  EXPECT_EQ(Form->CellText(ccFileName, 4), "meas.dat");
}

TEST_F(CtrlFormTest, ComboChoicesReachTheSettings) {
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  TWekCtrlImport& s = *Sets[0]->Settings;
  // The same text again (any case) changes nothing and reads nothing back.
  const std::string domain = Form->CellText(ccDomain, 0);
  Form->ComboChange(ccDomain, 0, "FREQUENCY", 0);
  EXPECT_EQ(Form->CellText(ccDomain, 0), domain);
  // Had the cell been read back, the key would be marked as set by the user and would override
  // what the file says from then on.
  EXPECT_FALSE(s.KeyOverride(wk_Data_Domain));

  Form->ComboChange(ccFormat, 0, DataFormatLongName(df_Complex), df_Complex);
  EXPECT_EQ(s.Data.Format, df_Complex);
  EXPECT_TRUE(s.KeyOverride(wk_Data_Format));
  // A real change reads back more than the changed cell: setting the format also marks the domain,
  // which had no override a moment ago.
  EXPECT_TRUE(s.KeyOverride(wk_Data_Domain));
  Form->ComboChange(ccLevel, 0, LevelCellText(0, 4), 4);
  EXPECT_EQ(s.Data.DataKind.DBLevelType, 4);
  EXPECT_EQ(Form->CellText(ccLevel, 0), LevelCellText(0, 4));
  Form->ComboChange(ccGraph, 0, "Contour", 0);
  EXPECT_TRUE(s.IsGraphType(gk_Contour));
  Form->ComboChange(ccGraph, 0, "(Auto)", 0);
  // Choosing the automatic entry removes the override instead of storing a kind, so the graph kind
  // is open again.
  EXPECT_FALSE(s.KeyOverride(wk_Graph_Type));
}

TEST_F(CtrlFormTest, ApplyTwiceLeavesOneSetOfWindows) {
  AddTextFile("m1.txt", kTwoBlocks);
  AddTextFile("m2.txt", kTwoBlocks);
  Fill();
  Form->Apply();
  const std::set<int64_t> first = Win.Open;
  ASSERT_FALSE(first.empty());
  Form->Apply();
  EXPECT_EQ(Win.Open.size(), first.size());
  // The size alone would also match if the second Apply had done nothing. Since numbers aren't
  // reused, old numbers missing from Open prove that the windows were replaced.
  for (int64_t s : first) EXPECT_EQ(Win.Open.count(s), 0u) << "the first Apply's windows are closed";

  // Skipping every set and applying leaves no window.
  for (int r = 0; r < Form->RowCount(); ++r) Form->Grid->item(r, ccSkip)->setCheckState(Qt::Checked);
  Form->Apply();
  // Apply closes the earlier windows even when it has nothing new to show.
  EXPECT_TRUE(Win.Open.empty());
}

// Real curves graphs as windows: the second Apply replaces the first's graph, and the
// curves are transferred once.
TEST_F(CtrlFormTest, ApplyTwiceFillsOneGraph) {
  std::vector<std::unique_ptr<TQGraph_Curves>> graphs;
  int32_t closed = 0;
  // Replaces the callbacks from SetUp with ones that build real graphs and use each graph's Stamp
  // as its window number.
  Form->Setup(
      0,
      [&](int32_t Kind, const std::string&) {
        graphs.push_back(std::make_unique<TQGraph_Curves>());
        graphs.back()->resize(640, 420);
        graphs.back()->SetGraphKind(Kind);
        return static_cast<int64_t>(graphs.back()->Stamp);
      },
      [&](int64_t Stamp) {
        for (auto& g : graphs)
          if (g && static_cast<int64_t>(g->Stamp) == Stamp) {
            // The slot is emptied and not erased, which keeps the loop over the vector valid. That
            // is why live() has to filter out the empty ones.
            g.reset();
            ++closed;
          }
      },
      nullptr, 0);
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  const auto live = [&] {
    std::vector<TQGraph_Curves*> out;
    for (auto& g : graphs)
      if (g) out.push_back(g.get());
    return out;
  };
  // Curves on both the left and the right axis are counted, so the result doesn't depend on the
  // axis a set was put on.
  const auto curves = [](TQGraph_Curves* G) { return G->GetCurvesZL().GetCount() + G->GetCurvesZR().GetCount(); };
  Form->Apply();
  ASSERT_EQ(live().size(), 1u);
  const int32_t first = curves(live()[0]);
  // One curve for each of the two blocks, both in the same graph.
  EXPECT_EQ(first, 2);
  Form->Apply();
  ASSERT_EQ(live().size(), 1u);
  EXPECT_EQ(closed, 1);
  // Curves added to those of the first Apply would give 4 here instead of 2.
  EXPECT_EQ(curves(live()[0]), first);
  // Skipping one set leaves its curve out.
  Form->Grid->item(1, ccSkip)->setCheckState(Qt::Checked);
  Form->Apply();
  ASSERT_EQ(live().size(), 1u);
  EXPECT_EQ(curves(live()[0]), 1);
  Form->Reset();
  EXPECT_EQ(live().size(), 1u) << "the graphs stay";
}

// A circuit simulator's export (LTspice's AC analysis, a ".step" of two runs in polar cells,
// and one in Cartesian cells) shows what it holds, with nothing to warn of: a data set a run,
// levels in dB re 1 V rms and phases, or complex volts (rms), over frequency. Apply puts the
// runs into one graph, each curve named by its step and trace.
TEST_F(CtrlFormTest, SimulatorExportShowsWhatItHolds) {
  std::vector<std::unique_ptr<TQGraph_Curves>> graphs;
  Form->Setup(
      0,
      [&](int32_t Kind, const std::string&) {
        graphs.push_back(std::make_unique<TQGraph_Curves>());
        graphs.back()->SetGraphKind(Kind);
        return static_cast<int64_t>(graphs.back()->Stamp);
      },
      [](int64_t) {}, nullptr, 0);
  // to_chars always writes a decimal point, whatever the locale, and 14 digits after it, in the
  // manner of a simulator's export.
  const auto e = [](double V) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 14).ptr);
  };
  std::string polar = "Freq.\tV(out)\r\n", cartesian = "Freq.\tV(n002)\r\n";
  for (int run = 0; run < 2; ++run) {
    // 8 >> run gives a load of 8 for the first run and 4 for the second, the values expected in
    // the legends below.
    polar += "Step Information: Rload=" + std::to_string(8 >> run) + "  (Run: " + std::to_string(run + 1) + "/2)\r\n";
    // Thirty points evenly spaced on a logarithmic scale: i = 0 gives 20 and i = 29 gives 20 *
    // 1000 = 20000. The level and phase share one cell in brackets, and the degree sign is a
    // single Latin-1 byte.
    for (int i = 0; i < 30; ++i)
      polar += e(20.0 * std::pow(1000.0, i / 29.0)) + "\t(" + e(-0.2 * i - run) + "dB," + e(-3.0 * i) + "\xB0)\r\n";
  }
  for (int i = 0; i < 30; ++i)
    cartesian += e(20.0 * std::pow(1000.0, i / 29.0)) + "\t" + e(1.0 - i / 30.0) + "," + e(-i / 60.0) + "\r\n";
  AddTextFile("sim.txt", polar);
  AddTextFile("cart.txt", cartesian);
  Fill();
  // The two runs of sim.txt are rows 0 and 1, and cart.txt adds a single row 2.
  ASSERT_EQ(Form->RowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Form->CellText(ccFormat, r), DataFormatLongName(r < 2 ? df_LeveldB_Phase : df_Complex_Rms));
    EXPECT_EQ(Form->CellText(ccLevel, r), LevelCellText(0, dbl_Rms));
    EXPECT_EQ(Form->CellText(ccDomain, r), "Frequency");
    EXPECT_EQ(Form->CellText(ccWarnings, r), "");
  }
  // Leaves the complex data out, so that the graph holds just the two runs whose legends are
  // checked.
  Form->Grid->item(2, ccSkip)->setCheckState(Qt::Checked);
  Form->Apply();
  ASSERT_EQ(graphs.size(), 1u);
  const TCurveDataListGraph& curves = graphs[0]->GetCurvesZL();
  ASSERT_EQ(curves.GetCount(), 2);
  EXPECT_EQ(curves.GetCurve(0)->GetLegend(), "sim.txt, Rload=8, V(out)");
  EXPECT_EQ(curves.GetCurve(1)->GetLegend(), "sim.txt, Rload=4, V(out)");
}

TEST_F(CtrlFormTest, HiddenApplyAndFailure) {
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  EXPECT_TRUE(Form->TryApply());
  // Two data sets but one window, since both blocks go into the same graph.
  EXPECT_EQ(Win.Created, 1);
  // A non-editable cell of a row whose set went into a graph activates that window.
  Select(1, ccFileName);
  ASSERT_EQ(Win.Activated.size(), 1u);
  EXPECT_EQ(Win.Activated[0], *Win.Open.begin());
  // The pane counts rows from one, so row 1 reads as 2, padded with blanks.
  EXPECT_EQ(Form->StatusPane_Index->text(), "  2");

  Win.Fail = true;
  Form->Graphs().RevertGraphs();
  // TryApply reports the failure by its result and puts the exception's text into the status pane,
  // so nothing is thrown at the caller.
  EXPECT_FALSE(Form->TryApply());
  EXPECT_EQ(Form->StatusPane_Msg->text(), "No room for another window");
  Win.Fail = false;
  Form->Apply();
  // A successful Apply also clears the message of the failed one.
  EXPECT_EQ(Form->StatusPane_Msg->text(), "");
}

TEST_F(CtrlFormTest, ViewShowsTextFilesOnly) {
  AddTextFile("m1.txt", kTwoBlocks);
  AddBinarySet("meas.dat");
  Fill();
  Select(0, ccDataSet);
  Form->ViewFile();
  EXPECT_EQ(Form->EditForm()->Text(), kTwoBlocks);
  // Row 2 is the binary set, behind the two blocks of the text file.
  Select(2, ccDataSet);
  Form->ViewFile();
  EXPECT_EQ(Form->EditForm()->Text(), "Sorry, not yet implemented");
  Form->EditForm()->hide();
}

// A large file shows its beginning, whole lines, and the viewer is not bound to the file:
// laying out tens of megabytes stopped the program for a minute.
TEST_F(CtrlFormTest, ViewShowsTheBeginningOfALargeFile) {
  std::string text = "Frequency dB\n";
  // Lines are added until the text passes 3 << 20, which is 3145728 bytes. The running number
  // makes the lines differ, so the comparison below would notice a wrong starting place.
  for (int32_t i = 0; text.size() < (3u << 20); ++i) text += std::to_string(100 + i) + ".125 " + std::to_string(i % 90) + ".5\n";
  AddTextFile("large.txt", text);
  Fill();
  Select(0, ccDataSet);
  Form->ViewFile();
  const std::string shown = Form->EditForm()->Text();
  ASSERT_GT(shown.size(), 1000u);
  EXPECT_LT(shown.size(), text.size());
  // The shown text has to be an exact beginning of the file, and the line break at its end shows
  // that no line was cut in two.
  EXPECT_EQ(text.compare(0, shown.size(), shown), 0);
  EXPECT_EQ(shown.back(), '\n');
  // A name would tie the shortened text to the full file, so it stays empty, and the message pane
  // gives the size instead.
  EXPECT_TRUE(Form->EditForm()->FileName().empty());
  EXPECT_NE(Form->EditForm()->MessagePane()->text().toStdString().find("MB"), std::string::npos);
  EXPECT_TRUE(Form->EditForm()->Editor()->isReadOnly());
  // A small file afterwards is whole and editable.
  AddTextFile("small.txt", kTwoBlocks);
  Fill();
  // The set added last belongs to small.txt, as large.txt comes first in Sets.
  Select(static_cast<int32_t>(Sets.size()) - 1, ccDataSet);
  Form->ViewFile();
  EXPECT_EQ(Form->EditForm()->Text(), kTwoBlocks);
  EXPECT_FALSE(Form->EditForm()->Editor()->isReadOnly());
  Form->EditForm()->hide();
}

// A data file replaced by a fifo held the view's open until someone wrote to it (the dialog
// stood still); now the view says why it shows nothing. A read that waits is let go by
// opening the fifo for writing.
TEST_F(CtrlFormTest, ViewRefusesAFifo) {
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  const std::string fifo = (Root / "m1.txt").string();
  fs::remove(fifo);
  // The data sets were read while this was still a normal file, so the view is the first to meet
  // the fifo. Opening a fifo for reading normally blocks until a writer opens it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  kelo::testing::TScriptedUI ui;
  platform::IUIServices* previous = &platform::UIServices();
  platform::SetUIServices(&ui);
  // Has to be running before ViewFile is called, since a blocked view could not be released from
  // this thread.
  test::TFifoLetGo letGo(fifo);
  Select(0, ccDataSet);
  Form->ViewFile();
  const bool waited = letGo.Stop();
  // Put back before the checks, because a failing ASSERT leaves the function and ui is a local
  // object.
  platform::SetUIServices(previous);
  EXPECT_FALSE(waited) << "the view waited on the fifo";
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("Not a regular file"), std::string::npos) << ui.Messages[0];
  EXPECT_EQ(Form->EditForm()->Text(), "");
  Form->EditForm()->hide();
}

TEST_F(CtrlFormTest, WarningsColumnShowsMessages) {
  AddTextFile("m1.txt", kTwoBlocks);
  Fill();
  Sets[1]->Settings->AddWarning("Graph type switched to Cartesian because of x-axis range > 360 deg.");
  Sets[1]->Settings->AddMessage("Another note");
  Form->UpdateWarnings();
  EXPECT_EQ(Form->CellText(ccWarnings, 0), "");
  EXPECT_FALSE(Form->CellText(ccWarnings, 1).empty());
  // One warning and one message give two lines in the tooltip and therefore one line break.
  EXPECT_EQ(Form->Grid->item(1, ccWarnings)->toolTip().count('\n'), 1);
  // A narrow dialog widens (within the screen) until a warning reads whole: a cut one does
  // not say why.
  Sets[0]->Settings->AddWarning("Currently used ICF Link Filter would not match imported data-file(s): " +
                                std::string(240, 'x') + ".txt");
  Form->resize(480, 300);
  Form->show();
  // Lets the window take its size of 480 first, so that the widening measured below comes from
  // UpdateWarnings.
  QApplication::processEvents();
  Form->UpdateWarnings();
  QApplication::processEvents();
  const QTableWidgetItem* cell = Form->Grid->item(0, ccWarnings);
  const int text = Form->Grid->fontMetrics().horizontalAdvance(cell->text());
  const int room = Form->screen()->availableGeometry().width();
  EXPECT_GT(Form->width(), 480);
  EXPECT_LE(Form->width(), std::max(room, 480));
  // On a small screen the dialog may reach the edge before the text fits. The full width is
  // required only if more than 40 pixels of the screen were left.
  if (Form->width() < room - 40) {
    EXPECT_GE(Form->Grid->columnWidth(ccWarnings), text);
  }
  Form->hide();
  Form->Graphs().ResetMessages();
  Form->UpdateWarnings();
  // Clearing the messages doesn't touch the grid by itself, so the cell is checked after
  // UpdateWarnings.
  EXPECT_EQ(Form->CellText(ccWarnings, 1), "");
}

// The format and level cells read whole ("Sound pressure 20 µPa", "Ampl + Phase (peak)").
TEST_F(CtrlFormTest, FormatAndLevelCellsReadWhole) {
  std::string spl = "Freq SPL Phase\n", ohm = "Freq Impedance Phase\n";
  for (int i = 0; i < 40; ++i) {
    // Forty logarithmic steps from 20 to 20000. One file holds levels and phase, the other
    // impedance and phase, so that long format and level names appear in the cells.
    const double f = 20.0 * std::pow(1000.0, i / 39.0);
    spl += std::to_string(f) + " " + std::to_string(85.0 - i * 0.1) + " " + std::to_string(-i * 4.0) + "\n";
    ohm += std::to_string(f) + " " + std::to_string(6.0 + i * 0.5) + " " + std::to_string(30.0 - i) + "\n";
  }
  AddTextFile("resp.frd", spl);
  AddTextFile("woofer.zma", ohm);
  Fill();
  for (const int32_t c : {ccFormat, ccLevel})
    for (int32_t r = 0; r < 2; ++r) {
      const int text = Form->Grid->fontMetrics().horizontalAdvance(Form->Grid->item(r, c)->text());
      // Strictly greater, because the cell needs some margin beside the text.
      EXPECT_GT(Form->Grid->columnWidth(c), text) << Form->Grid->item(r, c)->text().toStdString();
    }
}

TEST_F(CtrlFormTest, FormatBox) {
  TWekFormatTypeBox box;
  ASSERT_EQ(box.count(), 8);
  EXPECT_EQ(box.itemText(0).toStdString(), "Real (peak)");
  box.SelectType(df_LeveldB_Phase);
  EXPECT_EQ(box.SelectedType(), df_LeveldB_Phase);
  box.SelectType(42);
  // A number that isn't in the list selects the real format instead of leaving the box without a
  // choice.
  EXPECT_EQ(box.SelectedType(), df_Real);
  // The two level formats share a colour, with or without phase, while real and amplitude formats
  // differ.
  EXPECT_EQ(TWekFormatTypeBox::ItemColor(df_LeveldB, 0), TWekFormatTypeBox::ItemColor(df_LeveldB_Phase, 0));
  EXPECT_NE(TWekFormatTypeBox::ItemColor(df_Real, 0), TWekFormatTypeBox::ItemColor(df_Ampl_Phase, 0));
  // Every level type has to survive the way into a cell text and back, or reading a cell would
  // change the setting. The second loop does the same for the other value of the first argument.
  for (int32_t t = 0; t < 8; ++t) EXPECT_EQ(LevelFromCellText(0, LevelCellText(0, t)), t);
  for (int32_t t = 0; t < 8; ++t) EXPECT_EQ(LevelFromCellText(1, LevelCellText(1, t)), t);
}

// With KELO_RENDER_DIR set, a picture of the filled dialog to look at.
TEST_F(CtrlFormTest, Render) {
  const char* dir = getenv("KELO_RENDER_DIR");
  if (!dir) GTEST_SKIP();
  AddTextFile("hor_0deg.txt", kTwoBlocks);
  AddTextFile("hor_30deg.txt", kTwoBlocks);
  AddBinarySet("woofer.dat");
  Fill();
  // Index 3 is the second block of hor_30deg.txt: rows 0 and 1 belong to the first file and 2 and
  // 3 to the second.
  Sets[3]->Settings->AddWarning("Graph type switched to Cartesian because of x-axis range > 360 deg.");
  Form->UpdateWarnings();
  Form->Grid->item(2, ccSkip)->setCheckState(Qt::Checked);
  Select(1, ccDomain);
  ASSERT_TRUE(Form->grab().save(QString("%1/ctrl_form.png").arg(dir)));
  // The cell editors in place.
  Form->Grid->openPersistentEditor(Form->Grid->item(0, ccFormat));
  Form->Grid->openPersistentEditor(Form->Grid->item(1, ccLevel));
  Form->Grid->openPersistentEditor(Form->Grid->item(3, ccWarnings));
  Form->Grid->openPersistentEditor(Form->Grid->item(4, ccFormat));  // not a text file: no editor
  ASSERT_TRUE(Form->grab().save(QString("%1/ctrl_form_editors.png").arg(dir)));
}

}  // namespace

TEST(CtrlFormFonts, GridGrowsWithALargeFont) {
  kelo::testing::TestApp();
  const QFont saved = QApplication::font();
  QFont big = saved;
  big.setPointSize(18);
  // Set before the form is built, since the sizes checked here are those the form has right after
  // construction. The checks in the block are EXPECTs, so a failure still reaches the line that
  // restores the font.
  QApplication::setFont(big);
  {
    TForm_Ctrl form;
    const QFontMetrics fm(form.Grid->font());
    EXPECT_GT(form.Grid->horizontalHeader()->height(), fm.height());
    EXPECT_GT(form.Grid->verticalHeader()->defaultSectionSize(), fm.height());
    for (int c = 0; c < form.Grid->columnCount(); ++c)
      EXPECT_GT(form.Grid->columnWidth(c), fm.horizontalAdvance(form.Grid->horizontalHeaderItem(c)->text())) << c;
    // Cell texts as the dialog shows them fit too.
    EXPECT_GT(form.Grid->columnWidth(2), fm.horizontalAdvance("Level dB + Phase"));
    EXPECT_GT(form.Grid->columnWidth(3), fm.horizontalAdvance("Sound pressure"));
  }
  // The font belongs to the whole application and would change the sizes in later tests. Restoring
  // it here also prepares the check of the usual row height.
  QApplication::setFont(saved);
  TForm_Ctrl form;
  EXPECT_EQ(form.Grid->verticalHeader()->defaultSectionSize(), 21);  // the usual font keeps the usual rows
}
