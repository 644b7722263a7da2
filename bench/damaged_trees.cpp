// Tree layouts of damaged or hostile project and style files: 10^5 nodes that name windows or
// styles no longer there. Goal: they are cleaned in well under a second (one walk; a walk per
// node took seconds for the project tree and minutes for the style tree).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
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

}  // namespace

BENCHMARK(BM_ProjectTreeOrphans)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleTreeStaleNodes)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
