#pragma once
// Message boxes answered by the test: queued answers first, then each box's
// default button; Esc reads as pressed from a chosen query on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/dialogs.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

namespace kelo::testing {

class TQueuedAnswerUI : public platform::IUIServices {
 public:
  std::vector<int> Answers;
  std::vector<std::string> Messages;
  int EscapeAfter = -1;  // Esc reads as pressed from this query on (-1: never)
  int EscapeQueries = 0;
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int defaultButton) override {
    Messages.push_back(text);
    if (Answers.empty()) return defaultButton;
    const int a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return EscapeAfter >= 0 && EscapeQueries++ >= EscapeAfter; }
  void ClearEscape() override {}
};

// A settings folder of its own, message boxes answered by UI, and every modal
// dialog handed to OnModal. ResetPreferences clears the dialog's stored
// preferences before and after each test.
class TSettingsDialogTest : public ::testing::Test {
 protected:
  virtual void ResetPreferences() {}
  void SetUp() override {
    TestApp();
    char tmpl[] = "/tmp/kelo_dialog_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    const char* old = getenv("XDG_CONFIG_HOME");
    HadOld = old != nullptr;
    if (old) OldValue = old;
    setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
    ResetPreferences();
    platform::SetUIServices(&UI);
    SetModalRunner([this](QDialog& d) { return OnModal ? OnModal(d) : int(QDialog::Rejected); });
  }
  void TearDown() override {
    SetModalRunner(nullptr);
    platform::SetUIServices(nullptr);
    ResetPreferences();
    if (HadOld)
      setenv("XDG_CONFIG_HOME", OldValue.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(Dir);
  }
  std::string UserIni() const { return Dir + "/config/Tumlex/Kelo.ini"; }

  std::string Dir, OldValue;
  bool HadOld = false;
  TQueuedAnswerUI UI;
  std::function<int(QDialog&)> OnModal;
};

}  // namespace kelo::testing
