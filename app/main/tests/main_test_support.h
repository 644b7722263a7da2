/*
 * Runs the main window's project handling with no dialog: prompts and questions return values a
 * test sets in fields, and prompts, counts and posted messages are kept for checking. TTestMain
 * owns the document windows in Windows, while the tree and tabs are child widgets that refer to
 * them. Parts() lends this state to the block reader and writer. After a read, AfterProjectLoaded
 * ties the tree and tabs to the new windows, and MainTest supplies the maker those reads need.
 */
#pragma once
// A main window for the tests: document windows of a test kind, the project
// tree and the view tabs, written and read through the program's project block.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "graph/style/style_manager.h"
#include "app/docwin/calcbase.h"
#include "app/docwin/tests/docwin_test_support.h"
#include "app/main/filer.h"
#include "app/main/project_block.h"
#include "app/main/treeview.h"
#include "app/main/views.h"
#include "app/main/winfactory.h"
#include "foundation/stream/streamer.h"

namespace kelo::testing {

constexpr int32_t TestWindowKind = 0;

// The caller owns the returned window until AddWindow takes it over.
inline TForm_Wek_Base* NewTestWindow(const std::string& Title, TRect Bounds = {10, 10, 209, 159}) {
  auto* w = new TTestWindow(TestWindowKind);
  w->AssignLinkIds();
  w->Settings().Title = Title;
  w->SetStoredBounds(Bounds);
  return w;
}

class TTestMain : public TForm_MainBase {
 public:
  TTestMain() {
    Tree = new QTreeWidget(this);
    Tabs = new QTabBar(this);
  }
  // Frees the windows while Tree and Tabs still exist, since Qt deletes child widgets only later,
  // in the base destructor.
  ~TTestMain() override { clearWindows(); }

  // Takes ownership of W, so the same pointer must not be added twice.
  void AddWindow(TForm_Wek_Base* W, const std::string& Folder = {}) {
    Windows.emplace_back(W);
    AddWindowNode(W, Folder, Tree);
    AddWindowToAllViews(W, Tabs);
  }
  std::vector<TForm_Wek_Base*> WindowList() const {
    std::vector<TForm_Wek_Base*> out;
    for (const auto& w : Windows) out.push_back(w.get());
    return out;
  }

