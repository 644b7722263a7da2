/*
 * Holds the program-wide preferences and moves them between memory and the settings file. Values
 * live in function-local statics or with the modules that own them, and the read and write
 * functions come in pairs that must agree on section and key names. Changes reach the user
 * interface through two callbacks installed from outside; until one is set, its notification does
 * nothing. LoadAllPreferences reads each group on its own, so a bad entry in one does not stop the
 * others.
 */
#include "app/prefs/genprefs.h"

#include <string>

#include "app/prefs/procparams.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/files/settings_check.h"
#include "foundation/text/strings.h"
#include "foundation/ui/editorstyle.h"

namespace kelo {

namespace {

// Created on first use, so an applier can be installed at any time without depending on the order
// of static initialization.
TDesktopColorsApplier& desktopApplier() {
  static TDesktopColorsApplier applier;
  return applier;
}

std::function<void()>& graphsNotifier() {
  static std::function<void()> notifier;
  return notifier;
}

// Both -1 and 4294967295 give the colour 0xFFFFFFFF; a number outside the two 32-bit ranges throws
// EConvertError.
TColor colourFromText(const std::string& Text) {
  const int64_t v = StrToInt64(TrimText(Text));
  // Stored as the signed 32-bit value of the colour; both readings are taken.
  if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))
    throw EConvertError("'" + Text + "' is not a valid colour value");
  return static_cast<TColor>(static_cast<uint32_t>(v));
}

}  // namespace

// The position in this list is the number stored as GradientDirection and the index in the combo
// box, so reordering would change the meaning of saved settings.
const std::array<const char*, GradientDirectionCount> GradientDirectionNames = {
    "Diagonal Up",  "Diagonal Down",  "Horizontal End", "Horizontal Center", "Horizontal Box",
    "Vertical End", "Vertical Center", "Vertical Box",  "Square Box",        "Big Square Box"};

const std::array<const char*, 3> DesktopItemNames = {"Button panel color 1", "Button panel color 2",
                                                     "Tree view pane"};

void InitDesktopColors(TWekDesktopColorsRec& Rec) { Rec = {}; }

void WriteDesktopColors(TIniFile& Ini, const TWekDesktopColorsRec& Rec) {
  std::string text;
  for (size_t i = 0; i < Rec.Colors.size(); ++i) {
    if (i > 0) text += ",";
    // Colours from 0x80000000 up come out negative; colourFromText turns them back into the same
    // value.
    text += std::to_string(static_cast<int32_t>(Rec.Colors[i]));
  }
  Ini.WriteString("Desktop", "Colors", text);
  Ini.WriteInteger("Program", "GradientDirection", Rec.GradientDirection);
}

// Starts from the defaults, so missing entries keep them. With "5,7" the first pass reads 5 and
// moves start to 2, the second reads 7 and moves it to 4, past the end, which stops the loop. A
// value that is no colour throws and leaves Rec partly filled, so callers have to reset it.
void ReadDesktopColors(const TIniFile& Ini, TWekDesktopColorsRec& Rec) {
  InitDesktopColors(Rec);
  const std::string text = Ini.ReadString("Desktop", "Colors", "");
  if (!text.empty()) {
    size_t start = 0;
    for (size_t i = 0; i < Rec.Colors.size() && start <= text.size(); ++i) {
      size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      Rec.Colors[i] = colourFromText(text.substr(start, comma - start));
      start = comma + 1;
    }
  }
  const int32_t dir = Ini.ReadInteger("Program", "GradientDirection", Rec.GradientDirection);
  // A direction outside the list of names is ignored, since it would index past the end.
  if (dir >= 0 && dir < GradientDirectionCount) Rec.GradientDirection = static_cast<uint8_t>(dir);
}

// Depends on the two button panel colours; one that is not clNone is enough.
bool DesktopGradientVisible(const TWekDesktopColorsRec& Rec) {
  return Rec.Colors[0] != clNone || Rec.Colors[1] != clNone;
}

