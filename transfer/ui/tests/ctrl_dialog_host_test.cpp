/*
 * Runs the import engine with its Qt services and checks how many dialogs and graph windows a
 * one-file job produces. The engine callbacks hand out increasing window numbers and keep the open
 * ones in a set, so no real main window is needed. A modal runner stands in for running a dialog:
 * it counts the call and lets the test act on the dialog. Import serves main-thread work until the
 * engine is idle, so results can be checked as soon as it returns.
 */
#include "transfer/ui/ctrl_dialog_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTableWidget>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/ui/dialogs.h"
#include "platform/dispatcher.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/prefs.h"
#include "transfer/core/reader_lib.h"
#include "transfer/engine/qt_import_services.h"
#include "transfer/ui/ctrl_form.h"

using namespace kelo;

namespace {

namespace fs = std::filesystem;

// The engine with the program's dialogs; the main window's part is a set of window numbers.
class CtrlDialogHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    Root = fs::temp_directory_path() / ("kelo_ctrlhost_" + std::to_string(::getpid()));
    fs::create_directories(Root / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    HadConfig = old != nullptr;
    OldConfig = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    platform::SetUIServices(&UI);
    TWekMainCallbacks cb;
    cb.OnCreateGraph = [this](int32_t, const std::string&) {
      Open.insert(++Next);
      return Next;
    };
    cb.OnCloseGraphWindows = [this](int64_t S) { Open.erase(S); };
    Engine = std::make_unique<TWekMain>(cb, (Root / "empty").string());
    Owner = std::make_unique<QWidget>();
    InstallQtImportServices(*Engine, Owner.get());
    // With no OnModal handler a dialog is answered as rejected, so an unexpected one cannot hang
    // the test and shows up in Modals.
    SetModalRunner([this](QDialog& d) {
      ++Modals;
      return OnModal ? OnModal(d) : int(QDialog::Rejected);
    });
  }
  void TearDown() override {
    SetModalRunner(nullptr);
    // The engine goes before Owner because its import services were installed with that widget's
    // pointer.
    Engine.reset();
    Owner.reset();
    platform::SetUIServices(nullptr);
    FreePluginHost();
    UnloadReaderLibrary();
    ResetImportPreferences();
    if (HadConfig)
      ::setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Root);
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path p = Root / Name;
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  void Import(const std::string& File) {
    Engine->ImportFileList({File}, 0, "", 0);
    platform::MainThreadDispatcher().WaitServing([&] { return !Engine->IsImporting(); });
  }

  fs::path Root;
  bool HadConfig = false;
  std::string OldConfig;
  platform::THeadlessUIServices UI;
  std::unique_ptr<QWidget> Owner;
  std::unique_ptr<TWekMain> Engine;
  int64_t Next = 0;
  std::set<int64_t> Open;
  int Modals = 0;
  std::function<int(QDialog&)> OnModal;
};

TEST_F(CtrlDialogHostTest, HiddenApplyMakesTheGraphs) {
  // A file that names its data format asks for no dialog.
  Import(Write("m.txt", "Data_Format=Real\n100 1\n200 2\n400 3\n"));
  EXPECT_EQ(Modals, 0);
  EXPECT_EQ(Open.size(), 1u);
}

TEST_F(CtrlDialogHostTest, DialogShowsTheJobWhenAskedFor) {
  ImportPrefs().WantsDialogAlways = true;
  // Stays -1 if the handler never gets as far as the form, which differs from an empty grid's 0.
  int rows = -1;
  OnModal = [&](QDialog& d) {
    auto* form = dynamic_cast<TForm_Ctrl*>(&d);
    EXPECT_NE(form, nullptr);
    if (!form) return int(QDialog::Rejected);
    rows = form->RowCount();
    // Both blocks go into one window. The second Apply has to close the first one's window, so
    // Open ends at 1 although two numbers were handed out.
    form->Apply();
    form->Apply();
    return 2;
  };
  Import(Write("m.txt", "Graph_Caption=\"A\"\n100 1\n200 2\n\nGraph_Caption=\"B\"\n100 3\n200 4\n"));
  EXPECT_EQ(Modals, 1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(Open.size(), 1u) << "one set of windows after two Applies";
}

}  // namespace
