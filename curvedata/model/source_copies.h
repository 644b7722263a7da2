#pragma once
// Copies of sources for routines whose destination may be one of their own
// sources: the destination is sized or cleared before the sources are read,
// so they read from a copy taken first.
#include <initializer_list>
#include <memory>
#include <vector>

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;

std::unique_ptr<TCurveDataListBase> CopyOfList(const TCurveDataListBase& Source);
std::unique_ptr<TCurveDataGraph> CopyOfCurve(const TCurveDataGraph& Source);

// Sources with every one that is also one of Dests (null entries are skipped)
// replaced by a copy taken now, before the destinations are cleared. Copies owns them.
std::vector<const TCurveDataGraph*> SourcesApartFrom(const std::vector<const TCurveDataGraph*>& Sources,
                                                     std::initializer_list<const TCurveDataBase*> Dests,
                                                     std::vector<std::unique_ptr<TCurveDataGraph>>& Copies);

}  // namespace kelo
