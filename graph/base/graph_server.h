#pragma once
// The registry of live graph controls: every graph registers at creation and
// gets an identifier that is never reused while the program runs; the main
// window and the import engine find graphs again by identifier or stamp.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelo {

class TQGraph_Base;
class TGraphLinkIDClass;

class TQGraph_Server {
 public:
  TQGraph_Server() = default;
  TQGraph_Server(const TQGraph_Server&) = delete;
  TQGraph_Server& operator=(const TQGraph_Server&) = delete;

  // Appends Graph and gives it the next identifier (0, 1, 2, ...); identifiers
  // are never reused while the program runs.
  void Register(TQGraph_Base* Graph);
  void Unregister(TQGraph_Base* Graph);
  int32_t Count() const { return static_cast<int32_t>(graphs_.size()); }
  int32_t LastId() const { return lastId_; }
  TQGraph_Base* Items(int32_t Index) const { return graphs_.at(static_cast<size_t>(Index)); }
  TQGraph_Base* FindById(int32_t Id) const;
  TQGraph_Base* FindByStamp(uint64_t Stamp) const;
  // Changed of every visible graph other than Graph.
  void ChangedAllExcept(TQGraph_Base* Graph);
  // The graph holding the item Link names; the last match in registry order
  // fills Link (item stamp, graph stamp, graph kind). False and Link unchanged
  // when nothing matches or the name is empty.
  bool FindLinkTarget(TGraphLinkIDClass* Link) const;

 private:
  std::vector<TQGraph_Base*> graphs_;  // not owned
  int32_t lastId_ = -1;
};

// The program's registry; it exists before the first graph and outlives the last.
TQGraph_Server& GraphServer();

}  // namespace kelo
