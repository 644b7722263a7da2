#pragma once
// Document windows by window kind: each kind's module registers how its
// windows are made; a project entry of a kind nobody registered is skipped.
#include <cstdint>
#include <functional>

#include "app/docwin/wek_base.h"

namespace kelo {

using TWekWindowCreator = std::function<TForm_Wek_Base*(QWidget* MainWindow, int32_t CreateMode)>;

// Replaces the creator of the kind; an empty creator removes it.
void RegisterWindowKind(int32_t WindowKind, TWekWindowCreator Creator);
bool IsWindowKindRegistered(int32_t WindowKind);
// Null for a kind without creator.
TForm_Wek_Base* CreateWekWindow(int32_t WindowKind, QWidget* MainWindow, int32_t CreateMode);

// A window entry of project files: int32 window kind, then the window's block.
void WriteWindowEntry(TQStreamer& S, TForm_Wek_Base* Window);
// Reads one entry into a new window (loading mode; the caller finishes it with
// AfterLoad). An unknown kind is skipped by the block's stored end and gives null.
TForm_Wek_Base* ReadWindowEntry(TQStreamer& S, QWidget* MainWindow, bool ApplyIds);

}  // namespace kelo
