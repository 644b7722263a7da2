/*
 * Makes deep copies of curves and lists so that a job can overwrite its own input.
 * SourcesApartFrom returns the sources in their given order, replacing just those that are also
 * destinations, while the caller's Copies keeps the replacements alive.
 */
#include "curvedata/model/source_copies.h"

#include <algorithm>
#include <cstddef>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"

namespace kelo {

std::unique_ptr<TCurveDataListBase> CopyOfList(const TCurveDataListBase& Source) {
  auto Copy = std::make_unique<TCurveDataListBase>(Source.Owner);
  Copy->Assign(Source);
  return Copy;
}

std::unique_ptr<TCurveDataGraph> CopyOfCurve(const TCurveDataGraph& Source) { return Source.Clone(true, Source.Owner); }

std::vector<const TCurveDataGraph*> SourcesApartFrom(const std::vector<const TCurveDataGraph*>& Sources,
                                                     std::initializer_list<const TCurveDataBase*> Dests,
                                                     std::vector<std::unique_ptr<TCurveDataGraph>>& Copies) {
  std::vector<const TCurveDataGraph*> Apart = Sources;
  for (size_t k = 0; k < Apart.size(); ++k) {
    const TCurveDataGraph* S = Sources[k];
    if (S == nullptr) continue;
    if (std::find(Dests.begin(), Dests.end(), static_cast<const TCurveDataBase*>(S)) == Dests.end()) continue;
    // A curve given twice is copied once.
    const auto Seen = std::find(Sources.begin(), Sources.begin() + static_cast<std::ptrdiff_t>(k), S);
    if (Seen != Sources.begin() + static_cast<std::ptrdiff_t>(k)) {
      // With sources A, B, A and destination A, entry 2 reuses the copy made for entry 0.
      Apart[k] = Apart[static_cast<size_t>(Seen - Sources.begin())];
      continue;
    }
    Copies.push_back(CopyOfCurve(*S));
    // The pointer stays valid when Copies grows, since only the unique_ptr moves, not the curve.
    Apart[k] = Copies.back().get();
  }
  return Apart;
}

}  // namespace kelo
