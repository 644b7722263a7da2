// The action module, the new-window chooser and the main window's commands:
// action lists and tags, the update rules, style menus, copies and
// conversions, tree moves, deleting folders and the view-switch timer.
#include "app/main/actions.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "app/docwin/calcbase.h"
#include "app/docwin/tests/docwin_test_support.h"
#include "app/editor/editor_form.h"
#include "app/main/chooser.h"
#include "app/main/commands.h"
#include "app/start/doc_windows.h"
#include "curves_window/window/wekgraph.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "app/main/mainform.h"
#include "app/start/program.h"
#include "app/main/treedrag.h"
#include "app/main/treeview.h"
#include "app/main/views.h"
#include "app/main/winfactory.h"
#include "app/editor/graph_panel.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/help.h"
#include "app/prefs/prefs_dialogs.h"
#include "foundation/ui/richedit.h"
#include "platform/main_window_sink.h"
#include "style_editors/picture/picture_form.h"
#include "transfer/engine/wek_main.h"
#include "transfer/ui/import_prefs_dialog.h"
#include "foundation/ui/dialogs.h"
#include "graph/base/graph_files.h"
#include "graph/base/graph_messages.h"

using namespace kelo;
using namespace kelo::testing;
namespace fs = std::filesystem;

namespace {

// A driver-parameter window whose processing runs until told to stop.
class TBusyWindow : public TForm_Wek_Base {
 public:
  // The kind number passed to the base is fixed at 2, the slot under which SetUp registers this
  // class. The two must agree, because the tests ask for kind 2 and cast the result back to this
  // type.
  TBusyWindow(QWidget* Main, int32_t Mode) : TForm_Wek_Base(Main, Mode, 2) {}
  // No thread runs here: the flag alone stands for the processing. A test raises it by hand, and
  // TerminateThread lowers it before it returns, so the effect of an abort can be checked on the
  // next line without waiting.
  bool IsThreadRunning() override { return Busy; }
  void TerminateThread() override { Busy = false; }
  bool Busy = false;
};

// The engine's Open dialog, counted and cancelled.
class TCountingOpenDialog : public IWekOpenDialog {
 public:
  // The dialog holds a reference and not a counter of its own, since it is handed over to the
  // import engine and the test could not reach it there. The referenced counter has to live as
  // long as a request can still run the dialog.
  explicit TCountingOpenDialog(int& Count) : FCount(Count) {}
  bool Execute(const std::string&, const std::string&, const std::string&, TStringVector&) override {
    ++FCount;
    // False is the answer of a cancelled dialog, and the list of names is left untouched. An
    // import request is thus counted but brings no file, so the tests can count prompts without an
    // import job starting.
    return false;
  }

 private:
  int& FCount;
};

class TPromptingMain : public TForm_WekMain {
 public:
  // The initialiser of Prompts has run before this body, so the dialog binds to a counter that
  // already holds 0. The engine belongs to the base class and outlives Prompts during destruction,
  // hence the dialog must not be run from the base destructor.
  TPromptingMain() { ImportEngine().SetOpenDialog(std::make_unique<TCountingOpenDialog>(Prompts)); }
  int Prompts = 0;
};

class ActionsTest : public DocWinTest {
 protected:
  void SetUp() override {
    TestApp();
    StartKeloShell();
    RegisterStandardWindowKinds();
    RegisterWindowKind(2, [](QWidget* M, int32_t Mode) -> TForm_Wek_Base* { return new TBusyWindow(M, Mode); });
    DocWinTest::SetUp();
    // The process id in the folder name keeps two test programs running at the same time from
    // sharing settings and pictures. Tests of one program reuse the name, which works because
    // TearDown removes the folder each time.
    Dir = fs::temp_directory_path() / ("kelo_actions_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    // Set before the main window is made, so that configuration paths looked up through this
    // variable from then on lie in the test's own folder and not in the user's.
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    Main = std::make_unique<TPromptingMain>();
    Main->resize(1000, 700);
    Main->show();
    // The parameters are emptied and the welcome document is switched off before the first Pump.
    // Work that start-up leaves to the event loop therefore finds both settings in place and opens
    // no document, and the tests can count windows from zero.
    Main->Filer().Params = {};
    Main->SkipWelcome = true;
    Pump();
    Pump();
    // A borrowed pointer: the action module belongs to the main window and is gone after
    // Main.reset(). It must not be used in TearDown.
    A = Main->Actions;
  }
  void TearDown() override {
    // The window goes first, while its kinds and its settings folder still exist. The Pump after
    // it lets deletions and messages queued by the closing run before the registrations are
    // emptied and the folder is removed.
    Main.reset();
    Pump();
    // Other fixtures of this program expect no window kinds of ours.
    for (int32_t k = 0; k <= 5; ++k) RegisterWindowKind(k, {});
    fs::remove_all(Dir);
    DocWinTest::TearDown();
  }
  // Looks an action up by its object name. The check for null does not end the test, it only
  // prints the name, and callers use the result at once, so the name has to be one that the action
  // module knows.
  QAction* Act(const char* Name) {
    QAction* a = A->Action(Name);
    EXPECT_NE(a, nullptr) << Name;
    return a;
  }
  // Refreshes the state of all actions before reading this one, because an action keeps its last
  // state until the update rules run. Captions and hints are renewed by the same pass, which is
  // why several tests read a text right after calling this.
  bool Enabled(const char* Name) {
    A->UpdateAll();
    return Act(Name)->isEnabled();
  }
  // A new editor holding copies of Source's graphs, made the active window.
  TForm_Editor* ActiveEditorHolding(TForm_Wek_Base* Source) {
    // Kind 5 is the editor. If that kind made another class the cast gives null and the callers
    // stop on their own assertion. The editor is activated explicitly after the copying, with a
    // Pump on either side, so that the caller can rely on it being the active document window.
    auto* editor = dynamic_cast<TForm_Editor*>(Main->NewDocWindow(5, {}));
    if (!editor) return nullptr;
    editor->InsertGraphsOfWindow(Source);
    Pump();
    Main->MdiArea->setActiveSubWindow(editor->SubWindow());
    Pump();
    return editor;
  }
  // The entry is searched anew on each call instead of being kept, so the result is still right
  // after a test has moved entries between folders.
  QTreeWidgetItem* Node(TForm_Wek_Base* W) { return FindWindowNode(TreeNodes(Main->TreeView_Project), W); }
  std::vector<std::string> TreeTexts(QTreeWidgetItem* Parent) {
    std::vector<std::string> out;
    for (int i = 0; i < Parent->childCount(); ++i) out.push_back(Parent->child(i)->text(0).toStdString());
    return out;
  }
  fs::path Dir;
  std::unique_ptr<TPromptingMain> Main;
  TActions_WekMain* A = nullptr;
};

// Looks through the top level of the menu bar only and compares object names, not captions, so a
// changed caption or access key does not matter. Null when no menu has the name.
QMenu* findMenu(QMenuBar* Bar, const char* Name) {
  for (QAction* a : Bar->actions())
    if (a->menu() && a->menu()->objectName() == Name) return a->menu();
  return nullptr;
}

}  // namespace

TEST_F(ActionsTest, NineListsHoldTheirActionsWithCaptionsKeysAndTags) {
  // The sizes are exact, so an action added to a list or taken from it needs its number changed
  // here too. Together the nine lists hold 117 entries.
  const std::pair<TActionListId, size_t> sizes[] = {{al_Edit, 9},       {al_File, 14},  {al_Pref, 7},
                                                    {al_Help, 5},       {al_Processing, 27}, {al_View, 10},
                                                    {al_Graph, 18},     {al_Window, 12}, {al_RichEditor, 15}};
  for (auto [list, n] : sizes) EXPECT_EQ(A->ActionList(list).size(), n) << list;

  struct TCase {
    const char* Name;
    const char* Caption;
    const char* Keys;
    int32_t Tag;
  };
  // Each row gives the expected object name, caption, key text and tag. An action with two keys
  // lists them in their order, joined by a comma and a blank: Replace has to answer "Ctrl+R,
  // Ctrl+H", and the same keys the other way round would fail.
  const TCase cases[] = {
      {"QActionCopy", "&Copy", "Ctrl+C", 0},
      {"QActionDelete", "&Delete", "Ctrl+Del", 0},
      {"Action_File_NewForm", "New &graphs, editors, etc...", "Ctrl+G", 0},
      {"Action_File_Exit", "E&xit", "Alt+F4", 0},
      {"Action_Proc_Abort", "Abort", "Ctrl+F9", 0},
      {"Action_Proc_Trend", "&Trend analysis", "", 101},
      {"Action_Proc_Mirror", "Mirror data", "", 102},
      {"Action_Proc_Fourier", "Fourier &general...", "", 100},
      {"Action_Graph_DuplicateGraph", "&Duplicate graph", "F4", 200},
      {"Action_RV_Replace", "&Replace", "Ctrl+R, Ctrl+H", 0},
  };
  for (const TCase& c : cases) {
    QAction* a = Act(c.Name);
    EXPECT_EQ(a->text().toStdString(), c.Caption) << c.Name;
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts()) keys << k.toString();
    EXPECT_EQ(keys.join(", ").toStdString(), c.Keys) << c.Name;
    EXPECT_EQ(ActionTag(a), c.Tag) << c.Name;
  }
  // Hints break lines where the table has "\r".
  EXPECT_EQ(Act("QActionCopy")->toolTip().toStdString(), "Copy item \nto clipboard");
  // Work of later parts: disabled, and the hint says so.
  A->UpdateAll();
  for (const char* n : {"Action_Proc_CalcCoord"}) {
    EXPECT_FALSE(Act(n)->isEnabled()) << n;
    EXPECT_NE(Act(n)->toolTip().toStdString().find(SNotYetHint), std::string::npos) << n;
  }
  // Finished commands are enabled in every state, the help ones without a help file too.
  for (const char* n : {"Action_Help_About", "Action_Help_PrgUpdate", "Action_Help_Content", "Action_Help_Context"}) {
    EXPECT_TRUE(Act(n)->isEnabled()) << n;
    EXPECT_EQ(Act(n)->toolTip().toStdString().find(SNotYetHint), std::string::npos) << n;
  }
  for (const char* n : {"QActionStyle", "Action_File_SaveText", "Action_File_OpenText"})
    EXPECT_EQ(Act(n)->toolTip().toStdString().find(SNotYetHint), std::string::npos) << n;
  // The main menu has its nine menus.
  for (const char* m : {"Menu_File", "Menu_Edit", "Menu_View", "Menu_Graph", "Menu_Editor", "Menu_Processing",
                        "Menu_Preferences", "Menu_Window", "Menu_Help"})
    EXPECT_NE(findMenu(Main->menuBar(), m), nullptr) << m;
}

TEST_F(ActionsTest, ProcessingKindsMapToTheirActions) {
  // The table covers the shared and the empty cases: kinds 3 and 25 lead to one action, while 0,
  // 7, 11, 14 and 27 lie between or beside kinds that have an action and yet have none. The values
  // -1 and 28 check that numbers beyond the table give null too.
  const std::pair<int32_t, const char*> cases[] = {
      {1, "Action_Proc_ProcWinPart"}, {6, "Action_Proc_LogSamSmo"}, {19, "Action_Proc_FourierResponse"},
      {3, "Action_Proc_CalcXAxis"},   {25, "Action_Proc_CalcXAxis"}, {26, "Action_Proc_CalcCoord"},
      {0, nullptr}, {7, nullptr}, {11, nullptr}, {14, nullptr}, {27, nullptr}, {-1, nullptr}, {28, nullptr}};
  for (auto [kind, name] : cases) {
    QAction* a = A->ActionForProcessingKind(kind);
    // The empty case is compared with null directly, so that the lookup by name is never given a
    // null name.
    if (name)
      EXPECT_EQ(a, A->Action(name)) << kind;
    else
      EXPECT_EQ(a, nullptr) << kind;
  }
}

