/*
 * The fixture makes a temporary directory, points XDG_CONFIG_HOME at a config folder below it and
 * then resets the processing and general preferences, so a test body starts from initial values.
 * Test bodies put input files there with WriteIni, read results with ReadAll and find the
 * program's settings file through UserIni. TearDown restores the environment and the values copied
 * in SetUp, then deletes the directory.
 */
#pragma once
// Preference tests run against a settings folder of their own, with every
// program-wide value they touch saved and restored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/files/settings.h"
#include "foundation/ui/editorstyle.h"

namespace kelo::testing {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kelo_prefs_XXXXXX";
    // mkdtemp fills in the six X in place, so the template must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = tmpl;
    const char* old = getenv("XDG_CONFIG_HOME");
    // An unset variable differs from an empty one; the flag lets TearDown unset it again.
    FHadOld = old != nullptr;
    if (old) FOldValue = old;
    setenv("XDG_CONFIG_HOME", (FDir + "/config").c_str(), 1);
    FLimit = GetMemoryLimit();
    FUnit = EditorLayoutUnit();
    FFont = EditorFontDefault();
    FCurves = CurveDefaults();
    FRot = BalloonInitViewRot();
    InitProcPreferences();
    InitGeneralPrefs();
  }
  void TearDown() override {
    if (FHadOld) setenv("XDG_CONFIG_HOME", FOldValue.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    SetMemoryLimit(FLimit);
    SetEditorLayoutUnit(FUnit);
    EditorFontDefault() = FFont;
    CurveDefaults() = FCurves;
    BalloonInitViewRot() = FRot;
    InitProcPreferences();
    InitGeneralPrefs();
    SetDesktopColorsApplier(nullptr);
    SetCurveGraphsChangedNotifier(nullptr);
    std::filesystem::remove_all(FDir);
  }
  // A settings file of the test's folder holding Text.
  std::string WriteIni(const std::string& Text, const std::string& Name = "t.ini") {
    const std::string path = FDir + "/" + Name;
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  static std::string ReadAll(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string UserIni() const { return FDir + "/config/Tumlex/Kelo.ini"; }
  std::string FDir;

 private:
  std::string FOldValue;
  bool FHadOld = false;
  uint64_t FLimit = 0;
  int32_t FUnit = 0;
  TEditorFontRec FFont;
  TCurveDefaultsRec FCurves;
  T3Vector FRot;
};

}  // namespace kelo::testing
