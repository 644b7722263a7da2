// The style manager's tree layout (kept in style files and projects): any
// bytes give a tree that holds every style of the set exactly once, and the
// layout stored from it reads back to the same tree.
#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graph/style/graph_style_factory.h"
#include "graph/style/style_manager.h"
#include "platform/qt/offscreen_app.h"
#include "style_editors/manager/style_tree.h"

using namespace kelo;

namespace {
void collect(const QTreeWidgetItem* Node, std::string& Shape, std::vector<const TGraphStyle_Base*>& Styles) {
  for (int i = 0; i < Node->childCount(); ++i) {
    const QTreeWidgetItem* c = Node->child(i);
    const TGraphStyle_Base* s = TTreeview_StyleManger::NodeStyle(c);
    if (s == nullptr) std::abort();  // only style nodes below the root
    Styles.push_back(s);
    Shape += "(" + std::to_string(s->Stamp);
    collect(c, Shape, Styles);
    Shape += ")";
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp();
  TStyleManager m(0);
  const char* names[] = {"Normal", "Report", "Slide", "Normal", "Note", "Letter"};
  const int32_t kinds[] = {gst_Layout, gst_Layout, gst_Layout, gst_Picture, gst_Annot, gst_Editor};
  for (int i = 0; i < 6; ++i) {
    auto s = CreateGraphStyle(kinds[i], names[i]);
    s->Stamp = uint64_t(1000 + i);  // small, fixed stamps let inputs name them
    m.AddStyle(std::move(s));
  }
  m.Tree.assign(data, data + size);
  TTreeview_StyleManger tree(nullptr, nullptr, &m);
  tree.Rebuild();
  std::string shape;
  std::vector<const TGraphStyle_Base*> seen;
  collect(tree.Root(), shape, seen);
  if (seen.size() != size_t(m.Count())) std::abort();
  for (int32_t i = 0; i < m.Count(); ++i)
    if (std::count(seen.begin(), seen.end(), m.Items(i)) != 1) std::abort();
  tree.Relink();
  tree.Rebuild();
  std::string again;
  seen.clear();
  collect(tree.Root(), again, seen);
  if (again != shape) std::abort();
  return 0;
}
