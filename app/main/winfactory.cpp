/*
 * Keeps a table from window kind to creator function and uses it to rebuild document windows from
 * project streams. Writing puts the kind ahead of the window's own block, and reading takes the
 * kind first because it decides which creator makes the window that then loads the block.
 */
#include "app/main/winfactory.h"

#include <map>
#include <memory>

#include "foundation/stream/streamer.h"
#include "app/docwin/calcbase.h"
#include "graph/style/style_manager.h"

namespace kelo {

namespace {
std::map<int32_t, TWekWindowCreator>& creators() {
  // Built on the first call, so modules may register from static initializers in whatever order
  // those run.
  static std::map<int32_t, TWekWindowCreator> m;
  return m;
}
}  // namespace

void RegisterWindowKind(int32_t WindowKind, TWekWindowCreator Creator) {
  if (Creator)
    creators()[WindowKind] = std::move(Creator);
  else
    creators().erase(WindowKind);
}

bool IsWindowKindRegistered(int32_t WindowKind) { return creators().count(WindowKind) != 0; }

TForm_Wek_Base* CreateWekWindow(int32_t WindowKind, QWidget* MainWindow, int32_t CreateMode) {
  const auto it = creators().find(WindowKind);
  // The window's controls take their styles from its kind's slot.
  if (TStyleManager* Styles = GlobalStyleManager(); Styles && it != creators().end())
    Styles->NewControl.Current = WindowKind;
  return it == creators().end() ? nullptr : it->second(MainWindow, CreateMode);
}

void WriteWindowEntry(TQStreamer& S, TForm_Wek_Base* Window) {
  S.WriteInteger(Window->WindowKind());
  Window->SaveToStream(S);
}

TForm_Wek_Base* ReadWindowEntry(TQStreamer& S, QWidget* MainWindow, bool ApplyIds) {
  int32_t kind = -1;
  S.ReadInteger(kind);
  // Owned here until the end, so an exception during loading destroys the half-loaded window.
  std::unique_ptr<TForm_Wek_Base> w(CreateWekWindow(kind, MainWindow, cm_Loading));
  if (!w) {
    S.ReadBlockBegin(0);
    S.ReadBlockEnd();
    S.NewerData = true;
    return nullptr;
  }
  w->LoadFromStream(S, ApplyIds);
  return w.release();
}

}  // namespace kelo
