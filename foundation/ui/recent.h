#pragma once
// Menu of recently used files: two lists (for example recent projects above
// recent data files) shown as items of one menu, separated by a separator,
// with an optional last item "Open files...". A click reports the entry
// through an event that may rename or drop it. Both lists are kept in a
// settings file under "<section base>1" and "<section base>2"; every menu of
// the program needs its own section base, or the menu saved last would decide
// what every other menu loads.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"

class QAction;
class QMenu;

namespace kelo {

class TIniFile;

// What to do with a recent entry whose file is not found: a file on a network
// share or a removable drive may only be out of reach for now.
enum class TMissingRecentChoice { Remove, Locate, Keep };
// Says "File not found" with the path and asks: Yes removes the entry, No looks
// for the file in the Open dialog, Cancel (the default) keeps the entry.
TMissingRecentChoice AskMissingRecentFile(const std::string& FileName);

class TQFileRecentMenu2 : public QObject {
 public:
  // Items the component adds carry this in their "Tag" property.
  static constexpr int32_t RecentItemTag = 12345;
  // The main window's section base; other menus pass one of their own.
  static constexpr const char* DefaultSectionBase = "Recent files";

  explicit TQFileRecentMenu2(QObject* Owner = nullptr, std::string SectionBase = DefaultSectionBase);
  ~TQFileRecentMenu2() override;

  // Most entries kept in each list (negative counts as 0).
  int32_t NumFiles1 = 5;
  int32_t NumFiles2 = 5;

  // The menu the entries are appended to; when none, the popup menu's items.
  // Both references clear themselves when their menu is destroyed.
  QMenu* FileMenu() const { return FFileMenu; }
  void SetFileMenu(QMenu* Menu) { FFileMenu = Menu; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  void ShowOpenFilesItem() { FShowOpenItem = true; }
  const std::string& SectionBase() const { return FSectionBase; }
  void SetSectionBase(std::string Base) { FSectionBase = std::move(Base); }

  // Called when an entry of list 1 / list 2 is chosen (NewFilename comes in
  // empty): true or an empty NewFilename records the outcome (the new name
  // moves to the top, an empty one drops the entry); false with a name leaves
  // the list as it is. OnFileOpen1 also serves "Open files..." with an empty name.
  TOnFileOpenEvent OnFileOpen1;
  TOnFileOpenEvent OnFileOpen2;
  // Asked before any open; with a handler Allow starts false.
  std::function<void(void* Sender, bool& Allow)> OnCanOpen;

  // Records an opened file: NewFileName equal to OrgFileName moves it to the
  // top (or adds it), another name replaces it at the top, an empty name drops
  // it. Nothing happens without a menu or with an empty OrgFileName.
  void AddRecentFile1(const std::string& OrgFileName, const std::string& NewFileName);
  void AddRecentFile2(const std::string& OrgFileName, const std::string& NewFileName);

  // Another running copy may have saved its own entries since this one loaded:
  // the stored lists get this menu's changes on top, then the entries only this
  // menu still holds.
  void SaveToIni(TIniFile& Ini) const;
  // Appends the stored entries, cuts the lists and builds the menu. Errors are swallowed.
  void LoadFromIni(const TIniFile& Ini);

  std::vector<std::string> Files1() const;
  std::vector<std::string> Files2() const;
  // The menu's own items (entries, separators, "Open files...") in menu order.
  std::vector<QAction*> MenuItems() const;

 private:
  struct Entry {
    std::string FileName;
    QAction* Item = nullptr;
  };
  QMenu* target() const;
  void removeItems();
  void buildMenu();
  static void addRecent(std::vector<Entry>& List, const std::string& Org, const std::string& New);
  void cutLists();
  void itemClicked(QAction* Item);
  void openFilesClicked();
  bool canOpen();
  QAction* newItem(QMenu* Menu, const QString& Caption);

  std::vector<Entry> FList1, FList2;
  // Changes since the last save, in order, to be made on the stored lists.
  struct Change {
    int List;
    std::string Org, New;
  };
  mutable std::vector<Change> FChanges;
  QPointer<QMenu> FFileMenu, FPopupMenu;
  bool FEnabled = true;
  bool FShowOpenItem = false;
  std::string FSectionBase;
};

}  // namespace kelo
