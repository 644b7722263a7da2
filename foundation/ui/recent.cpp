/*
 * Keeps two lists of file names, newest first, and mirrors them as tagged actions at the end of a
 * menu. A click finds its entry by action pointer, asks the permission callback, lets the open
 * handler decide, and then updates the list. An update takes the old actions out, edits and cuts
 * the list, and builds the actions again, so entries do not point at actions already removed.
 * Updates are also logged, and saving replays that log on the lists then found in the settings
 * file, under a lock, so two running programs can share a section.
 */
#include "foundation/ui/recent.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {

const char* const kTagProperty = "Tag";

// File names on this system are case-sensitive: two names that differ only in
// case are two files.
int indexOf(const auto& List, const std::string& Name) {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].FileName == Name) return static_cast<int>(i);
  return -1;
}

// Menu captions treat "&" as a mnemonic marker.
QString caption(const std::string& FileName) {
  return QString::fromStdString(ShortenPath(FileName)).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

TMissingRecentChoice AskMissingRecentFile(const std::string& FileName) {
  using namespace platform;
  const int answer = UIServices().MessageDlg(
      "File not found:\n" + FileName +
          "\n\nIt may have been moved or deleted, or lie on a drive that is not connected now.\n\n"
          "  YES:      Remove it from the list of recent files.\n"
          "  NO:       Look for it in the Open dialog.\n"
          "  CANCEL: Keep it in the list.",
      TMsgDlgType::Warning, mbYes | mbNo | mbCancel, mbCancel);
  // Every answer other than Yes or No ends as Keep. Nothing is removed here; the caller acts on
  // the choice.
  if (answer == mbYes) return TMissingRecentChoice::Remove;
  if (answer == mbNo) return TMissingRecentChoice::Locate;
  return TMissingRecentChoice::Keep;
}

TQFileRecentMenu2::TQFileRecentMenu2(QObject* Owner, std::string SectionBase)
    : QObject(Owner), FSectionBase(std::move(SectionBase)) {}

// The actions belong to the menu, which may outlive this object, so they are taken out here.
TQFileRecentMenu2::~TQFileRecentMenu2() { removeItems(); }

QMenu* TQFileRecentMenu2::target() const {
  if (FFileMenu) return FFileMenu;
  return FPopupMenu;
}

void TQFileRecentMenu2::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  // Without a menu the value is only stored; buildMenu applies it to the entries it creates.
  if (!target()) return;
  for (auto* list : {&FList1, &FList2})
    for (Entry& e : *list)
      if (e.Item) e.Item->setEnabled(Value);
}

void TQFileRecentMenu2::removeItems() {
  // Cleared first, as the actions these pointers name are about to be deleted.
  for (auto* list : {&FList1, &FList2})
    for (Entry& e : *list) e.Item = nullptr;
  for (QMenu* m : {FFileMenu.data(), FPopupMenu.data()}) {
    if (!m) continue;
    const QList<QAction*> actions = m->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
      QAction* a = *it;
      // An action without the property reads as 0, so items the program added itself stay in the
      // menu.
      if (a->property(kTagProperty).toInt() != RecentItemTag) continue;
      m->removeAction(a);
      // The item may be the one whose click is being handled right now.
      a->deleteLater();
    }
  }
}

QAction* TQFileRecentMenu2::newItem(QMenu* Menu, const QString& Caption) {
  QAction* a = new QAction(Caption, Menu);
  a->setProperty(kTagProperty, RecentItemTag);
  Menu->addAction(a);
  return a;
}

// Only appends, so removeItems must have run before; otherwise the entries would appear twice.
void TQFileRecentMenu2::buildMenu() {
  QMenu* m = target();
  if (!m) return;
  auto addEntries = [&](std::vector<Entry>& list) {
    for (Entry& e : list) {
      QAction* a = newItem(m, caption(e.FileName));
      a->setEnabled(FEnabled);
      e.Item = a;
      connect(a, &QAction::triggered, this, [this, a] { itemClicked(a); });
    }
  };
  addEntries(FList1);
  if (!FList2.empty()) {
    newItem(m, QString())->setSeparator(true);
    addEntries(FList2);
  }
  if (FShowOpenItem) {
    newItem(m, QString())->setSeparator(true);
    QAction* a = newItem(m, QStringLiteral("Open files..."));
    connect(a, &QAction::triggered, this, [this] { openFilesClicked(); });
  }
}

// Example: with a, b, c listed, renaming b to c erases b, then the old c, and puts c on top: c, a.
// An empty New only erases Org.
void TQFileRecentMenu2::addRecent(std::vector<Entry>& List, const std::string& Org, const std::string& New) {
  const int i = indexOf(List, Org);
  if (Org == New || !New.empty()) {
    if (i >= 0) List.erase(List.begin() + i);
    // A renamed file may already be listed under its new name: keep one entry.
    const int j = indexOf(List, New);
    if (j >= 0) List.erase(List.begin() + j);
    List.insert(List.begin(), Entry{New, nullptr});
  } else if (i >= 0) {
    List.erase(List.begin() + i);
  }
}

void TQFileRecentMenu2::cutLists() {
  auto cut = [](std::vector<Entry>& l, int32_t n) {
    // A negative limit becomes 0 before the cast; cast directly, -1 would be a huge size and cut
    // nothing.
    const size_t max = static_cast<size_t>(std::max<int32_t>(n, 0));
    if (l.size() > max) l.resize(max);
  };
  cut(FList1, NumFiles1);
  cut(FList2, NumFiles2);
}

