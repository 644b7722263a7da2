#pragma once
// Timing shared by the benchmarks that compare with a reference: ours and the
// reference run alternately in one process and the medians are compared, so
// that a busy machine slows both alike.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

namespace kelo::bench {

// CPU time of this thread (the system's copies and page faults for it
// included; waiting for a processor on a busy machine not).
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wall time, for work that runs on threads of its own.
inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0.0 : V[V.size() / 2];
}

// The medians of Runs alternating runs of A and of B, timed by Clock.
template <class A, class B>
std::pair<double, double> Alternate(A&& RunA, B&& RunB, int Runs = 15, double (*Clock)() = ThreadSeconds) {
  std::vector<double> a, b;
  for (int r = 0; r < Runs; ++r) {
    double t0 = Clock();
    RunA();
    a.push_back(Clock() - t0);
    t0 = Clock();
    RunB();
    b.push_back(Clock() - t0);
  }
  return {Median(std::move(a)), Median(std::move(b))};
}

// The same where A and B time themselves and return their seconds (so that
// what they prepare or free stays out).
template <class A, class B>
std::pair<double, double> AlternateTimed(A&& RunA, B&& RunB, int Runs = 15) {
  std::vector<double> a, b;
  for (int r = 0; r < Runs; ++r) {
    a.push_back(RunA());
    b.push_back(RunB());
  }
  return {Median(std::move(a)), Median(std::move(b))};
}

}  // namespace kelo::bench
