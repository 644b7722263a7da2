/*
 * Keeps plain pointers to the registered graphs in order of registration and searches them one by
 * one.
 */
#include "graph/base/graph_server.h"

#include <algorithm>

#include "curvedata/model/vocabulary.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

void TQGraph_Server::Register(TQGraph_Base* Graph) {
  graphs_.push_back(Graph);
  // Counted up from -1, and Unregister leaves the counter alone, so no identifier comes twice.
  ++lastId_;
  Graph->Id = lastId_;
}

void TQGraph_Server::Unregister(TQGraph_Base* Graph) { std::erase(graphs_, Graph); }

TQGraph_Base* TQGraph_Server::FindById(int32_t Id) const {
  for (TQGraph_Base* g : graphs_)
    if (g->Id == Id) return g;
  return nullptr;
}

TQGraph_Base* TQGraph_Server::FindByStamp(uint64_t Stamp) const {
  for (TQGraph_Base* g : graphs_)
    if (g->Stamp == Stamp) return g;
  return nullptr;
}

void TQGraph_Server::ChangedAllExcept(TQGraph_Base* Graph) {
  // A graph's Changed may create or destroy graphs (hosts react to OnChange).
  const std::vector<TQGraph_Base*> snapshot = graphs_;
  // The search in graphs_ comes before isVisible, so a graph destroyed by an earlier Changed is
  // not touched.
  for (TQGraph_Base* g : snapshot)
    if (g != Graph && std::find(graphs_.begin(), graphs_.end(), g) != graphs_.end() && g->isVisible()) g->Changed();
}

bool TQGraph_Server::FindLinkTarget(TGraphLinkIDClass* Link) const {
  if (!Link || Link->LinkName.empty()) return false;
  // The loop runs on after a match, so that the last one wins.
  bool found = false;
  for (TQGraph_Base* g : graphs_) {
    int64_t item = 0;
    if (!g->FindLinkedItem(Link->LinkName, item)) continue;
    Link->Stamp = item;
    Link->GraphId = static_cast<int64_t>(g->Stamp);
    Link->Handle = g->GetGraphKind();
    found = true;
  }
  return found;
}

TQGraph_Server& GraphServer() {
  // Graphs destroyed after main can still unregister.
  static TQGraph_Server* server = new TQGraph_Server();  // lives to the end of the process
  return *server;
}

}  // namespace kelo
