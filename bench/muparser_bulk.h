#pragma once
// muparser as a yardstick in its fastest form: bulk mode (every variable an
// array, one Eval over all of them), on one thread as our parser runs. The
// packaged muparser spreads a bulk Eval over OpenMP threads; their count is
// set through libgomp, which muparser has loaded.
#include <dlfcn.h>
#include <muParser.h>

#include <vector>

namespace kelo::bench {

inline void MuParserOnOneThread() {
  using SetThreads = void (*)(int);
  if (auto f = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) f(1);
}

// A parser in bulk mode over Count points: Names are its variables (arrays of
// Count values each, Var(i)), Run evaluates all points into Results.
class MuBulk {
 public:
  MuBulk(const std::vector<const char*>& Names, const char* Expr, int Count) : count_(Count), results_(Count) {
    MuParserOnOneThread();
    vars_.resize(Names.size(), std::vector<double>(size_t(Count)));
    for (size_t k = 0; k < Names.size(); ++k) parser_.DefineVar(Names[k], vars_[k].data());
    parser_.SetExpr(Expr);
  }
  std::vector<double>& Var(size_t I) { return vars_[I]; }
  const std::vector<double>& Run() {
    parser_.Eval(results_.data(), count_);
    return results_;
  }

 private:
  mu::Parser parser_;
  int count_;
  std::vector<std::vector<double>> vars_;
  std::vector<double> results_;
};

}  // namespace kelo::bench