TEST_F(ActionsTest, WorkRunningDisablesPreferencesAndEnablesAbort) {
  auto* w = dynamic_cast<TBusyWindow*>(Main->NewDocWindow(2, {}));
  ASSERT_NE(w, nullptr);
  const char* prefs[] = {"Action_Pref_General", "Action_Pref_Proc", "Action_Pref_Graph", "Action_Pref_Import",
                         "Action_Pref_ImportCtrl"};
  // Busy comes first and idle second, so both directions of the change are seen. The five
  // preference actions and Abort have to be exact opposites: with Busy true the preferences are
  // grey and Abort is live, with Busy false the reverse.
  for (bool busy : {true, false}) {
    w->Busy = busy;
    A->UpdateAll();
    for (const char* p : prefs) EXPECT_EQ(Act(p)->isEnabled(), !busy) << p;
    EXPECT_EQ(Act("Action_Proc_Abort")->isEnabled(), busy);
  }
  // The flag is raised behind the actions' back, so Abort is still grey from the idle round.
  // Without the update the trigger would do nothing, because Qt ignores a trigger on a disabled
  // action.
  w->Busy = true;
  A->UpdateAll();
  Act("Action_Proc_Abort")->trigger();
  EXPECT_FALSE(w->Busy);
  EXPECT_FALSE(Enabled("Action_Proc_Abort"));
}

TEST_F(ActionsTest, StyleManagerCommandNeedsItsDialogAndSaysWhyItIsGreyed) {
  // The hooks are one shared set for the whole process. A copy is taken before anything is changed
  // and put back at the end, otherwise later tests would find this test's lambda, which refers to
  // a local variable that no longer exists.
  TEditorStyleHooks& hooks = EditorStyleHooks();
  const TEditorStyleHooks saved = hooks;
  if (!hooks.CreateCurrentEditorStyle)
    hooks.CreateCurrentEditorStyle = [] { return std::make_unique<TEditorStyleValue>(); };
  int shown = 0;
  // False runs before true so that the loop ends with a dialog hook installed, which the trigger
  // below needs.
  for (bool dialog : {false, true}) {
    hooks.ShowStyleManager = nullptr;
    // The comma expression counts the call and then returns true as the hook's answer. Because the
    // counter is captured by reference, the trigger below can be seen to have opened the dialog
    // exactly once.
    if (dialog) hooks.ShowStyleManager = [&shown](bool, int32_t, const std::string&) { return ++shown, true; };
    EXPECT_EQ(Enabled("Action_Pref_StyleManager"), dialog);
    // The hint text has to be present exactly when the dialog is missing. Comparing the two
    // conditions for equality checks both halves: the hint appears while the command is greyed and
    // is taken away again once the command works.
    EXPECT_EQ(Act("Action_Pref_StyleManager")->toolTip().toStdString().find(SNotYetHint) != std::string::npos, !dialog);
  }
  Act("Action_Pref_StyleManager")->trigger();
  EXPECT_EQ(shown, 1);
  hooks = saved;
}

TEST_F(ActionsTest, TileCaptionShowsTheColumnsAndWindowActionsNeedWindows) {
  EXPECT_FALSE(Enabled("Action_Win_TileAgain"));
  Main->NewDocWindow(0, {});
  // The caption takes its number from the current view's columns, here 3. It is rewritten by the
  // update pass inside Enabled, so the text is compared after that call and not before.
  SetCurrentViewColumns(Main->TabControl_Views, 3);
  EXPECT_TRUE(Enabled("Action_Win_TileAgain"));
  EXPECT_EQ(Act("Action_Win_TileAgain")->text().toStdString(), "&Tile to 3 column(s)");
  EXPECT_TRUE(Enabled("Action_Win_MoveTopLeft"));
  // With the tree panel shown the frame's minimized windows are not arranged.
  EXPECT_FALSE(Enabled("Action_Win_ArrangeIcons"));
}

TEST_F(ActionsTest, NewWindowFromTaggedItemsOrTheChooser) {
  int chooser = 0;
  // The chooser is replaced by a counter, since the real one is a modal dialog. The counter then
  // shows which way a command took: a tagged item makes its window directly and leaves the count
  // alone, an untagged one raises it.
  A->RunChooser = [&] { ++chooser; };
  A->UpdateAll();
  QAction* polar = nullptr;
  for (QAction* a : A->PopMenu_New->actions())
    if (a->text() == "New polar graph") polar = a;
  ASSERT_NE(polar, nullptr);
  // The tag of a New item is the window kind plus one, so the polar kind 3 carries 4. The offset
  // leaves 0 free to mean that no kind was named, and that is the case in which the chooser is
  // asked.
  EXPECT_EQ(ActionTag(polar), 4);
  EXPECT_TRUE(polar->shortcut().isEmpty());
  polar->trigger();
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  EXPECT_EQ(Main->DocWindows()[0]->WindowKind(), 3);
  EXPECT_EQ(chooser, 0);
  Act("Action_File_NewForm")->trigger();  // the File menu's item: no tag
  EXPECT_EQ(chooser, 1);
  EXPECT_EQ(Main->DocWindows().size(), 1u);
}

TEST_F(ActionsTest, StyleMenusFollowTheStylesAndAVanishedStyleStillOpensTheWindow) {
  std::vector<std::string> layouts = {"Plain", "Dark"};
  // The lambda refers to the list and does not copy it, so changing the list later takes a style
  // away without the menus being rebuilt. That is how a menu item can still name a style that no
  // longer exists.
  A->StyleNames = [&](int32_t Kind) { return Kind == 0 ? layouts : std::vector<std::string>{"Report"}; };
  A->RebuildStyleMenus();
  ASSERT_EQ(A->PopMenu_Styles_GraphLayout->actions().size(), 2);
  // Items are numbered from one, and the number is the access key. The second style "Dark" becomes
  // "&2 Dark"; a click passes the text on without the ampersand as "2 Dark", and the number has to
  // be taken off again to find the style.
  EXPECT_EQ(A->PopMenu_Styles_GraphLayout->actions()[1]->text().toStdString(), "&2 Dark");
  ASSERT_EQ(A->PopMenu_Styles_Editor->actions().size(), 1);

  // The last argument is the tag of the button the menu was dropped from, which is again the kind
  // plus one. Tag 4 stores the style in slot 3 and opens a polar window.
  A->StyleItemClicked(A->PopMenu_Styles_GraphLayout, "2 Dark", 4);  // dropped from the polar button
  EXPECT_EQ(Main->NewControlStyleNames()[3], "Dark");
  layouts = {"Plain"};  // "Dark" vanished meanwhile
  Main->NewControlStyleNames()[0] = "Plain";
  // Tag 1 means kind 0. The name is no longer in the list, so slot 0 has to keep "Plain", but the
  // window is opened all the same. The list of kinds below proves this by the 0 in its middle.
  A->StyleItemClicked(A->PopMenu_Styles_GraphLayout, "2 Dark", 1);
  EXPECT_EQ(Main->NewControlStyleNames()[0], "Plain");
  A->StyleItemClicked(A->PopMenu_Styles_GraphLayout, "1 Plain", 0);  // no button: nothing
  // The editor menu needs no button: with tag 0 it still leads to kind 5, whereas the layout menu
  // with tag 0 has no kind to go by. The three windows are therefore 3, 0 and 5, in the order of
  // the clicks.
  A->StyleItemClicked(A->PopMenu_Styles_Editor, "1 Report", 0);
  EXPECT_EQ(Main->NewControlStyleNames()[5], "Report");
  std::vector<int32_t> kinds;
  for (TForm_Wek_Base* w : Main->DocWindows()) kinds.push_back(w->WindowKind());
  EXPECT_EQ(kinds, (std::vector<int32_t>{3, 0, 5}));
}

TEST_F(ActionsTest, ChooserListsStylesAndRemembersItsPage) {
  // One slot per window kind, and the dialog writes the choice back into this array through the
  // pointer it is given. "Gone" is left out of the offered names on purpose, to try a stored style
  // that has been deleted.
  std::array<std::string, 7> styles{"Gone", "", "", "Dark", "", "", ""};
  std::vector<int32_t> opened;
  // Names are offered for kind 0 alone, yet the box of kind 3 has to show "Dark". The graph kinds
  // therefore share the layout names asked for under kind 0, while the editor kind asks on its own
  // and gets an empty list.
  auto names = [](int32_t Kind) {
    return Kind == 0 ? std::vector<std::string>{"Plain", "Dark"} : std::vector<std::string>{};
  };
  // The remembered page is shared by all choosers of the process, so it is set to 0 before the
  // first dialog and again at the end. A page left by another test would otherwise decide the
  // result.
  TForm_New::LastPage() = 0;
  {
    TForm_New dlg(Main.get(), names, styles.data(), 7, [&](int32_t K) { opened.push_back(K); });
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Create a new form");
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0);
    EXPECT_EQ(dlg.Combos[3]->currentText().toStdString(), "Dark");   // the kind's style
    EXPECT_EQ(dlg.Combos[0]->currentText().toStdString(), "Plain");  // a deleted style: the first entry
    EXPECT_EQ(dlg.Combos[5]->count(), 0);                            // no editor style
    // With an empty style box the click must still open the kind and leave its slot empty. It is
    // the first entry of the opened list, before kind 1.
    dlg.Button_Click(dlg.Buttons[5]);
    EXPECT_EQ(styles[5], "");
    // A selection in the box alone changes nothing yet: the slot takes the name when the kind's
    // button is clicked. Index 1 of "Plain", "Dark" gives "Dark" for slot 1.
    dlg.Combos[1]->setCurrentIndex(1);
    dlg.Button_Click(dlg.Buttons[1]);
    EXPECT_EQ(styles[1], "Dark");
    dlg.Button_Click(&dlg);  // another sender: nothing
    // The page is changed and the dialog then rejected, so the page has to be remembered even when
    // the user cancels. The second dialog below is made afresh and must start on page 1.
    dlg.PageControl->setCurrentIndex(1);
    dlg.reject();
  }
  EXPECT_EQ(opened, (std::vector<int32_t>{5, 1}));
  TForm_New again(Main.get(), names, styles.data(), 7, {});
  EXPECT_EQ(again.PageControl->currentIndex(), 1);
  again.adjustSize();
  again.grab().save(QString::fromStdString((Dir / "chooser.png").string()));
  TForm_New::LastPage() = 0;
}

// Off-screen the dialog's close does not hand the focus back as a window system does, so this
// checks the outcome only; the fault itself showed on X11.
TEST_F(ActionsTest, AWindowMadeFromTheChooserComesToTheFront) {
  QApplication::setActiveWindow(Main.get());
  TForm_Wek_Base* old = Main->NewDocWindow(0, {});
  ASSERT_NE(old, nullptr);
  Pump();
  // The old window is given the focus first, so that there is a window the focus could return to
  // when the dialog closes. Without it the new window would come to the front with nothing
  // competing.
  old->setFocus();
  Pump();
  ASSERT_EQ(Main->ActiveDocWindow(), old);
  // The chooser's New, as a user clicks it: the window is made while the dialog is modal and active.
  OnModal = [](QDialog& D) {
    // The delay of 0 queues the click until D.exec() runs its event loop, so the button is pressed
    // while the dialog is truly modal. The dialog is also the timer's context object, so the click
    // is dropped should the dialog be gone before it is due.
    QTimer::singleShot(0, &D, [&D] {
      QApplication::setActiveWindow(&D);
      if (auto* dlg = dynamic_cast<TForm_New*>(&D)) dlg->Button_Click(dlg->Buttons[2]);
    });
    return D.exec();
  };
  RunNewFormChooser(*Main, [](int32_t) { return std::vector<std::string>{}; });
  OnModal = nullptr;
  QApplication::setActiveWindow(Main.get());
  // Activating a window can take several rounds of queued events, one posting the next. A generous
  // fixed number of rounds lets them all settle before the result is read.
  for (int32_t i = 0; i < 20; ++i) Pump();
  TForm_Wek_Base* made = Main->DocWindows().back();
  ASSERT_NE(made, old);
  EXPECT_EQ(made->WindowKind(), 2);
  EXPECT_EQ(Main->ActiveDocWindow(), made);
  // In stacking order the last entry of Qt's list is the topmost window. Being active and lying on
  // top are checked separately, since a window can have one without the other.
  EXPECT_EQ(Main->MdiArea->subWindowList(QMdiArea::StackingOrder).back(), made->SubWindow());
}