void TQFileRecentMenu2::AddRecentFile1(const std::string& OrgFileName, const std::string& NewFileName) {
  if (!target() || OrgFileName.empty()) return;
  removeItems();
  addRecent(FList1, OrgFileName, NewFileName);
  // Logged even when the entry is dropped: without it, SaveToIni would find the name still stored
  // and keep it.
  FChanges.push_back(Change{1, OrgFileName, NewFileName});
  cutLists();
  buildMenu();
}

void TQFileRecentMenu2::AddRecentFile2(const std::string& OrgFileName, const std::string& NewFileName) {
  if (!target() || OrgFileName.empty()) return;
  removeItems();
  addRecent(FList2, OrgFileName, NewFileName);
  FChanges.push_back(Change{2, OrgFileName, NewFileName});
  cutLists();
  buildMenu();
}

bool TQFileRecentMenu2::canOpen() {
  if (!OnCanOpen) return true;
  // Starts false, so a handler that leaves it alone refuses the opening.
  bool allow = false;
  OnCanOpen(this, allow);
  return allow;
}

void TQFileRecentMenu2::itemClicked(QAction* Item) {
  if (!canOpen()) return;
  for (int listNo : {1, 2}) {
    std::vector<Entry>& list = listNo == 1 ? FList1 : FList2;
    // Compared by action, not by name, because the same file may stand in both lists.
    auto it = std::find_if(list.begin(), list.end(), [Item](const Entry& e) { return e.Item == Item; });
    if (it == list.end()) continue;
    // A copy, since the handler or the update below may change the list and invalidate the
    // iterator.
    const std::string org = it->FileName;
    const TOnFileOpenEvent& handler = listNo == 1 ? OnFileOpen1 : OnFileOpen2;
    if (org.empty() || !handler) return;
    std::string newName;
    const bool ok = handler(this, org, newName);
    if (ok || newName.empty()) {
      if (listNo == 1)
        AddRecentFile1(org, newName);
      else
        AddRecentFile2(org, newName);
    }
    return;
  }
}

void TQFileRecentMenu2::openFilesClicked() {
  if (!OnFileOpen1 || !canOpen()) return;
  std::string newName;
  OnFileOpen1(this, std::string(), newName);
}

// Example with limit 3: stored x, a, b and own c, a with c just opened. Replaying puts c on top,
// giving c, x, a, b, and the cut drops b. The merged list goes only to the file; the lists in
// memory and the menu stay as they are.
void TQFileRecentMenu2::SaveToIni(TIniFile& Ini) const {
  // Another copy saving its lists between this read and these writes would lose its entries.
  TIniFileLock lock(Ini);
  auto save = [&](int listNo, const std::vector<Entry>& own, int32_t limit, const std::string& section) {
    std::vector<Entry> list;
    std::vector<std::string> stored;
    try {
      ReadIniSectionValues(Ini, section, stored);
    } catch (const std::exception&) {
    }
    for (const std::string& v : stored)
      if (!v.empty() && indexOf(list, v) < 0) list.push_back(Entry{v, nullptr});
    for (const Change& c : FChanges)
      if (c.List == listNo) addRecent(list, c.Org, c.New);
    for (const Entry& e : own)
      if (indexOf(list, e.FileName) < 0) list.push_back(Entry{e.FileName, nullptr});
    if (list.size() > static_cast<size_t>(std::max<int32_t>(limit, 0))) list.resize(std::max<int32_t>(limit, 0));
    // Erased first, so a list that became shorter leaves no old keys behind: three entries after
    // five would otherwise keep C3 and C4.
    Ini.EraseSection(section);
    for (size_t i = 0; i < list.size(); ++i) Ini.WriteString(section, "C" + std::to_string(i), list[i].FileName);
  };
  save(1, FList1, NumFiles1, FSectionBase + "1");
  save(2, FList2, NumFiles2, FSectionBase + "2");
  // Reached only when both sections are written; if a write throws, the changes remain for the
  // next save.
  FChanges.clear();
}

// Names already listed keep their place ahead of the stored ones and are not doubled. Loading logs
// no changes, so a later save does not treat loaded names as newly opened.
void TQFileRecentMenu2::LoadFromIni(const TIniFile& Ini) {
  removeItems();
  auto load = [&](std::vector<Entry>& list, const std::string& section) {
    std::vector<std::string> values;
    ReadIniSectionValues(Ini, section, values);
    for (const std::string& v : values)
      if (!v.empty() && indexOf(list, v) < 0) list.push_back(Entry{v, nullptr});
  };
  try {
    load(FList1, FSectionBase + "1");
    load(FList2, FSectionBase + "2");
  } catch (const std::exception&) {
    // The lists keep what was read.
  }
  cutLists();
  buildMenu();
}

std::vector<std::string> TQFileRecentMenu2::Files1() const {
  std::vector<std::string> r;
  for (const Entry& e : FList1) r.push_back(e.FileName);
  return r;
}

std::vector<std::string> TQFileRecentMenu2::Files2() const {
  std::vector<std::string> r;
  for (const Entry& e : FList2) r.push_back(e.FileName);
  return r;
}

// Read from the menu itself by tag, so separators are included; without a menu the result is
// empty.
std::vector<QAction*> TQFileRecentMenu2::MenuItems() const {
  std::vector<QAction*> r;
  if (QMenu* m = target())
    for (QAction* a : m->actions())
      if (a->property(kTagProperty).toInt() == RecentItemTag) r.push_back(a);
  return r;
}

}  // namespace kelo
