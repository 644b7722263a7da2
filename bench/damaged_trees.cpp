// Damaged or hostile project and style files: tree layouts of 10^5 nodes that name windows or
// styles no longer there, and style files of 20,000 styles naming ancestors. Goal: each is
// read and cleaned in well under a second (one walk or one index; a search per node or style
// took seconds for the project tree, minutes for the style tree, half a minute for the styles).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/docwin/calcbase.h"
#include "app/main/treeview.h"
#include "foundation/stream/streamer.h"
#include "graph/base/graph_startup.h"
#include "graph/style/graph_style_factory.h"
#include "graph/style/style_manager.h"
#include "platform/qt/offscreen_app.h"
#include "style_editors/manager/style_tree.h"

using namespace kelo;

namespace {

// Project tree block (version 4): Count window nodes at the root whose window ids are not in the project.
TQStreamer orphanTree(int32_t Count) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(4);
  s.WriteInteger(Count);
  for (int32_t i = 0; i < Count; ++i) {
    s.WriteInteger(0);
    s.WriteBoolean(false);
    s.WriteBoolean(false);
    s.WriteString(std::to_string(1000 + i));
    s.WriteInt64(0);
  }
  for (int32_t i = 0; i < Count; ++i) s.WriteString("");
  s.WriteBlockEnd();
  return s;
}

void BM_ProjectTreeOrphans(benchmark::State& State) {
  OffscreenApp();
  TQStreamer s = orphanTree(int32_t(State.range(0)));
  for (auto _ : State) {
    s.Rewind();
    QTreeWidget tree;
    LoadTree(s, &tree);
    LinkTree(&tree, {});
    RemoveOrphanNodes(&tree);
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
}

// Style tree layout: Count nodes at the root naming a style stamp not in the set.
void BM_StyleTreeStaleNodes(benchmark::State& State) {
  OffscreenApp();
  InitGraphFramework();
  TStyleManager m(0);
  m.AddStyle(CreateGraphStyle(gst_Layout, "Normal"));
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  s.WriteInteger(int32_t(State.range(0)));
  for (int64_t i = 0; i < State.range(0); ++i) {
    s.WriteBoolean(true);
    s.WriteString("999999");
    s.WriteBoolean(false);
    s.WriteBlockBegin(1);
    s.WriteInteger(0);
    s.WriteBlockEnd();
  }
  s.WriteBlockEnd();
  const std::vector<uint8_t> bytes(s.GetMemory(), s.GetMemory() + s.GetSize());
  for (auto _ : State) {
    m.Tree = bytes;
    TTreeview_StyleManger tree(nullptr, nullptr, &m);
    tree.Rebuild();
    benchmark::DoNotOptimize(tree.Root()->childCount());
  }
}

// A style file of Count picture styles whose ancestor is not in the file.
void BM_StyleFileAncestors(benchmark::State& State) {
  OffscreenApp();
  InitGraphFramework();
  TStyleManager m(0);
  for (int64_t i = 0; i < State.range(0); ++i) {
    std::string name = "P";
    name += std::to_string(i);
    auto s = CreateGraphStyle(gst_Picture, name);
    s->AncestorName = "gone";
    m.AddStyle(std::move(s));
  }
  const std::string file = (std::filesystem::temp_directory_path() / "kelo_bench_ancestors.kelt").string();
  m.SaveToFile(file);
  for (auto _ : State) {
    TStyleManager l(0);
    l.LoadFromFile(file);
    State.counters["styles"] = l.Count();
  }
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(BM_StyleFileAncestors)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectTreeOrphans)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleTreeStaleNodes)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