// The manual is the help: Help > Content opens its contents, F1 the page of the dialog or of
// the window being worked in, and a missing manual says where it was looked for.
TEST_F(ActionsTest, HelpContentAndF1OpenTheirPagesOfTheManual) {
  SetHelpFolder(KELO_DOCS_DIR);
  // Gives the page as file name with its fragment, for example "workspace.md#preferences", and
  // "(none)" without a help window. The folder is left out, so the results do not depend on where
  // the manual lies.
  auto shown = [] {
    THelpWindow* w = HelpWindow();
    if (!w) return std::string("(none)");
    const QUrl u = w->Source();
    return (u.fileName() + (u.hasFragment() ? "#" + u.fragment() : QString())).toStdString();
  };
  Act("Action_Help_Content")->trigger();
  EXPECT_EQ(shown(), "index.md");
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->isVisible());

  // F1 in the chooser of new windows (modal, so the active window), and its Help button, once enabled.
  std::vector<std::string> fromChooser;
  // The dialog is shown without running its own loop, so the handler can act on it step by step
  // and then return an answer itself. It has to be made the active window first, since the page of
  // F1 depends on it.
  OnModal = [&](QDialog& D) {
    D.show();
    QApplication::setActiveWindow(&D);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to the tab widget inside the dialog. Qt passes a key that a widget does not
    // accept on to its parents, so this also tries the way a key takes when some child has the
    // focus.
    QApplication::sendEvent(D.findChild<QTabWidget*>(), &f1);
    fromChooser.push_back(shown());
    // The help window is closed between the two attempts. Otherwise the second entry could simply
    // be the page left from F1, and a Help button that did nothing would go unnoticed.
    CloseHelpWindow();
    for (QPushButton* b : D.findChildren<QPushButton*>())
      if (b->text() == "&Help") {
        EXPECT_TRUE(b->isEnabled());
        b->click();
      }
    fromChooser.push_back(shown());
    D.hide();
    return int(QDialog::Rejected);
  };
  Act("Action_File_NewForm")->trigger();
  OnModal = nullptr;
  EXPECT_EQ(fromChooser, (std::vector<std::string>{"workspace.md#the-main-window", "workspace.md#the-main-window"}));

  // F1 in the general preferences, a tool window, from one of its fields.
  Act("Action_Pref_General")->trigger();
  ASSERT_NE(GenPrefsDialog(), nullptr);
  // An empty name matches any, so this is the first widget found below the dialog, whichever that
  // is. The key has to work from an arbitrary field and not just from the dialog itself.
  QWidget* field = GenPrefsDialog()->findChild<QWidget*>(QString(), Qt::FindChildrenRecursively);
  ASSERT_NE(field, nullptr);
  QApplication::setActiveWindow(GenPrefsDialog());
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(field, &f1);
  EXPECT_EQ(shown(), "workspace.md#preferences");
  GenPrefsDialog()->close();

  // F1 in the main window (the help window took the keyboard: the user comes back first): the
  // page of the document window being worked in, else the main window's.
  QApplication::setActiveWindow(Main.get());
  TForm_Wek_Base* curves = Main->NewDocWindow(0, {});
  ASSERT_NE(curves, nullptr);
  Pump();
  curves->GetMainGraph()->setFocus();
  Pump();
  // The main window is made active again right before the command, because opening or showing a
  // page can move the activation to the help window, and the page is chosen by where the user
  // works.
  QApplication::setActiveWindow(Main.get());
  Act("Action_Help_Context")->trigger();
  EXPECT_EQ(shown(), "graphs.md#curves-windows");
  // With the focus in the tree, the same command has to name the main window's page although a
  // curves window is still open. The focus decides, not the mere presence of a document window.
  Main->TreeView_Project->setFocus();
  Pump();
  QApplication::setActiveWindow(Main.get());
  Act("Action_Help_Context")->trigger();
  EXPECT_EQ(shown(), "workspace.md");
  EXPECT_TRUE(UI.Messages.empty());

  // No manual: a message names where it was looked for, and no window opens.
  CloseHelpWindow();
  // This folder is never created, so no manual can be found there. The help window has been closed
  // before, which lets the check for null prove that the failed request opened none.
  SetHelpFolder((Dir / "no-manual").string());
  Act("Action_Help_Content")->trigger();
  EXPECT_EQ(HelpWindow(), nullptr);
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], "The manual was not found: there is no index.md in\n" + (Dir / "no-manual").string() + "/");
  SetHelpFolder("");
}

TEST(MainCommandRules, DuplicateAndConvertPlans) {
  struct TDup {
    int32_t Window, Graph, Kind;
    bool Whole;
  };
  // Each row holds the window kind, the graph kind, the kind of the new window and whether the
  // window is copied whole. In the row 1, 0, 0, false a Cartesian graph beside a contour plot goes
  // alone into a curves window, since the contour window is of another kind than the copy.
  const TDup dups[] = {
      {0, 0, 0, true},  {3, 1, 3, true},  {0, 1, 3, true},   // curves windows share one class
      {1, 2, 1, true},  {1, 0, 0, false},                   // contour window: its Cartesian side graph alone
      {4, 2, 4, true},  {4, 3, 4, true},  {2, 0, 2, true},   // balloon's contour stays a balloon; driver whole
      {0, 7, -1, false}};
  for (const TDup& d : dups) {
    const TDuplicatePlan p = PlanDuplicate(d.Window, d.Graph);
    EXPECT_EQ(p.WindowKind, d.Kind) << d.Window << "/" << d.Graph;
    // A plan with kind -1 makes no window, so its other field says nothing and is not compared.
    if (d.Kind >= 0) {
      EXPECT_EQ(p.WholeWindow, d.Whole) << d.Window << "/" << d.Graph;
    }
  }
  // The last argument tells whether the curves passed the contour test. It decides for a Cartesian
  // graph in a curves window: false ends in the error, true in a contour. The contour window below
  // converts even with false, since that direction needs no such test.
  EXPECT_EQ(PlanConvert(0, 0, false), TConvertPlan::TestFailed);
  EXPECT_EQ(PlanConvert(0, 0, true), TConvertPlan::ToContour);
  EXPECT_EQ(PlanConvert(0, 1, true), TConvertPlan::NotImplemented);
  EXPECT_EQ(PlanConvert(1, 2, false), TConvertPlan::ToCartesian);
  EXPECT_EQ(PlanConvert(3, 1, true), TConvertPlan::NotHandled);
  EXPECT_EQ(PlanConvert(4, 3, true), TConvertPlan::NotHandled);

  // Each curve is given as its abscissa and a flag for complex data. To pass, there must be at
  // least two curves, none of them empty, all on the same abscissa and all of the same number
  // type. Each refusal below breaks one of these conditions while the rest of the data stays good.
  const std::vector<double> x = {1, 2, 3};
  EXPECT_TRUE(PassesContourTest({{x, false}, {x, false}}));
  EXPECT_FALSE(PassesContourTest({{x, false}}));                          // one curve
  EXPECT_FALSE(PassesContourTest({{x, false}, {{1, 2, 4}, false}}));      // other abscissa
  EXPECT_FALSE(PassesContourTest({{x, false}, {x, true}}));               // complex and real
  EXPECT_FALSE(PassesContourTest({{x, false}, {x, false}, {{}, false}})); // an empty curve
}

TEST_F(ActionsTest, ConvertingOneCurveShowsTheThreeLineErrorAndMakesNothing) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  TCurveDataGraph* c = w->Graph()->NewCurveZL(3, false, "one", false);
  ASSERT_NE(c, nullptr);
  // The abscissa is written directly and the point count set afterwards, because filling the array
  // alone does not change the count. A single curve, however well filled, cannot make a contour,
  // which is what this test wants.
  for (int i = 0; i < 3; ++i) c->Abscissa.Data[i] = i + 1;
  c->Count = 3;
  // The command stays enabled although the conversion will fail: the curves are tested when the
  // command runs, not when its state is updated, so the user gets the reason in a message.
  EXPECT_TRUE(Enabled("Action_Graph_Convert"));
  Act("Action_Graph_Convert")->trigger();
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], SConvertError);
  EXPECT_EQ(std::count(UI.Messages[0].begin(), UI.Messages[0].end(), '\n'), 2);
  EXPECT_EQ(Main->DocWindows().size(), 1u);
  // Duplicating it copies the whole curves window.
  EXPECT_TRUE(Enabled("Action_Graph_DuplicateGraph"));
  EXPECT_TRUE(Enabled("Action_Proc_Norm"));  // tag 100: processing runs on copies
  Act("Action_Graph_DuplicateGraph")->trigger();
  ASSERT_EQ(Main->DocWindows().size(), 2u);
  EXPECT_EQ(Main->DocWindows()[1]->WindowKind(), 0);
}

TEST(MainCommandRules, TreeMovesFollowTheRules) {
  // A tree widget cannot be made without an application object. The rest of the main window is not
  // needed, as the move rules work on any tree of TWekTreeItem entries.
  TestApp();
  QTreeWidget tree;
  // a, F(b, c), d
  auto item = [](const char* T, QTreeWidgetItem* P) {
    // Entries must be of this class, not plain tree items, since the folder flags are reached by
    // static casts that do not check the type.
    auto* n = new TWekTreeItem;
    n->setText(0, T);
    P->addChild(n);
    return n;
  };
  QTreeWidgetItem* root = tree.invisibleRootItem();
  QTreeWidgetItem* a = item("a", root);
  auto* f = static_cast<TWekTreeItem*>(item("F", root));
  f->Data.SetFolder(true);
  QTreeWidgetItem* b = item("b", f);
  QTreeWidgetItem* c = item("c", f);
  QTreeWidgetItem* d = item("d", root);
  for (QTreeWidgetItem* n : {a, b, c, d}) static_cast<TWekTreeItem*>(n)->Data.SetFolder(false);
  f->setExpanded(true);
  auto texts = [](QTreeWidgetItem* P) {
    std::string s;
    for (int i = 0; i < P->childCount(); ++i) s += P->child(i)->text(0).toStdString();
    return s;
  };
  EXPECT_FALSE(CanMoveTreeNode(a, TMoveDir::Up));      // first entry
  EXPECT_FALSE(CanMoveTreeNode(a, TMoveDir::Higher));  // no parent
  EXPECT_FALSE(CanMoveTreeNode(a, TMoveDir::Lower));   // no previous sibling
  // The rule that enables a command is wider than the move itself. For the last entry of a folder
  // there is still a row below, so the command is offered, but the move refuses and returns false
  // with the order unchanged. Callers have to use the return value of the move.
  EXPECT_TRUE(CanMoveTreeNode(c, TMoveDir::Down));     // d is below
  EXPECT_FALSE(MoveTreeItem(c, TMoveDir::Down));       // the folder's last entry stays
  EXPECT_EQ(texts(f), "bc");
  EXPECT_TRUE(MoveTreeItem(b, TMoveDir::Down));
  EXPECT_EQ(texts(f), "cb");
  EXPECT_TRUE(MoveTreeItem(b, TMoveDir::Up));
  EXPECT_EQ(texts(f), "bc");
  // Traced from a, F(b, c), d: b leaves the folder for its parent's level and is appended there,
  // after d. The top level then reads a, F, d, b, and the folder keeps c alone.
  EXPECT_TRUE(MoveTreeItem(b, TMoveDir::Higher));  // behind its parent, at the parent's level's end
  EXPECT_EQ(texts(root), "aFdb");
  // The nearest folder before d on its own level is F, so d is appended behind c and the folder
  // reads c, d. For a, the first entry, there is no folder before it and the move fails.
  EXPECT_TRUE(MoveTreeItem(d, TMoveDir::Lower));  // into the nearest previous folder
  EXPECT_EQ(texts(f), "cd");
  EXPECT_FALSE(MoveTreeItem(a, TMoveDir::Lower));
  // Moving down exchanges places with the next sibling and does not enter it, even when that is an
  // open folder: a, F, b becomes F, a, b.
  EXPECT_TRUE(MoveTreeItem(a, TMoveDir::Down));
  EXPECT_EQ(texts(root), "Fab");
}

