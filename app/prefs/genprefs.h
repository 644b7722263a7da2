#pragma once
// Graph and general preferences: the desktop colour record, the general
// (editor and desktop) values and their settings-file keys, and the graph
// preferences' save. Plain C++: the dialogs live in prefs_dialogs.h.
#include <array>
#include <cstdint>
#include <functional>

#include "foundation/core/types.h"

namespace kelo {

class TIniFile;

// ---- desktop colours

constexpr int32_t GradientDirectionCount = 10;
extern const std::array<const char*, GradientDirectionCount> GradientDirectionNames;
extern const std::array<const char*, 3> DesktopItemNames;  // button panel 1, 2, tree view pane

struct TWekDesktopColorsRec {
  std::array<TColor, 3> Colors{clNone, clNone, clNone};
  uint8_t GradientDirection = 0;  // index into GradientDirectionNames
  friend bool operator==(const TWekDesktopColorsRec&, const TWekDesktopColorsRec&) = default;
};

void InitDesktopColors(TWekDesktopColorsRec& Rec);
// "Desktop"/"Colors" (three decimal colours joined by ",") and "Program"/"GradientDirection".
void WriteDesktopColors(TIniFile& Ini, const TWekDesktopColorsRec& Rec);
// Starts from the initial record; an item that is not an integer raises
// EConvertError. A direction outside the ten names keeps the current one.
void ReadDesktopColors(const TIniFile& Ini, TWekDesktopColorsRec& Rec);
// The toolbar gradient shows unless both button-panel colours are "no colour".
bool DesktopGradientVisible(const TWekDesktopColorsRec& Rec);

// The main window applies a record (installed by the main window; nothing until then).
using TDesktopColorsApplier = std::function<void(const TWekDesktopColorsRec&)>;
void SetDesktopColorsApplier(TDesktopColorsApplier Applier);
void ApplyDesktopColors(const TWekDesktopColorsRec& Rec);

// ---- general preferences

struct TGeneralPrefsRec {
  bool SnapToGrid = true;             // document windows snap to the grid while moved or sized
  bool ShowFormattingMarks = false;   // rich-text editors show formatting marks
};
TGeneralPrefsRec& GeneralPrefs();
void InitGeneralPrefs();

// The margin unit is the editors' layout unit (0 millimetre, 1 inch).
int32_t MarginUnits();
void SetMarginUnits(int32_t Unit);

// The memory limit in megabytes (bytes shifted by 20); any size the 64-bit
// byte count holds is accepted.
uint64_t MemoryLimitMB();
void SetMemoryLimitMB(uint64_t MB);

// Notes font, "SnapToGrid", "MarginUnits", "ShowFormattingMarks" and
// "MaxMemoryAlloc". Reading keeps the current values for missing keys; a
// memory limit that is not an integer raises EConvertError.
void WriteEditorPrefs(TIniFile& Ini);
void ReadEditorPrefs(const TIniFile& Ini);

// ---- graph preferences ("Graphs")

// The five curve values and "BallonInitViewRot".
void WriteGraphPrefs(TIniFile& Ini);
void ReadGraphPrefs(const TIniFile& Ini);
// Writes them to the user settings file; a failure shows the save error.
// True when written.
bool SaveGraphPrefs();

// Curve graphs redraw after their drawing preferences changed (installed by
// the graph registry's owner; nothing until then).
void SetCurveGraphsChangedNotifier(std::function<void()> Notifier);
void NotifyCurveGraphsChanged();

// Every preference of this folder from Ini, as the main window loads its
// settings: graph, general and processing values and the desktop record (the
// initial record when it cannot be read). A group that fails to read keeps
// what it had read up to the failure.
void LoadAllPreferences(const TIniFile& Ini, TWekDesktopColorsRec& Desktop);

}  // namespace kelo
