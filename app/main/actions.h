#pragma once
// TActions_WekMain: every command of the program as a QAction in nine lists,
// the main menu, the pop-up menus of the main window and of the document
// windows, the recent-files menu and the style menus of the new-window buttons.
// One update and one execute handler serve all actions: the project filer
// first, then the main window's own commands, then the focused control and
// the active document window (RouteActionUpdate / RouteActionExecute).
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QToolButton;

namespace kelo {

class TForm_WekMain;
class TMainFiler;
class TMainCommands;

enum TActionListId : int32_t {
  al_Edit, al_File, al_Pref, al_Help, al_Processing, al_View, al_Graph, al_Window, al_RichEditor, al_Count
};

// Appended to the hint of actions whose work comes with a later part of the program.
extern const char* const SNotYetHint;
// Posted when the styles changed: the style menus are built anew.
constexpr uint32_t CM_StyleMenus = 0x8810;

// The tag of an action or menu item (0 when none).
int32_t ActionTag(const QAction* Action);
void SetActionTag(QAction* Action, int32_t Tag);

// Name of the processing action of a processing kind; empty for none.
std::string ProcessingActionName(int32_t Kind);

class TActions_WekMain : public QObject {
 public:
  explicit TActions_WekMain(TForm_WekMain* Owner);
  ~TActions_WekMain() override;

  // By object name ("QActionCopy", "Action_File_NewForm", ...); null when unknown.
  QAction* Action(const std::string& Name) const;
  const std::vector<QAction*>& ActionList(TActionListId List) const { return FLists[List]; }

  // Menus (the main menu lives in the owner's menu bar).
  QMenu* PopMenu_Doc = nullptr;
  QMenu* PopMenu_Graph = nullptr;
  QMenu* PopMenu_Contour = nullptr;
  QMenu* PopMenu_Ballon = nullptr;
  QMenu* PopMenu_Curves = nullptr;
  QMenu* PopMenu_Slider = nullptr;
  QMenu* PopupMenu_Editor = nullptr;
  QMenu* PopMenu_New = nullptr;
  QMenu* PopMenu_TVP_Nodes = nullptr;
  QMenu* PopMenu_TVP_Editor = nullptr;
  QMenu* PopMenu_TVP_Folder = nullptr;
  QMenu* PopMenu_Views = nullptr;
  QMenu* PopMenu_ButtonPanel = nullptr;
  QMenu* PopMenu_Styles_GraphLayout = nullptr;
  QMenu* PopMenu_Styles_Editor = nullptr;
  // The new-window buttons of the tool bar, by window kind (tag = kind + 1).
  std::map<int32_t, QToolButton*> NewButtons;

  // Hands the project actions to the filer, which updates and executes them.
  void BindFiler(TMainFiler& Filer);
  void AddRecentForm(const std::string& FileName);
  void SetViewChecks(int32_t ViewFlags);
  QAction* ActionForProcessingKind(int32_t Kind) const;
  // Style names by style kind (0 graph layout, 3 editor); unset while no style manager exists.
  std::function<std::vector<std::string>(int32_t StyleKind)> StyleNames;
  void RebuildStyleMenus();
  // A click on a style item: Menu is one of the two style menus, ButtonTag the dropping button's tag.
  void StyleItemClicked(QMenu* Menu, const std::string& Caption, int32_t ButtonTag);

  // The main window's messages for the module: 0x8810 style menus, 0xA715 sub-processing.
  bool HandleMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam);

  void ActionList_Update(QAction* Action, bool& Handled);
  void ActionList_Execute(QAction* Action, bool& Handled);
  // Runs an action as if fired by a component with the tag (menu items and buttons).
  void Fire(QAction* Action, int32_t SenderTag = 0);
  // One pass of the idle-time update over every action.
  void UpdateAll();

  TMainCommands& Commands() { return *FCommands; }
  // Runs the modal new-window chooser; tests replace it.
  std::function<void()> RunChooser;

 protected:
  // Keys, pop-ups and double clicks of the tree, the tabs and the free client area.
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void buildActions();
  void buildMenus();
  void buildPopups();
  void buildToolbar();
  void connectAction(QAction* A);
  // A menu item that fires Target with the tag (proxies carry no shortcut of their own).
  QAction* addProxy(QMenu* Menu, QAction* Target, const QString& Caption, int32_t Tag);
  void refreshWindowMenu(QMenu* Menu);
  bool updateOwn(QAction* A, const std::string& Name, bool& Handled);
  bool executeOwn(QAction* A, const std::string& Name);

  TForm_WekMain* FOwner;
  std::unique_ptr<TMainCommands> FCommands;
  std::array<std::vector<QAction*>, al_Count> FLists;
  std::map<std::string, QAction*> FByName;
  std::vector<std::pair<QAction*, QAction*>> FProxies;  // proxy, target
  TMainFiler* FFiler = nullptr;
  QTimer* FIdle = nullptr;
  int32_t FSenderTag = 0;
};

}  // namespace kelo