TEST_F(ActionsTest, DeletingAFolderWithWindowsAsksOnce) {
  TForm_Wek_Base* w1 = Main->NewDocWindow(0, {});
  TForm_Wek_Base* w2 = Main->NewDocWindow(0, {});
  ASSERT_TRUE(w1 && w2);
  QTreeWidgetItem* folder = AddFolder(Main->TreeView_Project, true);
  MoveTreeNode(Main->TreeView_Project, Node(w1), folder);
  MoveTreeNode(Main->TreeView_Project, Node(w2), folder);
  ASSERT_EQ(folder->childCount(), 2);
  int asked = 0;
  bool answer = false;
  // The question is answered by a variable that the test changes between the two attempts. The
  // counter shows that two windows in one folder lead to a single question for the branch instead
  // of one for each window.
  A->Commands().ConfirmClosing = [&](const std::string& Text) {
    ++asked;
    EXPECT_EQ(Text, "All forms in this branch");
    return answer;
  };
  // Deleting acts on whatever has the focus, so the tree gets it first. The folder is made both
  // current and selected, as a click would leave it.
  Main->TreeView_Project->setFocus();
  Main->TreeView_Project->setCurrentItem(folder);
  folder->setSelected(true);
  // The result is true although the user said no: it tells that the command was dealt with, not
  // that something was deleted. Whether the windows are gone has to be read from the window list.
  EXPECT_TRUE(A->Commands().DeleteSelection());
  Pump();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Main->DocWindows().size(), 2u);
  answer = true;
  EXPECT_TRUE(A->Commands().DeleteSelection());
  // Closing is completed through queued events, so the window list is looked at after they have
  // run. By then the DeletingBranch flag has to be down again.
  Pump();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(Main->DocWindows().empty());
  EXPECT_FALSE(Main->DeletingBranch);
  // An empty folder goes at once.
  QTreeWidgetItem* empty = AddFolder(Main->TreeView_Project, true);
  Main->TreeView_Project->setCurrentItem(empty);
  empty->setSelected(true);
  EXPECT_TRUE(A->Commands().DeleteSelection());
  // The count is still 2, which shows that a folder without windows is removed without a question.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Main->TreeView_Project->topLevelItemCount(), 0);
}

TEST_F(ActionsTest, TwoTabChangesWithinTheDelayApplyOnlyTheLast) {
  TForm_Wek_Base* w1 = Main->NewDocWindow(0, {});
  TForm_Wek_Base* w2 = Main->NewDocWindow(0, {});
  QTabBar* tabs = Main->TabControl_Views;
  while (tabs->count() < 3) AddView(tabs, 2, 0, nullptr, false);
  // Each of the two views names a different window to activate. This makes it visible which view
  // was applied: w1 would mean the first tab change got through, w2 the second.
  SetViewActiveWindow(*GetTabData(tabs, 1), w1);
  SetViewActiveWindow(*GetTabData(tabs, 2), w2);
  // No window is active when the tabs are switched, so an activation recorded by the spy comes
  // from the switching and not from the windows' creation. The spy is attached after the Pump for
  // the same reason.
  Main->MdiArea->setActiveSubWindow(nullptr);
  Pump();
  QSignalSpy spy(Main->MdiArea, &QMdiArea::subWindowActivated);
  // Both changes are made without running events in between, so the second one falls within the
  // 500 milliseconds of the first and has to restart or replace it.
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2);
  EXPECT_TRUE(Main->Timer->isActive());
  EXPECT_EQ(Main->Timer->interval(), 500);
  ASSERT_TRUE(PumpUntil([&] { return !Main->Timer->isActive(); }));
  Pump();
  // The end state alone would not do, as w1 could have been active for a moment and then been
  // replaced. Looking at all recorded activations rules that out.
  for (const QList<QVariant>& args : spy)
    EXPECT_NE(args.at(0).value<QMdiSubWindow*>(), w1->SubWindow());
  EXPECT_EQ(Main->ActiveDocWindow(), w2);
}

TEST_F(ActionsTest, TabCloseButtonsCloseTheirViewButKeepTheLast) {
  QTabBar* tabs = Main->TabControl_Views;
  EXPECT_TRUE(tabs->tabsClosable());
  while (tabs->count() < 3) AddView(tabs, 2, 0, nullptr, false);
  // The views are followed by their ids because positions shift when a tab goes: after the middle
  // one is closed, the view from position 2 is found at position 1.
  const uint64_t first = GetTabData(tabs, 0)->ViewId, last = GetTabData(tabs, 2)->ViewId;
  emit tabs->tabCloseRequested(1);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(GetTabData(tabs, 0)->ViewId, first);
  EXPECT_EQ(GetTabData(tabs, 1)->ViewId, last);
  // Two requests for position 0 meet two views. The first removes one and the other moves to
  // position 0, where the second request is refused because it would leave no view.
  emit tabs->tabCloseRequested(0);
  emit tabs->tabCloseRequested(0);  // the last view stays
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(GetTabData(tabs, 0)->ViewId, last);
  tabs->grab().save(QString::fromStdString((Dir / "tabs.png").string()));
}

TEST_F(ActionsTest, MainWindowRendersWithMenusAndToolBar) {
  Main->NewDocWindow(0, {});
  A->UpdateAll();
  Pump();
  const QImage img = Main->grab().toImage();
  EXPECT_FALSE(img.isNull());
  // Pictures to look at while the test runs (removed with the test's folder).
  img.save(QString::fromStdString((Dir / "main.png").string()));
  findMenu(Main->menuBar(), "Menu_Graph")->grab().save(
      QString::fromStdString((Dir / "graph_menu.png").string()));
  A->PopMenu_New->adjustSize();
  A->PopMenu_New->grab().save(QString::fromStdString((Dir / "new_menu.png").string()));
  EXPECT_EQ(A->NewButtons.size(), 5u);
  // The free area of the tool bar names the running version with its build.
  const QString hint = Main->Panel_Toolbar->toolTip();
  EXPECT_TRUE(hint.startsWith("Version: ")) << hint.toStdString();
  EXPECT_TRUE(hint.contains(" b")) << hint.toStdString();
}

TEST_F(ActionsTest, TreeLabelsRenameWindowsAndLinkedFoldersAsk) {
  TForm_Wek_Base* w = Main->NewDocWindow(0, {});
  QTreeWidgetItem* n = Node(w);
  // The title has to follow as soon as the entry's text changes, with no Pump in between: the
  // comparison comes directly after.
  n->setText(0, "Woofer near field");
  EXPECT_EQ(w->Title(), "Woofer near field");

  auto* folder = static_cast<TWekTreeItem*>(AddFolder(Main->TreeView_Project, true));
  folder->Data.Tag = "client";
  ASSERT_TRUE(IsTaggedFolderNode(folder));
  // The refusal is tried first because it has to leave the folder linked for the second round. The
  // other way round there would be no link left to ask about.
  for (bool ok : {false, true}) {
    A->Commands().ConfirmUnlinkFolder = [ok] { return ok; };
    A->Commands().EditTreeLabel(folder);
    EXPECT_EQ(IsTaggedFolderNode(folder), !ok);
  }
}

TEST_F(ActionsTest, ANarrowClientShrinksTheTreePanel) {
  Main->Splitter->setSizes({200, 800});
  Pump();
  A->Commands().ClientResized();
  EXPECT_EQ(Main->Splitter->sizes()[0], 200);  // narrower than the client: unchanged
  Main->Splitter->setSizes({Main->Splitter->width(), 0});  // the client area squeezed out
  ASSERT_EQ(Main->Splitter->sizes()[1], 0);
  A->Commands().ClientResized();
  EXPECT_GT(Main->Splitter->sizes()[1], 0);
  EXPECT_LT(Main->Splitter->sizes()[0], Main->Splitter->width() / 2);
}

TEST_F(ActionsTest, FocusedTabsAnswerDeleteLegendsAndMoves) {
  QTabBar* tabs = Main->TabControl_Views;
  while (tabs->count() < 3) AddView(tabs, 2, 0, nullptr, false);
  // Known captions make the move visible later, since the tabs are otherwise alike.
  for (int i = 0; i < 3; ++i) tabs->setTabText(i, QString("V%1").arg(i));
  Main->activateWindow();
  tabs->setFocus();
  Pump();
  ASSERT_TRUE(A->Commands().TabsFocused());
  tabs->setCurrentIndex(0);
  EXPECT_FALSE(Enabled("QActionDelete"));  // the first view stays
  // Up and left both mean towards the first tab, so neither is possible from position 0, while
  // down has tabs to go to.
  EXPECT_FALSE(Enabled("Action_View_MoveUp"));
  EXPECT_TRUE(Enabled("Action_View_MoveDn"));
  EXPECT_FALSE(Enabled("Action_View_MoveLeft"));
  EXPECT_TRUE(Enabled("QActionLegends"));
  // V0 goes from position 0 to 1 and stays the current tab. As it is no longer the first one,
  // deleting becomes possible, which the later steps of this test build on.
  A->Commands().MoveItem(TMoveDir::Down);
  EXPECT_EQ(tabs->tabText(1).toStdString(), "V0");
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(Enabled("QActionDelete"));
  // Stands in for the caption dialog: the text is changed through the reference, and true means
  // the user confirmed it.
  A->Commands().EditCaption = [](std::string& C) {
    C = "Near field";
    return true;
  };
  A->Commands().EditLegend();
  EXPECT_EQ(tabs->tabText(1).toStdString(), "Near field");
  A->Commands().DeleteSelection();
  EXPECT_EQ(tabs->count(), 2);
  // The tab changes above have started the delayed view switch. It is stopped so that it does not
  // come due while the window is being taken down.
  Main->Timer->stop();
}

