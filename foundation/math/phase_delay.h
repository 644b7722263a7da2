#pragma once
// The mean delay of a phase followed along rising abscissae, shared by the
// continuous-phase conversion (processing) and the reading of a normalizing
// curve between its points (curve model).
#include <cstdint>

namespace kelo {

// Phases of which Turn make a turn, added in rising order of their abscissae;
// points without a phase (not finite) are not added. Each step is taken the
// way nearest to what the mean delay so far foretells (the first the shorter
// way), so that steps of more than half a turn between sparse points (a flight
// time at the top of a log grid, a gap) count whole.
class TMeanDelay {
 public:
  explicit TMeanDelay(double Turn) : Turn_(Turn), PerTurn_(1.0 / Turn) {}
  void Add(double X, double P);
  // Seconds for abscissae in Hz (a delay is positive); 0 with fewer than two points.
  double Delay() const;

 private:
  double Turn_, PerTurn_;
  double Sum_ = 0.0, Prev_ = 0.0, X0_ = 0.0, X1_ = 0.0, Slope_ = 0.0;
  int64_t Steps_ = 0;
};

// The mean delay of the points of usable magnitude at the ascending abscissae
// X (TMeanDelay over their phases). Seconds for abscissae in Hz; 0 with fewer
// than two such points.
double MeanPhaseDelay(int32_t N, const double* X, const double* Re, const double* Im);

}  // namespace kelo
