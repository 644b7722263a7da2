#pragma once
// Shared pieces of the control and dialog tests: one QApplication, scripted
// key state and message boxes, and a recorder of modal dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/dialogs.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

namespace kelo::testing {

// Key state and message boxes under the test's control.
class TScriptedUI : public platform::IUIServices {
 public:
  bool Ctrl = false;
  int Answer = platform::mbOK;
  std::vector<std::string> Messages;
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int) override {
    Messages.push_back(text);
    return Answer;
  }
  bool IsKeyDown(platform::TKey key) override { return key == platform::TKey::Control && Ctrl; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
};

// Installs the scripted UI and a modal runner; every modal dialog is handed to
// OnModal (default: records it and answers Rejected) instead of running.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    FPrevious = &platform::UIServices();
    platform::SetUIServices(&UI);
    SetModalRunner([this](QDialog& d) {
      Modals.push_back(&d);
      ModalTitles.push_back(d.windowTitle().toStdString());
      return OnModal ? OnModal(d) : int(QDialog::Rejected);
    });
  }
  void TearDown() override {
    SetModalRunner(nullptr);
    platform::SetUIServices(FPrevious == &UI ? nullptr : FPrevious);
  }
  TScriptedUI UI;
  std::function<int(QDialog&)> OnModal;
  std::vector<QDialog*> Modals;  // valid only inside OnModal
  std::vector<std::string> ModalTitles;

 private:
  platform::IUIServices* FPrevious = nullptr;
};

}  // namespace kelo::testing