TEST_F(ActionsTest, ArrangementTilesHidesAndMovesWindows) {
  std::vector<TForm_Wek_Base*> w;
  for (int i = 0; i < 4; ++i) w.push_back(Main->NewDocWindow(0, {}));
  // With the tree panel bit off the windows are tiled by the main window's own TileColumns; later
  // the bit is set again and the columns of the current view are used.
  Main->ViewFlags &= ~(1 << vf_TreePanel);
  Main->TileColumns = 2;
  A->Commands().TileAgain();
  const QSize area = Main->MdiArea->viewport()->size();
  // Snapped columns; rows as high as wide, at most half the client area.
  const int column = area.width() / 20 * 10, row = std::min(column, area.height() / 2) / 10 * 10;
  // With an area of 795 by 560, say, the column is 795 / 20 * 10 = 390 in whole numbers, half the
  // width rounded down to a multiple of ten. The row is the smaller of 390 and 280, so 280. The
  // second window then starts at 390, 0 and the third at 0, 280.
  EXPECT_EQ(w[1]->Frame()->pos(), QPoint(column, 0));
  EXPECT_EQ(w[2]->Frame()->pos(), QPoint(0, row));
  EXPECT_EQ(w[3]->Frame()->size(), QSize(column, row));

  // The last window is moved off to 40, 30 and then brought to the corner. The whole arrangement
  // is shifted by the same amount, so the first window, which was at 0, 0, ends at -40, -30 and
  // the distances are kept.
  w[3]->Frame()->move(40, 30);
  Main->MdiArea->setActiveSubWindow(w[3]->SubWindow());
  A->Commands().MoveTopLeft();
  EXPECT_EQ(w[3]->Frame()->pos(), QPoint(0, 0));
  EXPECT_EQ(w[0]->Frame()->pos(), QPoint(-40, -30));

  Main->ViewFlags |= 1 << vf_TreePanel;
  // True hides by minimising every window, false brings them back. Once all are minimised there is
  // nothing left to minimise or to line up, hence both commands are grey.
  A->Commands().ShowAllWindows(true);
  EXPECT_TRUE(A->Commands().AllWindowsMinimized());
  EXPECT_FALSE(Enabled("Action_Win_MinimizeAll"));
  EXPECT_FALSE(Enabled("Action_Win_Concatenate"));
  A->Commands().ShowAllWindows(false);
  EXPECT_FALSE(w[0]->MinimizedFlag());
  EXPECT_TRUE(Enabled("Action_Win_MinimizeAll"));

  // The tile setting: a view without columns offers 2; the answer goes to the view.
  SetCurrentViewColumns(Main->TabControl_Views, 0);
  int32_t offered = -1;
  // The proposal arrives in the same reference that takes the answer, so it is noted before it is
  // overwritten with 4.
  A->Commands().AskTileColumns = [&](int32_t& Columns, bool&, bool&) {
    offered = Columns;
    Columns = 4;
    return true;
  };
  A->Commands().TileDialog();
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(GetCurrentViewColumns(Main->TabControl_Views), 4);
  // Four columns use a quarter of the width rounded down to a multiple of ten, and the fourth
  // window starts after three of them. For a width of 795 that is 795 / 40 * 10 = 190, so x is
  // 570.
  EXPECT_EQ(w[3]->Frame()->pos().x(), 3 * (Main->MdiArea->viewport()->width() / 40 * 10));
  A->UpdateAll();
  EXPECT_EQ(Act("Action_Win_TileAgain")->text().toStdString(), "&Tile to 4 column(s)");

  // The palette's concatenate choice keeps sizes and the columns.
  w[0]->Frame()->resize(300, 200);
  A->Commands().AskQuickTile = [](int32_t& Columns, bool&, bool& Concatenate) {
    Columns = 1;  // ignored with a flag set
    Concatenate = true;
    return true;
  };
  // The answer of 1 column must not be stored, so the view still has 4. Placing side by side keeps
  // each size: the first window is 300 wide, so the second begins at x 300.
  A->Commands().TileQuick();
  EXPECT_EQ(GetCurrentViewColumns(Main->TabControl_Views), 4);
  EXPECT_EQ(w[0]->Frame()->geometry(), QRect(0, 0, 300, 200));
  EXPECT_EQ(w[1]->Frame()->pos(), QPoint(300, 0));
}

TEST_F(ActionsTest, TreeEntriesDroppedOnTheTabsMakeAViewOfTheirOwn) {
  TForm_Wek_Base* a = Main->NewDocWindow(0, {});
  TForm_Wek_Base* b = Main->NewDocWindow(0, {});
  TForm_Wek_Base* c = Main->NewDocWindow(0, {});
  QTreeWidgetItem* folder = AddFolder(Main->TreeView_Project, true);
  // Two of the three windows go into the folder and the third stays outside, so the new view has
  // something to show and something to hide.
  MoveTreeNode(Main->TreeView_Project, Node(a), folder);
  MoveTreeNode(Main->TreeView_Project, Node(b), folder);
  const int views = Main->TabControl_Views->count();
  // The folder stands for the windows below it. The new view leaves those two as they are and
  // minimises the third instead of closing it.
  A->Commands().ShowInNewView({folder});
  EXPECT_EQ(Main->TabControl_Views->count(), views + 1);
  EXPECT_FALSE(a->MinimizedFlag());
  EXPECT_FALSE(b->MinimizedFlag());
  EXPECT_TRUE(c->MinimizedFlag());
  Main->Timer->stop();
}

TEST_F(ActionsTest, SubProcessingCopiesTheGraphsWindowOnlyForKindsWithAnAction) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  // The graph's id is the key that such a request carries in its last parameter. Adding 1000 to it
  // below gives a key that no graph in this test has.
  const int64_t key = w->Graph()->Id;
  ASSERT_NE(w->Graph()->NewCurveZL(4, false, "one", false), nullptr);
  // True means that the message was taken care of, even when nothing came of it. The number of
  // windows tells whether a copy was made: the first two requests leave it at one, the third makes
  // it two.
  EXPECT_TRUE(Main->HandleMainMessage(CM_WekSubProcessing, 14, key));  // decay spectrum: no action
  EXPECT_TRUE(Main->HandleMainMessage(CM_WekSubProcessing, 23, key + 1000));  // no such graph
  EXPECT_EQ(Main->DocWindows().size(), 1u);
  EXPECT_TRUE(Main->HandleMainMessage(CM_WekSubProcessing, 23, key));
  ASSERT_EQ(Main->DocWindows().size(), 2u);
  EXPECT_EQ(Main->DocWindows()[1]->WindowKind(), 0);
  // The copy carries the graph's curves.
  auto* copy = dynamic_cast<TForm_WekGraph*>(Main->DocWindows()[1]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Graph()->GetCurvesZL().GetCount(), 1);
  // The style menus are rebuilt on request (nothing without a style manager).
  A->StyleNames = [](int32_t) { return std::vector<std::string>{"Plain"}; };
  EXPECT_TRUE(Main->HandleMainMessage(CM_StyleMenus, 0, 0));
  EXPECT_EQ(A->PopMenu_Styles_GraphLayout->actions().size(), 1);
}

TEST_F(ActionsTest, ExportOpensTheDataExportOfTheActiveGraph) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  // The focus is moved to the tree so that the command has to find the graph through the active
  // window, and not through the widget the user happens to be in.
  Main->TreeView_Project->setFocus();
  Pump();
  EXPECT_FALSE(Enabled("QActionExport"));  // an empty graph
  TCurveDataGraph* c = w->Graph()->NewCurveZL(3, false, "one", false);
  // The points lie at 100, 200 and 300. The range is recalculated once after the last point,
  // before the graph is asked whether it has something to export.
  for (int32_t i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), i + 1.0, 0.0);
  c->UpdateXRange();
  EXPECT_TRUE(Enabled("QActionExport"));
  Act("QActionExport")->trigger();
  Pump();
  // The fixture notes the titles of modal dialogs in the order they are opened. The list grows
  // through the test, which is why the later comparison contains this title too.
  EXPECT_EQ(ModalTitles, std::vector<std::string>{"Data Export"});
  // A request for a graph that is gone does nothing.
  EXPECT_TRUE(Main->HandleMainMessage(platform::wm_GraphExport, 0, w->Graph()->Id + 1000));
  EXPECT_TRUE(Enabled("Action_Pref_Export"));
  Act("Action_Pref_Export")->trigger();
  EXPECT_EQ(ModalTitles, (std::vector<std::string>{"Data Export", "Export Preferences"}));
}

// F8 opens the picture export window with a copy of the active window's graph.
TEST_F(ActionsTest, ExportAsPictureTakesTheActiveGraph) {
  EXPECT_FALSE(Enabled("QActionCopyAsPicture"));  // no window
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  TCurveDataGraph* c = w->Graph()->NewCurveZL(3, false, "one", false);
  for (int32_t i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), i + 1.0, 0.0);
  c->UpdateXRange();
  Main->TreeView_Project->setFocus();
  Pump();
  EXPECT_EQ(Act("QActionCopyAsPicture")->shortcut().toString().toStdString(), "F8");
  EXPECT_TRUE(Enabled("QActionCopyAsPicture"));
  // Making the window and its curve has already changed the project. Clearing the mark here means
  // that a mark found after the export can only come from the export.
  Main->Filer().ClearModified(true);
  Act("QActionCopyAsPicture")->trigger();
  Pump();
  TForm_Picture* picture = PictureForm();
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->isVisible());
  // The export window works on a graph of its own and not on the source's. The curve count of 1
  // then shows that the copy brought its data along.
  EXPECT_EQ(picture->CurrentGraph(), picture->Graph);
  EXPECT_EQ(picture->Graph->GetCurvesZL().GetCount(), 1);
  // The copy leaves the project unchanged; a new project hides the window.
  EXPECT_FALSE(Main->Filer().IsModified());
  // A new project also has to empty the export window's graph, otherwise it would go on holding
  // curves of a project that is no longer open.
  Main->Filer().NewProject();
  EXPECT_FALSE(picture->isVisible());
  EXPECT_EQ(picture->Graph->GetCurvesZL().GetCount(), 0);
}