  // The program's own project block over the test's windows.
  TProjectParts Parts() {
    TProjectParts p;
    // A snapshot of raw pointers; MakeWindow and DropWindow below change Windows, not this list.
    p.Windows = WindowList();
    p.Tree = Tree;
    p.Tabs = Tabs;
    // These pointers and the callbacks' captured this reach into the object, so a read changes its
    // members directly and the parts must not outlive it.
    p.TileColumns = &TileColumns;
    p.Picture = &Picture;
    p.Styles = &Styles;
    p.MakeWindow = [this](int32_t Kind) -> TForm_Wek_Base* {
      TForm_Wek_Base* w = CreateWekWindow(Kind, nullptr, cm_Loading);
      // Owned from the moment it is made; a null window is passed on but never stored.
      if (w) Windows.emplace_back(w);
      return w;
    };
    p.DropWindow = [this](TForm_Wek_Base* W) {
      // Erasing the entry deletes the window, so W dangles afterwards; an unknown pointer removes
      // nothing.
      std::erase_if(Windows, [W](const std::unique_ptr<TForm_Wek_Base>& O) { return O.get() == W; });
    };
    return p;
  }
  void SaveProject(TQStreamer& S) override {
    TProjectParts p = Parts();
    WriteProjectBlock(S, p);
  }
  void LoadProject(TQStreamer& S, const TFileIdInfo&) override {
    TProjectParts p = Parts();
    ReadProjectBlock(S, p);
  }
  void AfterProjectLoaded() override {
    const std::vector<TForm_Wek_Base*> list = WindowList();
    // Ids are settled before the tree and views are linked to the same list.
    TForm_Wek_Base::MakeWindowIdsUnique(list);
    LinkTree(Tree, list);
    LinkViews(Tabs, list);
    // A project that brought no views still ends with one tab.
    if (Tabs->count() == 0) AddView(Tabs, 2, 0, &list, false);
  }
  void ClearForOpen() override {
    clearWindows();
    Tree->clear();
    ClearViews(Tabs);
  }
  void ClearForNew() override {
    ClearForOpen();
    AddView(Tabs, 2, 0, nullptr, false);
    TForm_MainBase::ClearForNew();
  }
  bool ConfirmDiscard() override {
    ++DiscardQuestions;
    return DiscardAnswer;
  }
  std::string GetProjectIdent() override { return "Tumlex KELO_Project 000 1.000"; }
  std::string GetOlderProjectIdent() override { return "HV Wek 000 1.000"; }
  std::string GetProjectFileExt() override { return "kelo"; }
  std::string GetFileFilter(int32_t Kind) override {
    return Kind == 4 ? "KELO projects (*.kelo)|*.kelo|KELO forms (*.kelf)|*.kelf" : "";
  }
  bool TryOpenFormFile(const std::string& Name) override {
    FormFiles.push_back(Name);
    return FormAnswer;
  }
  // Records only the suggested name and leaves the reference argument as the caller set it.
  std::string PromptOpenFileName(const std::string&, const std::string&, const std::string& Suggested,
                                 int32_t&) override {
    OpenPrompts.push_back(Suggested);
    return OpenAnswer;
  }
  std::string PromptSaveFileName(const std::string&, const std::string&, const std::string&) override {
    ++SavePrompts;
    return SaveAnswer;
  }
  bool RunFileProtection(const std::string&) override {
    ++ProtectionShown;
    return ClaimOwnership;
  }
  // Messages are only stored, so nothing they would trigger runs.
  void PostMainMessage(uint32_t Msg, int64_t W, int64_t L) override { Posted.push_back({Msg, W, L, true}); }
  // W = -1000 matches any WParam: with 1 and 2 posted under one Msg, the default counts 2 and W =
  // 2 counts 1.
  int PostedCount(uint32_t Msg, int64_t W = -1000) const {
    int n = 0;
    for (const auto& m : Posted) n += m.Msg == Msg && (W == -1000 || m.WParam == W);
    return n;
  }

  QTreeWidget* Tree;
  QTabBar* Tabs;
  int32_t TileColumns = 2;
  TPictureExportSettings Picture;
  TStyleManager Styles{StyleSlotCount};
  std::vector<std::unique_ptr<TForm_Wek_Base>> Windows;
  std::vector<platform::TRecordingMainWindowSink::TMessage> Posted;
  std::vector<std::string> FormFiles, OpenPrompts;
  std::string OpenAnswer, SaveAnswer;
  int SavePrompts = 0, DiscardQuestions = 0, ProtectionShown = 0;
  bool DiscardAnswer = false, ClaimOwnership = false, FormAnswer = true;

 private:
  void clearWindows() { Windows.clear(); }
};

// Registers the test window kind for the fixture's lifetime.
class MainTest : public DocWinTest {
 protected:
  void SetUp() override {
    DocWinTest::SetUp();
    RegisterWindowKind(TestWindowKind, [](QWidget*, int32_t) -> TForm_Wek_Base* {
      return new TTestWindow(TestWindowKind);
    });
  }
  void TearDown() override {
    // Leaves the kind without a maker instead of restoring an earlier one, so fixtures needing the
    // standard window must register it again.
    RegisterWindowKind(TestWindowKind, nullptr);
    DocWinTest::TearDown();
  }
};

// The tree as text: one line per node, indented by depth, "[F]" for folders, "#tag".
inline std::string TreeText(QTreeWidget* Tree) {
  // A folder "A" tagged "T" holding a window "W" gives "[F]A#T", then "W" indented by two spaces,
  // each line ended by a newline.
  std::string out;
  for (QTreeWidgetItem* n : TreeNodes(Tree)) {
    int depth = 0;
    for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) ++depth;
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    TWekNodeData* d = GetNodeData(n);
    if (d && d->Kind == nk_Folder) out += "[F]";
    out += n->text(0).toStdString();
    if (d && !d->Tag.empty()) out += "#" + d->Tag;
    out += "\n";
  }
  return out;
}

}  // namespace kelo::testing