void SetDesktopColorsApplier(TDesktopColorsApplier Applier) { desktopApplier() = std::move(Applier); }

void ApplyDesktopColors(const TWekDesktopColorsRec& Rec) {
  if (desktopApplier()) desktopApplier()(Rec);
}

TGeneralPrefsRec& GeneralPrefs() {
  static TGeneralPrefsRec prefs;
  return prefs;
}

void InitGeneralPrefs() { GeneralPrefs() = {}; }

int32_t MarginUnits() { return EditorLayoutUnit(); }
void SetMarginUnits(int32_t Unit) {
  // A unit out of range is dropped without notice, so a bad number in the settings file leaves the
  // current unit in place.
  if (Unit >= lu_Millimeter && Unit <= lu_Pixel) SetEditorLayoutUnit(Unit);
}

uint64_t MemoryLimitMB() { return BytesToMB(GetMemoryLimit()); }
void SetMemoryLimitMB(uint64_t MB) { SetMemoryLimit(MBToBytes(MB)); }

void WriteEditorPrefs(TIniFile& Ini) {
  SaveEditorFont(Ini);
  Ini.WriteBool("Program", "SnapToGrid", GeneralPrefs().SnapToGrid);
  Ini.WriteInteger("Program", "MarginUnits", MarginUnits());
  Ini.WriteBool("Editor", "ShowFormattingMarks", GeneralPrefs().ShowFormattingMarks);
  SaveMemoryLimit(Ini);
}

// Each current value serves as the default for its key, so a missing entry changes nothing. Values
// are assigned one by one: if a later read throws, the earlier ones stay.
void ReadEditorPrefs(const TIniFile& Ini) {
  LoadEditorFont(Ini);
  TGeneralPrefsRec& p = GeneralPrefs();
  p.SnapToGrid = Ini.ReadBool("Program", "SnapToGrid", p.SnapToGrid);
  SetMarginUnits(Ini.ReadInteger("Program", "MarginUnits", MarginUnits()));
  p.ShowFormattingMarks = Ini.ReadBool("Editor", "ShowFormattingMarks", p.ShowFormattingMarks);
  LoadMemoryLimit(Ini);
}

void WriteGraphPrefs(TIniFile& Ini) {
  SaveGraphSettings(Ini, CurveDefaults());
  SaveBalloonViewRotation(Ini, BalloonInitViewRot());
}

void ReadGraphPrefs(const TIniFile& Ini) {
  LoadGraphSettings(Ini, CurveDefaults());
  LoadBalloonViewRotation(Ini, BalloonInitViewRot());
}

// Does not throw std::exception errors on: the user is told here, and the caller gets false.
bool SaveGraphPrefs() {
  try {
    WriteGraphPrefs(*OpenUserIniFile());
    return true;
  } catch (const std::exception& e) {
    ShowSettingsSaveError(e);
    return false;
  }
}

void SetCurveGraphsChangedNotifier(std::function<void()> Notifier) { graphsNotifier() = std::move(Notifier); }

void NotifyCurveGraphsChanged() {
  if (graphsNotifier()) graphsNotifier()();
}

void LoadAllPreferences(const TIniFile& Ini, TWekDesktopColorsRec& Desktop) {
  // Swallows a failed read, so that group keeps whatever was read before the error.
  const auto guarded = [](auto&& Read) {
    try {
      Read();
    } catch (const Exception&) {
    }
  };
  guarded([&] { ReadGraphPrefs(Ini); });
  guarded([&] { ReadEditorPrefs(Ini); });
  guarded([&] { LoadProcParamDefaults(Ini); });
  guarded([&] { ReadFourierResponsePrefs(Ini); });
  // Handled apart from the others because a half-read set of colours must go back to the defaults
  // as a whole.
  try {
    ReadDesktopColors(Ini, Desktop);
  } catch (const Exception&) {
    InitDesktopColors(Desktop);
  }
}

}  // namespace kelo