TEST_F(ActionsTest, KeysReachTheirActionsWithoutAmbiguity) {
  int chooser = 0;
  A->RunChooser = [&] { ++chooser; };
  A->UpdateAll();
  // Counts the enabled owners of each key. Two enabled actions with one key make Qt report the key
  // as ambiguous and run neither of them, so each count has to be 1. Disabled ones do not compete
  // and are left out.
  QMap<QKeySequence, int> owners;
  // Keys of other windows (the picture export window) act in their own window.
  for (QAction* a : Main->findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts()) {
      // An action whose parent is no widget has no window to compare and is counted as the main
      // window's. One that sits in another top-level window is skipped.
      const QWidget* w = qobject_cast<QWidget*>(a->parent());
      if (a->isEnabled() && (!w || w->window() == Main.get())) ++owners[k];
    }
  for (auto it = owners.begin(); it != owners.end(); ++it)
    EXPECT_EQ(it.value(), 1) << it.key().toString().toStdString();
  QTest::keyClick(Main.get(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(chooser, 1);
}

TEST_F(ActionsTest, CopyRuleFollowsTheTreeLabelBeingEdited) {
  TForm_Wek_Base* w = Main->NewDocWindow(0, {});
  Main->activateWindow();
  Main->TreeView_Project->setFocus();
  QTreeWidgetItem* n = Node(w);
  Main->TreeView_Project->setCurrentItem(n);
  n->setSelected(true);
  Pump();
  ASSERT_TRUE(A->Commands().TreeFocused());
  EXPECT_FALSE(Enabled("QActionCopy"));  // tree focused, no label edited
  EXPECT_TRUE(Enabled("QActionProperties"));
  EXPECT_TRUE(Enabled("QActionDelete"));
  // The tree keeps the focus in a wider sense, but the label's text field now takes the editing
  // commands. Copy and Cut were grey for the entry itself and have to become available while the
  // field is open.
  A->Commands().EditTreeLabel(n);
  Pump();
  QLineEdit* e = TreeLabelEditor(Main->TreeView_Project);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(Enabled("QActionCopy"));
  EXPECT_TRUE(Enabled("QActionCut"));
  e->selectAll();
  // True asks for cutting. The field is emptied, and since pasting brings back the window's full
  // title, the text must have gone to the clipboard before it was removed.
  EXPECT_TRUE(A->Commands().CopyOrCut(true));
  EXPECT_TRUE(e->text().isEmpty());
  EXPECT_TRUE(A->Commands().PasteCommand(0));
  EXPECT_EQ(e->text().toStdString(), w->Title());
}

TEST_F(ActionsTest, HidingFromTheTreeAndTogglingThePanels) {
  TForm_Wek_Base* a = Main->NewDocWindow(0, {});
  TForm_Wek_Base* b = Main->NewDocWindow(0, {});
  QTreeWidgetItem* folder = AddFolder(Main->TreeView_Project, true);
  MoveTreeNode(Main->TreeView_Project, Node(a), folder);
  MoveTreeNode(Main->TreeView_Project, Node(b), folder);
  Main->activateWindow();
  Main->TreeView_Project->setFocus();
  Main->TreeView_Project->setCurrentItem(folder);
  folder->setSelected(true);
  Pump();
  // Acts on the windows in the selected folder: false minimises both, true restores both.
  A->Commands().ShowFolderItems(false);
  EXPECT_TRUE(a->MinimizedFlag() && b->MinimizedFlag());
  A->Commands().ShowFolderItems(true);
  EXPECT_FALSE(a->MinimizedFlag() || b->MinimizedFlag());
  Main->TreeView_Project->setCurrentItem(Node(a));
  // The same command hides and shows, depending on the state of the current entry's window, so two
  // calls end where they began.
  A->Commands().HideShowWindow();
  EXPECT_TRUE(a->MinimizedFlag());
  A->Commands().HideShowWindow();
  EXPECT_FALSE(a->MinimizedFlag());

  A->UpdateAll();
  EXPECT_TRUE(Act("Action_View_Treeview")->isChecked());
  Act("Action_View_Treeview")->trigger();
  // The bit in ViewFlags, the check mark and the panel itself are three separate things which one
  // command has to change together. Checking them all catches a state where the menu and the
  // window disagree.
  EXPECT_FALSE((Main->ViewFlags >> vf_TreePanel) & 1);
  EXPECT_FALSE(Act("Action_View_Treeview")->isChecked());
  EXPECT_FALSE(Main->Panel_TreeView->isVisible());
  EXPECT_FALSE(Enabled("Action_View_AddView"));
  EXPECT_TRUE(Enabled("Action_Win_ArrangeIcons"));
}

TEST_F(ActionsTest, AbortAsksWhichWorkWhenImportsAndTheWindowRun) {
  auto* w = dynamic_cast<TBusyWindow*>(Main->NewDocWindow(2, {}));
  ASSERT_NE(w, nullptr);
  bool importing = false;
  int asked = 0, choice = 0;
  TMainCommands& c = A->Commands();
  // Both import hooks are replaced, so the test can claim that imports run without starting one.
  // Aborting lowers the same variable that the question about running imports reads.
  c.ImportsRunning = [&] { return importing; };
  c.AbortImports = [&] { importing = false; };
  // The choice is a bit set: 1 ticks the imports, 2 ticks the processing, 3 both. With 0 the
  // dialog is rejected, which stands for Cancel and must stop nothing.
  OnModal = [&](QDialog& D) {
    ++asked;
    auto* f = dynamic_cast<TForm_Abort*>(&D);
    if (!f || choice == 0) return int(QDialog::Rejected);
    f->Check_Import()->setChecked(choice & 1);
    f->Check_Processing()->setChecked(choice & 2);
    return int(QDialog::Accepted);
  };
  struct TCase {
    bool Window, Imports;
    int Choice;
    bool WindowAfter, ImportsAfter;
    int Asked;
  };
  const TCase cases[] = {
      {true, false, 0, false, false, 0},  // only the window: ended at once
      {false, true, 0, false, false, 0},  // only imports
      {true, true, 0, true, true, 1},     // both: Cancel keeps both
      {true, true, 1, true, false, 1},    // the imports chosen
      {true, true, 3, false, false, 1},   // both chosen
  };
  for (const TCase& t : cases) {
    // All state is set again for each case, because the case before has ended some of the work. In
    // the case true, true, 1 the imports are ticked alone, so afterwards the window is still busy
    // and importing is false.
    w->Busy = t.Window;
    importing = t.Imports;
    choice = t.Choice;
    asked = 0;
    c.AbortWork();
    EXPECT_EQ(w->Busy, t.WindowAfter) << t.Choice;
    EXPECT_EQ(importing, t.ImportsAfter) << t.Choice;
    EXPECT_EQ(asked, t.Asked) << t.Choice;
  }
}

TEST_F(ActionsTest, ImportAndPasteRequestsBringDataIntoNewWindows) {
  // From the New pop-up (tag 2) and the File menu without a window: the import request.
  Act("QActionImport")->trigger();
  Pump();
  EXPECT_EQ(Main->Prompts, 1);
  // With a window that does not import itself (curves windows pass the request
  // to their graph), the data still go to new windows.
  Main->NewDocWindow(2, {});
  A->UpdateAll();
  // The number is the tag, the window kind plus one, so 1 asks for a curves window. Fire passes it
  // along with the action instead of reading it from the action.
  A->Fire(Act("QActionImport"), 1);
  Pump();
  EXPECT_EQ(Main->Prompts, 2);
  Main->CloseAllWindows();
  Pump();

  // The data is a format line followed by four pairs of numbers, so it has to arrive as one curve.
  // The clipboard is filled before the update, since whether Paste is available can depend on its
  // content.
  QApplication::clipboard()->setText("Data_Format=LeveldB\n100 80\n200 82\n400 85\n800 84\n");
  A->UpdateAll();
  A->Fire(Act("QActionPaste"), 2);
  // Both conditions are needed: the window appears while the job is still working, and reading the
  // curves at that moment could find none.
  ASSERT_TRUE(PumpUntil([&] { return !Main->DocWindows().empty() && !Main->ImportEngine().IsImporting(); }));
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  // The curve may be put on either of the two lists, and the test does not care which, so the two
  // counts are added.
  EXPECT_EQ(w->Graph()->GetCurvesZL().GetCount() + w->Graph()->GetCurvesZR().GetCount(), 1);
}

TEST_F(ActionsTest, TreeKeysMoveEntriesAndOpenFolders) {
  TForm_Wek_Base* a = Main->NewDocWindow(0, {});
  TForm_Wek_Base* b = Main->NewDocWindow(0, {});
  QTreeWidget* tree = Main->TreeView_Project;
  QTreeWidgetItem* folder = AddFolder(tree, true);
  Main->activateWindow();
  tree->setFocus();
  tree->setCurrentItem(Node(b));
  Node(b)->setSelected(true);
  Pump();
  // The order is checked beforehand: a at 0, b at 1 and the folder behind them. Ctrl+Up can then
  // be seen to exchange a and b.
  ASSERT_EQ(tree->indexOfTopLevelItem(Node(b)), 1);
  QTest::keyClick(tree, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(tree->indexOfTopLevelItem(Node(b)), 0);
  EXPECT_EQ(tree->indexOfTopLevelItem(Node(a)), 1);
  tree->setCurrentItem(folder);
  // The starting state is noted instead of assumed, since the key turns it over either way.
  const bool expanded = folder->isExpanded();
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_NE(folder->isExpanded(), expanded);
}

TEST_F(ActionsTest, TreeEntriesDragWithinTheTreeAndMarkTheProjectChanged) {
  TForm_Wek_Base* a = Main->NewDocWindow(0, {});
  Main->NewDocWindow(0, {});
  auto* tree = dynamic_cast<TWekProjectTree*>(Main->TreeView_Project);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->dragEnabled());
  EXPECT_TRUE(tree->acceptDrops());
  QTreeWidgetItem* folder = AddFolder(tree, true);
  Pump();
  // The windows and the folder created above have changed the project already, so the mark is
  // cleared right before the move.
  Main->Filer().ClearModified(true);
  const QRect label = tree->visualItemRect(folder);
  // The point lies 3 pixels inside the label's left edge and halfway down the row. That is on the
  // entry itself, not at its border with a neighbour, so the dragged entry becomes its child.
  tree->DropNodeAt(Node(a), QPoint(label.left() + 3, label.center().y()));
  // The drop is made by a direct call here, so the test also makes the report that marks the
  // project changed. The callback is checked first, since calling an empty std::function throws.
  ASSERT_TRUE(tree->OnNodeMoved);
  tree->OnNodeMoved();
  EXPECT_EQ(Node(a)->parent(), folder);
  EXPECT_TRUE(Main->Filer().IsModified());
}

TEST_F(ActionsTest, GraphCommandsFollowTheFocusedLegendListAndGraph) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  // Two curves give the legend two lines, which the selection rules below need. The refresh after
  // the loop comes before any line is selected.
  for (const char* name : {"one", "two"}) {
    TCurveDataGraph* c = w->Graph()->NewCurveZL(3, false, name, false);
    for (int i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), 1.0, 0.0);
    c->UpdateXRange();
  }
  w->Graph()->Refresh(0);
  EXPECT_EQ(w->Graph()->contextMenuPolicy(), Qt::CustomContextMenu);
  Main->activateWindow();
  w->Legend()->setFocus();
  Pump();
  if (QApplication::focusWidget() != w->Legend()) GTEST_SKIP() << "no focus on this platform";
  // With two lines selected, scaling and hiding apply to both, but the colours belong to a single
  // curve. Taking the second line out of the selection makes the colour command available.
  w->Legend()->SetLineSelected(0, true);
  w->Legend()->SetLineSelected(1, true);
  A->UpdateAll();
  EXPECT_TRUE(Enabled("QActionScale"));
  EXPECT_TRUE(Enabled("QActionShowHide"));
  EXPECT_FALSE(Enabled("QActionColors"));
  w->Legend()->SetLineSelected(1, false);
  A->UpdateAll();
  EXPECT_TRUE(Enabled("QActionColors"));
  w->Graph()->setFocus();
  Pump();
  A->UpdateAll();
  EXPECT_FALSE(Enabled("QActionSwapAxis"));
  EXPECT_TRUE(Enabled("QActionRange"));
  Main->Timer->stop();
}

TEST_F(ActionsTest, ProcessWindowCommandIsReachableInCartesianWindowsOnly) {
  // Both kinds are made by the same window class, so the class cannot tell them apart. The graph
  // itself says whether a process window makes sense, and the command has to agree with it: yes
  // for kind 0, no for the polar kind 3.
  for (int32_t kind : {0, 3}) {
    auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(kind, {}));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Graph()->IsProcessWindowActive(), kind == 0) << kind;
    Main->activateWindow();
    w->Graph()->setFocus();
    Pump();
    if (QApplication::focusWidget() != w->Graph()) GTEST_SKIP() << "no focus on this platform";
    EXPECT_EQ(Enabled("QActionProcWin"), kind == 0) << kind;
  }
  Main->Timer->stop();
}

TEST_F(ActionsTest, NewWindowsAndCopiesCascadeInsideTheDocumentArea) {
  Main->resize(1000, 700);
  Main->show();
  Pump();
  const QRect area(QPoint(0, 0), Main->MdiArea->viewport()->size());
  ASSERT_GT(area.height(), 300);
  std::vector<QPoint> seen;
  // The windows step down by 24 each way: 0, 0, then 24, 24, then 48, 48. A step that would leave
  // the area starts again in the corner, so a position of 0, 0 is accepted at any turn and the
  // step is compared for the others.
  for (int i = 0; i < 6; ++i) {
    TForm_Wek_Base* w = Main->NewDocWindow(0, {});
    ASSERT_NE(w, nullptr);
    Pump();
    const QRect r = w->Frame()->geometry();
    EXPECT_TRUE(area.contains(r)) << i;
    if (i > 0 && r.topLeft() != QPoint(0, 0)) {
      EXPECT_EQ(r.topLeft(), seen.back() + QPoint(24, 24)) << i;
    }
    seen.push_back(r.topLeft());
  }
  EXPECT_EQ(seen[0], QPoint(0, 0));
  EXPECT_EQ(seen[1], QPoint(24, 24));
  // A copy does not lie on top of its source.
  TForm_Wek_Base* source = Main->DocWindows().back();
  // The copy is made from the last window and must cascade like a new one. Exact coordinates are
  // not compared, since the step may have begun again at the corner.
  TForm_Wek_Base* copy = A->Commands().CopyWindowForGraph(source, 0, nullptr);
  ASSERT_NE(copy, nullptr);
  Pump();
  EXPECT_NE(copy->Frame()->pos(), source->Frame()->pos());
  EXPECT_TRUE(area.contains(copy->Frame()->geometry()));
  Main->Timer->stop();
}

