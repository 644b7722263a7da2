#pragma once
// What a graph curve needs of the graph that holds it. The graph subsystems
// implement these interfaces; a curve keeps a non-owning pointer (null when it
// has no owner).
#include <cstdint>
#include <string>

namespace kelo {

class TCurveDataGraph;

// The processing window of a marker graph.
class IGraphProcessWindow {
 public:
  virtual ~IGraphProcessWindow() = default;
  // Weight at X in [0, 1]; 1 when the window is not active.
  virtual double WeightAt(double X) const = 0;
  // WeightAt at X[0 .. N) into W, the same values (a window may weigh many at once faster).
  virtual void WeightsAt(const double* X, double* W, int64_t N) const {
    for (int64_t i = 0; i < N; ++i) W[i] = WeightAt(X[i]);
  }
  // True when the window is active and has that edge; X is the edge abscissa.
  virtual bool GetLowerEdge(double& X) const = 0;
  virtual bool GetUpperEdge(double& X) const = 0;
  // The window weights only the phase and never narrows processing ranges.
  virtual bool IsPhaseOnly() const = 0;
};

// Any graph that holds curves.
class ICurveOwnerGraph {
 public:
  virtual ~ICurveOwnerGraph() = default;
  virtual int64_t GraphId() const = 0;
  // Lines separated by " \n " (blank, backslash, n, blank).
  virtual std::string OriginText() const = 0;
  // Called by a curve's destructor: the graph drops every reference to it.
  virtual void ForgetCurve(TCurveDataGraph* Curve) = 0;
  // The window is enabled for the graph and switched on (false unless a marker graph).
  virtual bool IsProcessWindowBusy() const = 0;
  // The marker graph's processing window; null for graphs that have none.
  virtual const IGraphProcessWindow* ProcessWindow() const = 0;
};

// A curve graph: one with a legend list of its curves.
class ICurveGraph : public ICurveOwnerGraph {
 public:
  // True when the legend list entry of Curve is selected; false without a legend list.
  virtual bool IsCurveSelected(const TCurveDataGraph* Curve) const = 0;
  // Fires the graph's curves-visibility event (sender: the graph) when it is assigned.
  virtual void OnCurvesVisibility() = 0;
};

}  // namespace kelo
