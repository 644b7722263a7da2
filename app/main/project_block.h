#pragma once
// The project block: the document windows (balloon windows last), the tile
// columns, the project tree, the view tabs, the picture-export settings, the
// style manager's part, the Fourier-response preferences and the FFT limits.
// Written in version 13; every older version 1 .. 13 is read.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "style_editors/picture/picture_settings.h"

class QTabBar;
class QTreeWidget;

namespace kelo {

class TForm_Wek_Base;
class TStyleManager;
class TQStreamer;

constexpr int32_t ProjectBlockVersion = 13;
// Most window entries a project block may name.
constexpr int32_t MaxProjectWindows = 100000;
// Number of new-window style slots of the style manager.
constexpr int32_t StyleSlotCount = 7;

// What a project block is made of, as the main window (or a test) holds it.
struct TProjectParts {
  // Writing: the document windows in the order of the window list.
  std::vector<TForm_Wek_Base*> Windows;
  QTreeWidget* Tree = nullptr;
  QTabBar* Tabs = nullptr;
  int32_t* TileColumns = nullptr;
  TPictureExportSettings* Picture = nullptr;
  // The style manager's styles and new-window slots (null: none is written or read).
  TStyleManager* Styles = nullptr;
  // Reading: a new window of a kind in loading mode (null: that kind makes none).
  std::function<TForm_Wek_Base*(int32_t Kind)> MakeWindow;
  // Reading: a window whose block could not be read goes again.
  std::function<void(TForm_Wek_Base* Window)> DropWindow;
  // Reading: each window is made only while the memory limit leaves room for it (kWindowMemory);
  // off where a project that was open before comes back.
  bool LimitMemory = false;
};

// What a window is allowed to take at least, with its graph's images and widgets (about a megabyte).
constexpr uint64_t kWindowMemory = uint64_t{4} << 20;

// Removes the tree's stale entries first.
void WriteProjectBlock(TQStreamer& S, TProjectParts& P);
// A damaged window list raises (the window being read is dropped), and so does a list of more
// windows than the memory limit leaves room for (with LimitMemory); damage after it marks the
// streamer read-failed and keeps what was read. A tile-column
// count of 0 becomes 2.
void ReadProjectBlock(TQStreamer& S, TProjectParts& P);

}  // namespace kelo