TEST_F(ActionsTest, TileStandardKeepsEveryWindowInsideTheDocumentArea) {
  for (const QSize size : {QSize(1000, 700), QSize(700, 450)}) {
    Main->resize(size);
    Pump();
    // The first size makes all seven windows. For the second the loop starts at seven and makes
    // none, so the same windows are tiled again into a smaller area.
    for (int i = static_cast<int>(Main->DocWindows().size()); i < 7; ++i) ASSERT_NE(Main->NewDocWindow(0, {}), nullptr);
    A->Commands().TileStandard();
    Pump();
    const QRect area(QPoint(0, 0), Main->MdiArea->viewport()->size());
    QRegion covered;
    for (TForm_Wek_Base* w : Main->DocWindows()) {
      const QRect r = w->Frame()->geometry();
      EXPECT_TRUE(area.contains(r)) << size.width() << ": " << r.x() << "," << r.y() << " " << r.width() << "x"
                                    << r.height() << " in " << area.width() << "x" << area.height();
      // The region holds the frames seen so far. Testing each frame before adding it compares
      // every pair once, so two overlapping windows are found whatever their order.
      EXPECT_FALSE(covered.intersects(r)) << size.width();
      covered += r;
    }
    EXPECT_FALSE(Main->MdiArea->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Main->MdiArea->verticalScrollBar()->isVisible());
  }
  Main->Timer->stop();
}

// The folder of the global import control files chosen in the import preferences reaches the
// running import engine at once, not after a restart.
TEST_F(ActionsTest, ImportPreferencesHandTheControlFileFolderToTheEngine) {
  const std::string folder = (Dir / "icf").string();
  int shown = 0;
  // Dialogs other than the import preferences are rejected and not counted. If the command opened
  // a wrong one, the counter would stay at 0 and the check below would show it.
  SetModalRunner([&](QDialog& D) {
    auto* d = dynamic_cast<TForm_Pref_Import*>(&D);
    if (!d) return int(QDialog::Rejected);
    ++shown;
    d->ButtonEdit_ICF_Path->setText(QString::fromStdString(folder));
    return int(QDialog::Accepted);
  });
  A->UpdateAll();
  A->Fire(Act("Action_Pref_Import"));
  SetModalRunner(nullptr);
  EXPECT_EQ(shown, 1);
  // The folder is kept in two places, the engine and the main window's own setting. Both have to
  // change, the one for running imports and the other for the value the main window holds.
  EXPECT_EQ(Main->ImportEngine().ImportCtrlDir(), folder);
  EXPECT_EQ(Main->ImportCtrlDir, folder);
}

// A window kind without a graph leaves no empty window behind when an import asks for it.
TEST_F(ActionsTest, ImportWindowOfAKindWithoutGraphIsNotKept) {
  // Replaces the maker of kind 1 by one that gives a bare base window without a graph. Graph kind
  // 2 is translated to window kind 1, so the first request below lands here; the result 0 tells
  // the engine that there is no graph to fill.
  RegisterWindowKind(1, [](QWidget* M, int32_t Mode) -> TForm_Wek_Base* { return new TForm_Wek_Base(M, Mode, 1); });
  EXPECT_EQ(Main->CreateWindowForImport(2, ""), 0);
  Pump();
  EXPECT_TRUE(Main->DocWindows().empty());
  // Graph kind 0 leads to the standard curves window, which has a graph, so its id is returned and
  // the window is kept. This shows that the cleaning up above does not hit usable windows.
  EXPECT_NE(Main->CreateWindowForImport(0, ""), 0);
  Pump();
  EXPECT_EQ(Main->DocWindows().size(), 1u);
}

// Files dropped on a graph go into it: a window names the graph under a screen point, and only
// where that graph is the widget on top.
TEST_F(ActionsTest, WindowsNameTheGraphUnderAScreenPoint) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  Pump();
  // Turns a point inside a widget into the screen position that a drop would report, in the point
  // type that the windows expect.
  const auto screen = [](QWidget* W, QPoint P) {
    const QPoint g = W->mapToGlobal(P);
    return TPoint{g.x(), g.y()};
  };
  EXPECT_EQ(w->GraphAtPoint(screen(w->Graph(), w->Graph()->rect().center())), w->Graph());
  EXPECT_EQ(w->GraphAtPoint(screen(w->Legend(), w->Legend()->rect().center())), nullptr);
  // Another window on top of the graph takes the point.
  auto* top = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(top, nullptr);
  // The second window gets the same place and size and is raised, so that the very point which
  // gave the first graph is now covered. The lower window must answer null, and the upper one its
  // own graph.
  top->SubWindow()->setGeometry(w->SubWindow()->geometry());
  top->SubWindow()->raise();
  Pump();
  const TPoint p = screen(w->Graph(), w->Graph()->rect().center());
  EXPECT_EQ(w->GraphAtPoint(p), nullptr);
  EXPECT_NE(top->GraphAtPoint(p), nullptr);
  Main->Timer->stop();
}

// Ctrl+W opens "Windowing...": the document sub-window's own Close keeps Ctrl+F4 only.
TEST_F(ActionsTest, CtrlWBelongsToTheProcessWindowCommand) {
  auto* w = Main->NewDocWindow(0, {});
  ASSERT_NE(w, nullptr);
  Pump();
  A->UpdateAll();
  std::vector<std::string> owners;
  // The picture export window's own graph actions act in that window only.
  for (QAction* a : Main->findChildren<QAction*>())
    if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)) &&
        (!qobject_cast<QWidget*>(a->parent()) || qobject_cast<QWidget*>(a->parent())->window() == Main.get()))
      owners.push_back(a->objectName().toStdString());
  // The whole list is compared, so a second owner of the key fails as well as a missing one.
  EXPECT_EQ(owners, std::vector<std::string>{"QActionProcWin"});
  // The sub-window's own menu is asked because its Close action is made by Qt, not by the action
  // module, and so does not appear among the module's lists.
  bool closeKeepsCtrlF4 = false;
  for (QAction* a : w->SubWindow()->systemMenu()->actions())
    closeKeepsCtrlF4 = closeKeepsCtrlF4 || a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4));
  EXPECT_TRUE(closeKeepsCtrlF4);
  Main->Timer->stop();
}

// Keys after a dialog: the dialog closes and the window system leaves no window active (as an X
// server without a window manager does). The graph's commands must still answer their keys, and
// the Graph menu must not grey them, without a click.
TEST_F(ActionsTest, GraphKeysWorkAfterAModalDialog) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  TCurveDataGraph* c = w->Graph()->NewCurveZL(3, false, "one", false);
  for (int i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), 1.0, 0.0);
  c->UpdateXRange();
  QApplication::setActiveWindow(Main.get());
  w->Graph()->setFocus();
  Pump();
  if (QApplication::focusWidget() != w->Graph()) GTEST_SKIP() << "no focus on this platform";
  int opened = 0;
  // The runner shows and hides the dialog by itself and then takes the activation from all
  // windows, which is the situation the test is about. It counts the calls, so each key press can
  // be told to have reached its command.
  SetModalRunner([&](QDialog& D) {
    ++opened;
    D.setWindowModality(Qt::ApplicationModal);
    D.show();
    Pump();
    D.hide();
    QApplication::setActiveWindow(nullptr);
    return int(QDialog::Rejected);
  });
  // The first round starts with a proper focus. The second and third start from what the closed
  // dialog left behind, and they are the ones that show the keys still arriving.
  for (int i = 0; i < 3; ++i) {
    A->UpdateAll();
    QTest::keyClick(Main.get(), Qt::Key_M, Qt::ControlModifier);
    Pump();
  }
  SetModalRunner(nullptr);
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(QApplication::activeWindow(), Main.get());
  EXPECT_EQ(QApplication::focusWidget(), w->Graph());
  // With the focus gone altogether, the active window's graph stands for it.
  w->Graph()->clearFocus();
  A->UpdateAll();
  EXPECT_TRUE(Act("QActionRange")->isEnabled());
  EXPECT_TRUE(Act("QActionNewMarker")->isEnabled());
  Main->Timer->stop();
}

// The graph commands that were switched off: "Styles..." on a graph, and File "Save..." and
// "Open..." writing and reading the focused graph's file; the style manager opens from a graph
// with its layout style selected.
TEST_F(ActionsTest, GraphFileAndStyleCommandsAreReachable) {
  auto* w = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  TCurveDataGraph* c = w->Graph()->NewCurveZL(3, false, "one", false);
  for (int i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), 1.0 + i, 0.0);
  c->UpdateXRange();
  QApplication::setActiveWindow(Main.get());
  w->Graph()->setFocus();
  Pump();
  A->UpdateAll();
  for (const char* n : {"QActionStyle", "Action_File_SaveText", "Action_File_OpenText"})
    EXPECT_TRUE(Act(n)->isEnabled()) << n;

  const std::string file = (Dir / "one.grf").string();
  // One answer serves for saving and opening, so the file that is read back is the one just
  // written and no file dialog appears.
  SetGraphFileChooser([&](QWidget*, bool, const std::string&) { return file; });
  A->Fire(Act("Action_File_SaveText"));
  EXPECT_TRUE(fs::exists(file));
  // A second window without curves is used for reading. Its single curve afterwards must come from
  // the file, which it could not prove in the window that was saved.
  auto* other = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(other, nullptr);
  QApplication::setActiveWindow(Main.get());
  other->Graph()->setFocus();
  Pump();
  A->UpdateAll();
  A->Fire(Act("Action_File_OpenText"));
  SetGraphFileChooser(nullptr);
  EXPECT_EQ(other->Graph()->GetCurvesZL().GetCount(), 1);

  std::string shown = "none";
  TEditorStyleHooks& hooks = EditorStyleHooks();
  const auto saved = hooks.ShowStyleManager;
  // Writes the three arguments into one string, with the flag as 1 or 0. The expected value "1 0 "
  // and the style name thus means: select by name, layout kind 0, this style.
  hooks.ShowStyleManager = [&](bool ByName, int32_t Kind, const std::string& Name) {
    shown = std::to_string(ByName) + " " + std::to_string(Kind) + " " + Name;
    return false;
  };
  std::string style;
  other->Graph()->GetLayoutStyleName(style);
  TGraphMessageEvent open(wm_GraphDialog, 0, 2);
  QCoreApplication::sendEvent(other->Graph(), &open);
  // The hook is put back before the comparison, since the lambda refers to local variables and the
  // hooks outlive the test.
  hooks.ShowStyleManager = saved;
  EXPECT_EQ(shown, "1 0 " + style);
  Main->Timer->stop();
}

// Graphs held in an editor: Duplicate graph (F4) and the processing commands work on copies of
// the editor's selected graphs, each in a window of its own; without a selection nothing is made.
TEST_F(ActionsTest, EditorGraphsAreCopiedIntoWindowsOfTheirOwn) {
  auto* source = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->Graph()->NewCurveZL(4, false, "one", false), nullptr);
  TForm_Editor* editor = ActiveEditorHolding(source);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(Main->ActiveDocWindow(), editor);
  // The command is available as soon as an editor with graphs is active. Whether graphs are
  // selected is looked at when it runs, so firing it without a selection is allowed and leaves the
  // two windows as they are.
  QAction* duplicate = Act("Action_Graph_DuplicateGraph");
  EXPECT_TRUE(Enabled("Action_Graph_DuplicateGraph"));

  // No selection in the document: nothing is copied.
  QTextCursor c = editor->Editor()->textCursor();
  c.clearSelection();
  editor->Editor()->setTextCursor(c);
  A->Fire(duplicate);
  Pump();
  EXPECT_EQ(Main->DocWindows().size(), 2u);

  // Contours only (tag 102) find no contour panel.
  editor->Editor()->selectAll();
  // The tag limits which graphs are taken. The selected document holds a curves graph and no
  // contour, so nothing is copied, yet the answer is true because the editor has dealt with the
  // command.
  EXPECT_TRUE(A->Commands().CopyEditorGraphs(nullptr, 102));
  Pump();
  EXPECT_EQ(Main->DocWindows().size(), 2u);

  A->Fire(duplicate);
  Pump();
  // The windows are now the source, the editor and the copy, in order of creation, so the copy is
  // found at index 2.
  ASSERT_EQ(Main->DocWindows().size(), 3u);
  auto* copy = dynamic_cast<TForm_WekGraph*>(Main->DocWindows()[2]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Graph()->GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(Main->ActiveDocWindow(), copy);
  EXPECT_TRUE(Main->ProjectNeedsSaving());
}

