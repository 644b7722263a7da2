#pragma once
// A main window for the project-file fuzz target and its seeds: document
// windows of every kind, the project tree and the view tabs, in a project
// block of its own.
#include <QApplication>
#include <QTabBar>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/calcbase.h"
#include "app/main/filer.h"
#include "app/main/treeview.h"
#include "app/main/views.h"
#include "app/main/winfactory.h"
#include "foundation/stream/streamer.h"
#include "platform/qt/offscreen_app.h"

namespace kelo::fuzz {

inline void EnsureProjectFuzzApp() {
  // Kinds 0..3 are made here; 4 and 5 are left out so that unknown kinds are skipped.
  OffscreenApp([] {
    for (int32_t kind = 0; kind < 4; ++kind)
      RegisterWindowKind(kind, [kind](QWidget*, int32_t Mode) { return new TForm_Wek_Base(nullptr, Mode, kind); });
  });
}

class TFuzzMain : public TForm_MainBase {
 public:
  TFuzzMain() : Tree(new QTreeWidget(this)), Tabs(new QTabBar(this)) {}

  std::vector<TForm_Wek_Base*> WindowList() const {
    std::vector<TForm_Wek_Base*> out;
    for (const auto& w : Windows) out.push_back(w.get());
    return out;
  }
  void SaveProject(TQStreamer& S) override {
    S.WriteBlockBegin(1);
    S.WriteInteger(static_cast<int32_t>(Windows.size()));
    for (const auto& w : Windows) WriteWindowEntry(S, w.get());
    SaveTree(Tree, S);
    SaveViews(Tabs, S);
    S.WriteBlockEnd();
  }
  void LoadProject(TQStreamer& S, const TFileIdInfo&) override {
    S.ReadBlockBegin(1);
    int32_t n = 0;
    S.ReadInteger(n);
    if (n < 0 || n > 1000) RaiseStreamReadError();
    for (int32_t i = 0; i < n; ++i)
      if (TForm_Wek_Base* w = ReadWindowEntry(S, nullptr, true)) Windows.emplace_back(w);
    LoadTree(S, Tree);
    LoadViews(S, Tabs);
    S.ReadBlockEnd();
  }
  void AfterProjectLoaded() override {
    const std::vector<TForm_Wek_Base*> list = WindowList();
    TForm_Wek_Base::MakeWindowIdsUnique(list);
    LinkTree(Tree, list);
    LinkViews(Tabs, list);
    TForm_Wek_Base* active = nullptr;
    ApplyCurrentView(Tabs, active);
  }
  void ClearForOpen() override {
    Windows.clear();
    Tree->clear();
    ClearViews(Tabs);
  }
  void ClearForNew() override { ClearForOpen(); }
  std::string GetProjectIdent() override { return "Tumlex KELO_Project 000 1.000"; }
  std::string GetOlderProjectIdent() override { return "HV Wek 000 1.000"; }
  std::string GetProjectFileExt() override { return "kelo"; }
  void PostMainMessage(uint32_t, int64_t, int64_t) override {}

  QTreeWidget* Tree;
  QTabBar* Tabs;
  std::vector<std::unique_ptr<TForm_Wek_Base>> Windows;
};

}  // namespace kelo::fuzz