// "Copy to editor" reached with the mouse: a click on a graph's tree entry activates the graph's
// window, and the command copies into the editor active last, which comes forward. The keyboard
// path (editor active, entry chosen with the arrow keys) stays; without an editor it is greyed.
TEST_F(ActionsTest, CopyToEditorTakesTheEditorActiveLastWhenATreeEntryIsClicked) {
  auto* source = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->Graph()->NewCurveZL(4, false, "one", false), nullptr);
  Pump();
  EXPECT_FALSE(Enabled("Action_Graph_CopyToEditor"));
  auto* editor = dynamic_cast<TForm_Editor*>(Main->NewDocWindow(5, {}));
  ASSERT_NE(editor, nullptr);
  Pump();
  // Asks the editor itself how many graph panels it holds. The list is new on each call, so the
  // number is the present one and not a running total.
  auto graphCount = [editor] {
    std::vector<TPanel_GraphBase*> panels;
    editor->CollectGraphPanels(0, false, panels);
    return panels.size();
  };

  QTreeWidget* tree = Main->TreeView_Project;
  QTreeWidgetItem* entry = Node(source);
  ASSERT_NE(entry, nullptr);
  // A real mouse click is sent, because clicking an entry also activates its window, while making
  // it current by program does not. The check after it makes sure that the source and not the
  // editor is active when the command runs.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(entry).center());
  Pump();
  ASSERT_EQ(Main->ActiveDocWindow(), source);
  ASSERT_TRUE(entry->isSelected());
  ASSERT_TRUE(Enabled("Action_Graph_CopyToEditor"));
  A->Fire(Act("Action_Graph_CopyToEditor"));
  Pump();
  EXPECT_EQ(graphCount(), 1u);
  EXPECT_EQ(Main->ActiveDocWindow(), editor);

  tree->setFocus();
  // Here the entry is chosen as the arrow keys would, and the editor stays active. Both ways have
  // to end in the same editor, so the count goes from 1 to 2 and no window is added.
  tree->setCurrentItem(entry);
  Pump();
  ASSERT_EQ(Main->ActiveDocWindow(), editor);
  ASSERT_TRUE(Enabled("Action_Graph_CopyToEditor"));
  A->Fire(Act("Action_Graph_CopyToEditor"));
  Pump();
  EXPECT_EQ(graphCount(), 2u);
  EXPECT_EQ(Main->DocWindows().size(), 2u);
}

// A processing command on a graph held in a document: the selected graph item's graph is
// copied into a curves window of its own, which runs the command on its curves; the
// document's graph stays as it was.
TEST_F(ActionsTest, ProcessingAnEditorGraphRunsOnItsCopyInAWindowOfItsOwn) {
  auto* source = dynamic_cast<TForm_WekGraph*>(Main->NewDocWindow(0, {}));
  ASSERT_NE(source, nullptr);
  TCurveDataGraph* c = source->Graph()->NewCurveZL(64, true, "one", false);
  ASSERT_NE(c, nullptr);
  c->Init(64, 1);
  // The points run from 100 to 730 in steps of 10, with a cosine and a sine as the two parts, so
  // the phase turns steadily by 0.3 per point. A phase command needs such complex data over
  // frequency, hence the domain set below.
  for (int i = 0; i < 64; ++i) c->AddPoint(100.0 + 10.0 * i, std::cos(0.3 * i), std::sin(0.3 * i));
  c->UpdateXRange();
  c->SetDomainType(dom_Frequency);
  TForm_Editor* editor = ActiveEditorHolding(source);
  ASSERT_NE(editor, nullptr);
  editor->Editor()->selectAll();
  ASSERT_TRUE(Enabled("Action_Proc_ContPhase"));
  A->Fire(Act("Action_Proc_ContPhase"));
  Pump();
  ASSERT_EQ(Main->DocWindows().size(), 3u);
  auto* copy = dynamic_cast<TForm_WekGraph*>(Main->DocWindows()[2]);
  ASSERT_NE(copy, nullptr);
  // The calculation may run in a thread, so the result is not looked for until the copy reports
  // that none is running.
  ASSERT_TRUE(PumpUntil([copy] { return !copy->IsThreadRunning(); }));
  TPanel_GraphBase* result = copy->FindProcessingPanel(pk_ContinuousPhase);
  ASSERT_NE(result, nullptr);
  auto* resultGraph = dynamic_cast<TQGraph_Curves*>(result->GetGraph());
  ASSERT_NE(resultGraph, nullptr);
  // The result is looked for on both curve lists together, as either may receive it.
  ASSERT_EQ(resultGraph->GetCurvesZL().GetCount() + resultGraph->GetCurvesZR().GetCount(), 1);
  EXPECT_EQ(Main->ActiveDocWindow(), copy);

  std::vector<TPanel_GraphBase*> panels;
  // The editor must still hold its one graph with one curve: the result belongs to the copy and
  // nothing was written back into the document.
  ASSERT_TRUE(editor->CollectGraphPanels(0, false, panels));
  ASSERT_EQ(panels.size(), 1u);
  auto* held = dynamic_cast<TQGraph_Curves*>(panels[0]->GetGraph());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetCurvesZL().GetCount(), 1);
}

// The tool bar carries the commands a user reaches most: copy, paste, process again, abort,
// import, duplicate graph, create curve, quick tiling with its drop-down, add folder, print.
TEST_F(ActionsTest, ToolBarCarriesTheEverydayCommands) {
  QToolBar* tb = Main->Panel_Toolbar;
  for (const char* name : {"Action_File_OpenProject", "Action_File_SaveProject", "QActionCopy", "QActionPaste",
                           "Action_Proc_Repeat", "Action_Proc_Abort", "QActionImport", "Action_Graph_DuplicateGraph",
                           "Action_Graph_CreateCurve", "Action_Win_TileQuick", "Action_View_TV_AddFolder",
                           "Action_File_Print"})
    EXPECT_NE(tb->widgetForAction(Act(name)), nullptr) << name;
  // The button is fetched through its action, since the tool bar makes the widget. The popup mode
  // matters: it keeps the click for tiling and opens the menu from the arrow beside it.
  auto* quick = qobject_cast<QToolButton*>(tb->widgetForAction(Act("Action_Win_TileQuick")));
  ASSERT_NE(quick, nullptr);
  ASSERT_NE(quick->menu(), nullptr);
  EXPECT_TRUE(quick->menu()->actions().contains(Act("Action_Win_TileAgain")));
  EXPECT_EQ(quick->popupMode(), QToolButton::MenuButtonPopup);
}

// An editor style assigned to an editor (message 0x9003) becomes the style of new editors; the
// file information of the project is left as the caller passed it.
TEST_F(ActionsTest, EditorStyleAssignedBecomesTheNewEditorsStyle) {
  auto* editor = dynamic_cast<TForm_Editor*>(Main->NewDocWindow(5, {}));
  ASSERT_NE(editor, nullptr);
  // The message carries the address of this object as a number. The style has to stay alive until
  // the call returns, and the name must have been taken over by then.
  const TEditorStyleValue style("Report");
  EXPECT_TRUE(Main->HandleMainMessage(CM_EditorStyleAssigned, reinterpret_cast<int64_t>(&style),
                                      reinterpret_cast<int64_t>(editor->Editor())));
  EXPECT_EQ(Main->NewControlStyleNames().at(5), "Report");
  TFileIdInfo info;
  // A value other than 0 shows who touches the record. The main window answers true and leaves the
  // 7; the plain base class answers false and resets the field to 0, so the override is what keeps
  // the caller's values.
  info.Major = 7;
  EXPECT_TRUE(Main->GetFileInfo(info));
  EXPECT_EQ(info.Major, 7);
  TForm_MainBase base;
  EXPECT_FALSE(base.GetFileInfo(info));
  EXPECT_EQ(info.Major, 0);
}

// A key works only where its action sits in a shown widget: actions kept in context menus alone
// (the document's Bold, Italics, Underline, default font and paragraph) were deaf to their keys.
TEST_F(ActionsTest, EveryKeyedActionAnswersItsKeyAndTheDocumentKeysFormatText) {
  // Decides whether a widget lets its actions' keys through. A menu counts when its own entry sits
  // in something that counts, up to the menu bar or tool bar, so the function calls itself and
  // needs a named std::function. The menu is excluded as its own holder to keep the recursion from
  // going round.
  const std::function<bool(const QWidget*)> shown = [&](const QWidget* W) {
    if (W == Main.get() || W == Main->menuBar()) return true;
    if (auto* tb = qobject_cast<const QToolBar*>(W)) return tb->window() == Main.get();
    if (auto* m = qobject_cast<const QMenu*>(W))
      for (const QObject* o : m->menuAction()->associatedObjects())
        if (auto* w = qobject_cast<const QWidget*>(o); w && w != m && shown(w)) return true;
    return false;
  };
  for (QAction* a : A->findChildren<QAction*>()) {
    // Ctrl+Z belongs to the focused text field or graph, which undo by themselves.
    if (a->shortcuts().isEmpty() || a->objectName() == "QActionUndo") continue;
    // One reachable place is enough. An action may also sit in context menus, and those do not
    // matter as long as the main window, a menu of the bar or a tool bar holds it too.
    bool reached = false;
    for (const QObject* o : a->associatedObjects())
      if (auto* w = qobject_cast<const QWidget*>(o); w && shown(w)) reached = true;
    EXPECT_TRUE(reached) << a->objectName().toStdString();
  }

  auto* editor = dynamic_cast<TForm_Editor*>(Main->NewDocWindow(5, {}));
  ASSERT_NE(editor, nullptr);
  Main->MdiArea->setActiveSubWindow(editor->SubWindow());
  QApplication::setActiveWindow(Main.get());
  editor->Editor()->setFocus();
  Pump();
  if (QApplication::focusWidget() != editor->Editor()) GTEST_SKIP() << "no focus on this platform";
  editor->Editor()->insertPlainText("words");
  const struct {
    Qt::Key Key;
    std::function<bool(const QTextCharFormat&)> Has;
  } cases[] = {{Qt::Key_B, [](const QTextCharFormat& F) { return F.font().bold(); }},
               {Qt::Key_I, [](const QTextCharFormat& F) { return F.font().italic(); }},
               {Qt::Key_U, [](const QTextCharFormat& F) { return F.font().underline(); }}};
  for (const auto& c : cases) {
    // The whole text is selected again for each key. The formats add up from round to round, which
    // does no harm because each case asks for its own attribute.
    editor->Editor()->selectAll();
    A->UpdateAll();
    QTest::keyClick(editor->Editor(), c.Key, Qt::ControlModifier);
    Pump();
    QTextCursor at(editor->Editor()->document());
    // The format read at a cursor is that of the character before it. Position 2 therefore looks
    // at the "o" of "words", inside the formatted text and not at its edge.
    at.setPosition(2);
    EXPECT_TRUE(c.Has(at.charFormat())) << QKeySequence(c.Key).toString().toStdString();
  }
  Main->Timer->stop();
}
