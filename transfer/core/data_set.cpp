#include "transfer/core/data_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/formula/parser.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "curvedata/model/vocabulary.h"
#include "curvedata/processing/frame.h"
#include "transfer/core/large_array.h"
#include "transfer/core/reader_lib.h"
#include "transfer/core/text_parallel.h"

namespace kelo {

namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
constexpr int32_t kAngleRadian = 1;  // angle units: 0 deg, 1 rad

TRange EmptyRange() { return TRange{0.0, 0.0}; }

// Arrays are looked through in chunks of about this many points, small enough for all checks
// of a chunk to find its values in the cache; from kThreadPoints points on, on several threads
// (below, starting them costs more than they save).
constexpr int32_t kChunkPoints = int32_t{1} << 15;
constexpr int32_t kThreadPoints = int32_t{1} << 21;

size_t ChunkCount(int32_t N) { return static_cast<size_t>(std::max(1, N / kChunkPoints)); }
int32_t ThreadsFor(int32_t N) { return N >= kThreadPoints ? 0 : 1; }
int32_t ChunkStart(int32_t N, size_t Chunks, size_t K) {
  return static_cast<int32_t>(static_cast<int64_t>(N) * static_cast<int64_t>(K) / static_cast<int64_t>(Chunks));
}

// The range of N > 0 values at P, each scaled (V * Scale + Shift) when Scaled.
struct TRangeJob {
  const double* P = nullptr;
  int32_t N = 0;
  bool Scaled = false;
  double Scale = 1.0, Shift = 0.0;
  TRange Result{0.0, 0.0};
};

// The ranges of the jobs, chunk by chunk (on several threads for large arrays), exactly as one loop over each
// array from its first value gives them: a chunk after the first skips values that are
// NaN at its start (one loop passes over NaN after the first value), and the chunks join
// in order (the first of equal values stays).
void RangesOf(std::span<TRangeJob> Jobs) {
  struct TPart {
    TRange R{0.0, 0.0};
    bool Any = false;
  };
  std::vector<size_t> first(Jobs.size() + 1, 0);
  int32_t points = 0;
  for (size_t j = 0; j < Jobs.size(); ++j) {
    first[j + 1] = first[j] + ChunkCount(Jobs[j].N);
    points = std::max(points, Jobs[j].N);
  }
  std::vector<TPart> parts(first.back());
  ForEachOnThreads(parts.size(), ThreadsFor(points), [&](size_t K) {
    const size_t j = static_cast<size_t>(std::upper_bound(first.begin(), first.end(), K) - first.begin()) - 1;
    const TRangeJob& job = Jobs[j];
    const size_t chunks = first[j + 1] - first[j], k = K - first[j];
    const double* const p = job.P;
    int32_t i = ChunkStart(job.N, chunks, k);
    const int32_t end = ChunkStart(job.N, chunks, k + 1);
    const auto range = [&](auto F) {
      if (k > 0)
        while (i < end && std::isnan(F(p[i]))) ++i;
      if (i == end) return;
      TRange r{F(p[i]), F(p[i])};
      for (++i; i < end; ++i) {
        const double v = F(p[i]);
        r.Min = std::min(r.Min, v);
        r.Max = std::max(r.Max, v);
      }
      parts[K] = {r, true};
    };
    if (job.Scaled)
      range([s = job.Scale, t = job.Shift](double V) { return V * s + t; });
    else
      range([](double V) { return V; });
  });
  for (size_t j = 0; j < Jobs.size(); ++j) {
    TRange r = parts[first[j]].R;
    for (size_t k = first[j] + 1; k < first[j + 1]; ++k)
      if (parts[k].Any) {
        r.Min = std::min(r.Min, parts[k].R.Min);
        r.Max = std::max(r.Max, parts[k].R.Max);
      }
    Jobs[j].Result = r;
  }
}

// Infinities too: text parsing never yields them, but binary sources (float WAVE samples) do.
bool IsInvalid(double V) { return V == InvalidNumberValue || !std::isfinite(V); }

bool SameTo6Digits(double A, double B) {
  if (A == B) return true;
  const double m = std::max(std::fabs(A), std::fabs(B));
  return std::fabs(A - B) <= 5e-7 * m;
}

}  // namespace

bool IsInvalidImportValue(double V) { return IsInvalid(V); }

bool IsLogSpaced(std::span<const double> X, bool Scaled, double Stretch, double Shift) {
  // a point at 0 Hz before the axis (the DC value of an impedance, a response's first bin)
  if (!X.empty() && (Scaled ? X[0] * Stretch + Shift : X[0]) == 0.0) X = X.subspan(1);
  const size_t n = X.size();
  if (n < 9) return false;
  // Eight stretches between nine points spread over the axis: their mean steps of the
  // logarithm agree within a factor of 1.5 (printed frequencies round a few points apart, and
  // a linear axis over two octaves differs by 4 or more), where the axis spans two octaves.
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  auto at = [&](size_t i) { return Scaled ? X[i] * Stretch + Shift : X[i]; };
  double prev = at(0);
  size_t prevI = 0;
  if (!(prev > 0.0) || !std::isfinite(prev)) return false;
  for (int k = 1; k <= 8; ++k) {
    const size_t i = (n - 1) * static_cast<size_t>(k) / 8;
    const double x = at(i);
    if (!(x > prev) || !std::isfinite(x)) return false;
    const double step = std::log(x / prev) / static_cast<double>(i - prevI);
    lo = std::min(lo, step);
    hi = std::max(hi, step);
    prev = x;
    prevI = i;
  }
  return at(n - 1) >= 4.0 * at(0) && hi <= 1.5 * lo;
}

bool IsEvenSpaced(std::span<const double> X, bool Scaled, double Stretch, double Shift) {
  const size_t n = X.size();
  if (n < 9) return false;
  // Eight stretches between nine points spread over the axis: their mean steps agree within
  // 0.1 % (printed values round; a log axis differs by far more).
  auto at = [&](size_t i) { return Scaled ? X[i] * Stretch + Shift : X[i]; };
  const double step = (at(n - 1) - at(0)) / static_cast<double>(n - 1);
  if (!(step > 0.0) || !std::isfinite(step)) return false;
  size_t prevI = 0;
  for (int k = 1; k <= 8; ++k) {
    const size_t i = (n - 1) * static_cast<size_t>(k) / 8;
    const double mean = (at(i) - at(prevI)) / static_cast<double>(i - prevI);
    if (!(std::fabs(mean - step) <= 1e-3 * step)) return false;
    prevI = i;
  }
  return true;
}

TWekDataSetBase::TWekDataSetBase(int32_t FileType, int32_t BlockNo, const TWekImportCtrlFiles* Files)
    : Settings(std::make_unique<TWekCtrlImport>(FileType, BlockNo, false, Files)) {}

TWekDataSetBase::~TWekDataSetBase() = default;

void TWekDataSetBase::AllocAbscissa(int64_t N, bool Fill) {
  if (N == 0) return;
  if (N < 0 || N > INT32_MAX) throw Exception("Out of memory");
  CheckMemoryLimit(static_cast<uint64_t>(N) * sizeof(double));
  try {
    if (Fill)
      AssignZeros(Abscissa, static_cast<size_t>(N));
    else
      ReserveEmpty(Abscissa, static_cast<size_t>(N));
  } catch (const std::bad_alloc&) {
    throw Exception("Out of memory");
  }
  PointCount = Capacity = static_cast<int32_t>(N);
  CheckMemoryLimit(0);
}

void TWekDataSetBase::AllocColumns(int64_t K, bool Fill) {
  CurveNames.clear();
  DatedCurveNames.clear();
  ColumnNames.clear();
  if (Capacity == 0) return;
  if (K < 0 || K > INT32_MAX) throw Exception("Out of memory");
  const uint64_t cells = static_cast<uint64_t>(K) * static_cast<uint64_t>(Capacity);
  if (cells / static_cast<uint64_t>(Capacity) != static_cast<uint64_t>(K) || cells > (UINT64_MAX >> 4))
    throw Exception("Out of memory");
  CheckMemoryLimit(cells * sizeof(double));
  try {
    // Each column allocated once: no model column copied K times.
    ColumnBlock = TNumberBlock();
    ColumnBase = nullptr;
    ValueColumns.clear();
    ValueColumns.resize(static_cast<size_t>(K));
    if (Fill)
      for (std::vector<double>& c : ValueColumns) AssignZeros(c, static_cast<size_t>(Capacity));
  } catch (const std::bad_alloc&) {
    throw Exception("Out of memory");
  }
  ColumnCount = ColumnCapacity = static_cast<int32_t>(K);
  CheckMemoryLimit(0);
}

void TWekDataSetBase::FreeArrays() {
  Abscissa.clear();
  Abscissa.shrink_to_fit();
  ValueColumns.clear();
  ValueColumns.shrink_to_fit();
  ColumnBlock = TNumberBlock();
  ColumnBase = nullptr;
  Capacity = ColumnCapacity = 0;
  PointCount = ColumnCount = 0;
}

std::string TWekDataSetBase::CurveName(int32_t Index) const {
  if (Index < 0) return {};
  const size_t i = static_cast<size_t>(Index);
  if (i < CurveNames.size()) return CurveNames[i];
  if (i - CurveNames.size() < DatedCurveNames.size()) return DateTimeText(DatedCurveNames[i - CurveNames.size()]);
  return {};
}

std::string TWekDataSetBase::LegendOfCurve(int32_t Index) const {
  const TWekDataRec& d = Settings->Data;
  // A line of words that does not name each curve ("Data_Legend=My speaker" over two curves)
  // stays one legend, as it always read.
  if (d.Legends.size() > 1 && static_cast<int64_t>(d.Legends.size()) == NumberOfCurves() && Index >= 0 &&
      static_cast<size_t>(Index) < d.Legends.size())
    return d.Legends[static_cast<size_t>(Index)];
  return d.Legend;
}

std::string TWekDataSetBase::HeadingName(int32_t Index) const {
  const bool pairs = Settings->Data.IsComplex;
  const size_t c = static_cast<size_t>(Index) * (pairs ? 2 : 1);
  if (Index < 0 || ColumnNames.size() != static_cast<size_t>(ColumnCount) || c >= ColumnNames.size() ||
      !FDistinctColumnNames[pairs ? 1 : 0])
    return {};
  return ColumnNames[c];
}

void TWekDataSetBase::CheckColumnNames() {
  const auto distinct = [this](size_t Step) {
    std::vector<std::string_view> names;
    names.reserve(ColumnNames.size() / Step);
    for (size_t c = 0; c < ColumnNames.size(); c += Step)
      if (!ColumnNames[c].empty()) names.push_back(ColumnNames[c]);
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
  };
  // Names of all columns that differ differ among the first columns of pairs too.
  FDistinctColumnNames[0] = distinct(1);
  FDistinctColumnNames[1] = FDistinctColumnNames[0] || distinct(2);
}

int32_t TWekDataSetBase::NumberOfCurves() const {
  const int32_t n = Settings->Data.IsComplex ? ColumnCount / 2 : ColumnCount;
  if (n <= 0) throw Exception("No data-values found.");
  return n;
}

double TWekDataSetBase::AbscissaAt(int32_t I) const {
  const double a = Abscissa[static_cast<size_t>(I)];
  return Settings->DataScaling.X.Apply(a);
}

double TWekDataSetBase::ScaleValue(double V) const {
  const TWekValueScaling& v = Settings->DataScaling.V;
  return v.Active ? V * v.Stretch() + v.Shift : V;
}

double TWekDataSetBase::ScaledValue(int32_t Point, int32_t Column) const {
  return ScaleValue(this->Column(Column)[static_cast<size_t>(Point)]);
}

TComplex TWekDataSetBase::ScaleComplex(TComplex Z) const {
  const TWekValueScaling& v = Settings->DataScaling.V;
  if (!v.Active) return Z;
  return {Z.Re * v.Stretch() + v.Shift, Z.Im * v.Stretch()};
}

double TWekDataSetBase::ConvertPhase(double Phase, double X) const {
  const bool radian = Settings->Data.PhaseAngularFormat == kAngleRadian;
  const double p = radian ? Phase * kDegPerRad : Phase;
  const TWekPhaseScaling& ph = Settings->DataScaling.Phase;
  if (!ph.Active) return p;
  const double a = radian ? ph.Angle * kDegPerRad : ph.Angle;
  const double w = 2.0 * std::numbers::pi * X;
  const double s = ph.Conjugate ? -1.0 : 1.0;
  return a + kDegPerRad * (w * ph.Delay - w / AirSpeedOfSound() * ph.Distance) + s * p;
}

TComplex TWekDataSetBase::CorrectComplexPhase(TComplex Z, double X) const {
  const TWekPhaseScaling& ph = Settings->DataScaling.Phase;
  if (!ph.Active) return Z;
  if (ph.Conjugate) Z.Im = -Z.Im;
  const double w = 2.0 * std::numbers::pi * X;
  const double theta = ph.Angle / kDegPerRad + w * ph.Delay - w / AirSpeedOfSound() * ph.Distance;
  const double c = std::cos(theta), s = std::sin(theta);
  return {Z.Re * c - Z.Im * s, Z.Re * s + Z.Im * c};
}

double TWekDataSetBase::LevelToLinear(double L) const {
  const int32_t t = Settings->Data.DataKind.DBLevelType;
  const bool field = t == dbl_Peak || t == dbl_Rms || t == dbl_SoundPressure || t == dbl_Impedance20;
  const double g = field ? std::pow(10.0, L / 20.0) : std::pow(10.0, L / 10.0);
  return g * Settings->LevelReference();
}

TComplex TWekDataSetBase::CurveValue(int32_t Point, int32_t Curve) {
  const int32_t f = Settings->Data.Format;
  const bool complex = Settings->Data.IsComplex;
  const double x = AbscissaAt(Point);
  const size_t p = static_cast<size_t>(Point);
  TComplex v;
  if (complex) {
    v = {Column(2 * Curve)[p], Column(2 * Curve + 1)[p]};
    if (IsPolarFormat(f)) {
      v.Im = ConvertPhase(v.Im, x);
      v.Re = ScaleValue(v.Re);
    } else {
      v = ScaleComplex(CorrectComplexPhase(v, x));
    }
  } else {
    // A single value column holds no phase: the angle format and the phase correction
    // concern phase columns only.
    v.Re = ScaleValue(Column(Curve)[p]);
  }
  if (IsDBFormat(f)) v.Re = LevelToLinear(v.Re);
  if (!FParserTried) {
    FParserTried = true;
    Settings->FormulaParser(FParser);
  }
  const bool formula = FParser != nullptr;
  if (IsPolarFormat(f) && (formula || !Settings->Data.IsContPhase)) {
    const double phi = v.Im / kDegPerRad;
    v = {v.Re * std::cos(phi), v.Re * std::sin(phi)};
    if (IsRmsFormat(f)) v = {v.Re * std::numbers::sqrt2, v.Im * std::numbers::sqrt2};
  } else if (IsRmsFormat(f)) {
    v.Re *= std::numbers::sqrt2;
    if (IsReImFormat(f)) v.Im *= std::numbers::sqrt2;
  }
  if (formula) {
    FParser->SetConstantComplex("z", v);
    FParser->SetConstantReal("x", x);
    FParser->EvaluateComplex(v);
  }
  return v;
}

TRange TWekDataSetBase::AbscissaRange() const {
  TRange a, first, second;
  Ranges(true, false, a, first, second);
  return a;
}

void TWekDataSetBase::ValueRanges(TRange& First, TRange& Second) const {
  TRange a;
  Ranges(false, true, a, First, Second);
}

void TWekDataSetBase::Ranges(bool Abscissas, bool Values, TRange& Absc, TRange& First, TRange& Second) const {
  // All in one run of the threads. Value ranges leave point 0 out.
  Absc = First = Second = EmptyRange();
  if (PointCount < 2) return;
  TRangeJob jobs[3];
  size_t n = 0;
  if (Abscissas) {
    const TWekStretchShift x = Settings->DataScaling.X;
    jobs[n++] = {Abscissa.data(), PointCount, x.Active, x.Stretch(), x.Shift};
  }
  const int32_t columns = Values ? std::min(ColumnCount, 2) : 0;
  const TWekValueScaling v = Settings->DataScaling.V;
  for (int32_t c = 0; c < columns; ++c)
    jobs[n++] = {Column(c).data() + 1, PointCount - 1, v.Active, v.Stretch(), v.Shift};
  RangesOf(std::span<TRangeJob>(jobs, n));
  size_t j = 0;
  if (Abscissas) Absc = jobs[j++].Result;
  if (columns > 0) First = jobs[j++].Result;
  if (columns > 1) Second = jobs[j++].Result;
}

std::string TWekDataSetBase::CurveIdentifierText(int32_t I) const {
  if (CurveIds.empty()) return std::string();
  if (CurveIds.size() == 1) return CurveIds[0];
  if (I < 0 || I >= static_cast<int32_t>(CurveIds.size()))
    throw Exception("Number of curve-identifiers does not fit number of curves");
  return CurveIds[static_cast<size_t>(I)];
}

void TWekDataSetBase::Note(const std::string& Text) {
  Settings->AddReportLine(Text);
  Settings->AddMessage(Text);
}

// ---------------------------------------------------------------- cleaning

TWekDataSetBase::TSurvey TWekDataSetBase::Survey(bool Invalid, bool Sorted, bool Same) const {
  // One look through the arrays, chunk by chunk (on several threads for large ones): the
  // first invalid point, whether the abscissas rise, and the last point whose abscissa
  // equals the next one's.
  const int32_t n = PointCount;
  const size_t chunks = ChunkCount(n);
  std::vector<TSurvey> parts(chunks);
  ForEachOnThreads(chunks, ThreadsFor(n), [&](size_t K) {
    const int32_t lo = ChunkStart(n, chunks, K), hi = ChunkStart(n, chunks, K + 1);
    TSurvey& s = parts[K];
    if (Invalid) {
      int32_t f = hi;
      const auto scan = [&f, lo](std::span<const double> V) {
        for (int32_t i = lo; i < f; ++i)
          if (IsInvalid(V[static_cast<size_t>(i)])) f = i;
      };
      scan(Abscissa);
      for (int32_t c = 0; c < ColumnCount; ++c) scan(Column(c));
      if (f < hi) s.FirstInvalid = f;
    }
    const double* const a = Abscissa.data();
    const int32_t last = std::min(hi, n - 1);  // pairs (i, i + 1) for i in [lo, last)
    if (Sorted)
      for (int32_t i = lo; i < last && s.Sorted; ++i) s.Sorted = !(a[i + 1] < a[i]);
    if (Same)
      for (int32_t i = last - 1; i >= lo; --i) {
        // most neighbours lie far apart: told without SameValueRel's division, which decides the rest
        const double d = std::fabs(a[i] - a[i + 1]), m = std::fabs(a[i]) + std::fabs(a[i + 1]);
        if (m >= 1e-20 && d > 2e-12 * m) continue;
        if (SameValueRel(1e-12, a[i], a[i + 1])) {
          s.LastSame = i;
          break;
        }
      }
  });
  TSurvey r;
  r.FirstInvalid = n;
  for (const TSurvey& s : parts) {
    if (s.FirstInvalid >= 0) r.FirstInvalid = std::min(r.FirstInvalid, s.FirstInvalid);
    r.Sorted = r.Sorted && s.Sorted;
    r.LastSame = std::max(r.LastSame, s.LastSame);
  }
  return r;
}

int32_t TWekDataSetBase::RemoveInvalidPoints() { return RemoveInvalidFrom(Survey(true, false, false).FirstInvalid); }

int32_t TWekDataSetBase::RemoveInvalidFrom(int32_t First) {
  // Points before First are valid: most files hold no invalid point, and points move only
  // from the first invalid one on.
  const auto invalid = [&](int32_t i) {
    if (IsInvalid(Abscissa[static_cast<size_t>(i)])) return true;
    for (int32_t c = 0; c < ColumnCount; ++c)
      if (IsInvalid(Column(c)[static_cast<size_t>(i)])) return true;
    return false;
  };
  int32_t out = First;
  for (int32_t i = First; i < PointCount; ++i) {
    if (invalid(i)) continue;
    if (out != i) {
      Abscissa[static_cast<size_t>(out)] = Abscissa[static_cast<size_t>(i)];
      for (int32_t c = 0; c < ColumnCount; ++c) {
        const std::span<double> col = Column(c);
        col[static_cast<size_t>(out)] = col[static_cast<size_t>(i)];
      }
    }
    ++out;
  }
  const int32_t removed = PointCount - out;
  PointCount = out;
  return removed;
}

void TWekDataSetBase::SortByAbscissa() {
  if (PointCount < 2 || Survey(false, true, false).Sorted) return;
  SortUnsorted();
}

void TWekDataSetBase::SortUnsorted() {
  const size_t n = static_cast<size_t>(PointCount);
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Abscissa[a] < Abscissa[b]; });
  std::vector<double> tmp(n);
  const auto permute = [&](std::span<double> v) {
    for (size_t i = 0; i < n; ++i) tmp[i] = v[order[i]];
    std::copy(tmp.begin(), tmp.end(), v.begin());
  };
  permute(Abscissa);
  for (int32_t c = 0; c < ColumnCount; ++c) permute(Column(c));
}

int32_t TWekDataSetBase::MergeFrom(int32_t Top) {
  // Top: the last point found equal to its successor, -1 for none (most files have none).
  // Points are marked from there down, and only for files that have them.
  const int32_t n = PointCount;
  if (n < 2 || Top < 0) return 0;
  std::vector<uint8_t> marked(static_cast<size_t>(n), 0);
  double r = Abscissa[static_cast<size_t>(Top + 1)];
  for (int32_t i = Top; i >= 0; --i) {
    const double a = Abscissa[static_cast<size_t>(i)];
    if (SameValueRel(1e-12, a, r))
      marked[static_cast<size_t>(i)] = 1;
    else
      r = a;
  }
  const auto compress = [&](std::span<double> v) {
    int32_t out = 0, run = 0;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      const double x = v[static_cast<size_t>(i)];
      if (marked[static_cast<size_t>(i)]) {
        sum += x;
        ++run;
        continue;
      }
      v[static_cast<size_t>(out++)] = run > 0 ? (sum + x) / (run + 1) : x;
      sum = 0.0;
      run = 0;
    }
    return out;
  };
  const int32_t out = compress(Abscissa);
  for (int32_t c = 0; c < ColumnCount; ++c) compress(Column(c));
  PointCount = out;
  return n - out;
}

void TWekDataSetBase::Finish() {
  if (PointCount == 0 || ColumnCount == 0) throw Exception("No data-values found.");
  char buf[96];
  // The common file has nothing to remove, rises and has no repeated abscissa: one look
  // answers all three; the later answers hold only while no point moved.
  const TSurvey s = Survey(true, true, !KeepNonUniqueAbscissa);
  const int32_t removed = RemoveInvalidFrom(s.FirstInvalid);
  if (removed > 0) {
    std::snprintf(buf, sizeof buf, "Number of removed \"NaN\" and \"Inf\" points: %d", removed);
    Note(buf);
  }
  bool moved = removed > 0;
  if (moved) {
    SortByAbscissa();
  } else if (!s.Sorted && PointCount > 1) {
    SortUnsorted();
    moved = true;
  }
  if (!KeepNonUniqueAbscissa) {
    const int32_t Top = moved ? Survey(false, false, true).LastSame : s.LastSame;
    if (Top >= 0 && SpreadPrintedRepeats()) {
      Note("Repeated abscissa values taken on the grid they were rounded from");
    } else if (const int32_t m = MergeFrom(Top); m > 0) {
      std::snprintf(buf, sizeof buf, "Number of combined non-unique abscissa points: %d", m);
      Note(buf);
    }
  }
}

bool TWekDataSetBase::SpreadPrintedRepeats() {
  // A log grid printed as whole hertz repeats its values below some 70 Hz at 1/48 octave: merged,
  // those points were lost and the rest stood unevenly apart.
  std::vector<double> Grid(static_cast<size_t>(PointCount));
  // reading the digits a time was printed with takes some 50 ns: threads pay far sooner than for scans
  const auto Chunks = [this](size_t Count, const std::function<void(size_t)>& Job) {
    ForEachOnThreads(Count, PointCount >= (int32_t{1} << 17) ? 0 : 1, Job);
  };
  if (!PrintedGridPositions(Abscissa.data(), PointCount, Grid.data(), Chunks)) return false;
  std::copy(Grid.begin(), Grid.end(), Abscissa.begin());
  return true;
}

void TWekDataSetBase::Convert() {
  CurveIds.clear();
  if (Settings->IsKeyGiven(wk_Param_Identifier))
    for (const std::string& s : Settings->Params->Identifiers)
      if (!s.empty()) CurveIds.push_back(s);
  if (Settings->IsResetCommandOnly()) return;
  Settings->FillCurveScalingDefaults();
  Settings->FillDataFromCurveScaling();
  Settings->ApplyHeadingAngles(ColumnCount);
  TRange absc, first, second;
  Ranges(true, true, absc, first, second);
  const bool pairs = ColumnCount > 1 && ColumnCount % 2 == 0;
  const int32_t rising =
      PointCount >= 3 && ColumnCount > 0 &&
              Column(0)[static_cast<size_t>(PointCount - 1)] > Column(0)[1]
          ? 1
          : -1;
  const TWekStretchShift xs = Settings->DataScaling.X;
  Settings->LogSpacedAbscissa =
      IsLogSpaced(std::span<const double>(Abscissa.data(), static_cast<size_t>(std::max(PointCount, 0))), xs.Active,
                  xs.Stretch(), xs.Shift);
  Settings->EvenSpacedAbscissa =
      IsEvenSpaced(std::span<const double>(Abscissa.data(), static_cast<size_t>(std::max(PointCount, 0))), xs.Active,
                   xs.Stretch(), xs.Shift);
  Settings->DeriveAll(absc, first, rising, pairs, ColumnCount >= 2 ? second : InvalidRange());
  // The curves take the curve-scaling data kind: it must follow a level type the data only
  // now revealed, or dB SPL values would be shown against a reference of 1.
  Settings->FillCurveScalingDefaults();
}

bool TWekDataSetBase::CanShareGraph(const TWekDataSetBase& Other) const {
  return Settings->CurveScaling.DataKind.Domain == Other.Settings->CurveScaling.DataKind.Domain &&
         Settings->SameXAxisSettings(*Other.Settings, true) &&
         (SplitFromPrevious || RangesOverlap(AbscissaRange(), Other.AbscissaRange()));
}

namespace {

// The level type is the guess's from the values alone (no heading, setting or known head names
// it), and the threshold of sound pressure levels may have turned it.
bool LevelGuessedFromValues(const TWekDataSetBase& D) {
  const TWekCtrlImport& s = *D.Settings;
  const THeadingKind& h = s.ColumnHeading();
  return !D.Skip && !s.IsResetCommandOnly() && D.PointCount > 1 && D.ColumnCount > 0 &&
         s.HeadKind != HeadKindRecognised && s.IsKeyDerived(wk_Data_LevelType) &&
         !s.IsKeyGiven(wk_Scaling_LevelType) && !s.IsKeyGiven(wk_Data_BaseUnit) &&
         !s.IsKeyGiven(wk_Graph_zAxis_Units) && h.LevelType < 0 && !h.Impedance && h.ValueUnit == ut_SCI &&
         s.Data.DataKind.Domain == dom_Frequency && !IsDBLevelTypeImpedance(s.Data.DataKind.DBLevelType);
}

// The same kind of file, columns, abscissa spacing, heading and given format.
bool SameLayout(const TWekDataSetBase& A, const TWekDataSetBase& B) {
  const TWekCtrlImport &a = *A.Settings, &b = *B.Settings;
  const THeadingKind &ha = a.ColumnHeading(), &hb = b.ColumnHeading();
  const bool format = a.IsKeyGiven(wk_Data_Format);
  return a.FileInfoKind() == b.FileInfoKind() && A.ColumnCount == B.ColumnCount &&
         a.LogSpacedAbscissa == b.LogSpacedAbscissa && a.EvenSpacedAbscissa == b.EvenSpacedAbscissa &&
         ha.Decibel == hb.Decibel && ha.Phase == hb.Phase && ha.PhaseRadian == hb.PhaseRadian &&
         ha.RealImaginary == hb.RealImaginary && ha.GroupDelay == hb.GroupDelay && ha.Coherence == hb.Coherence &&
         ha.CoherenceAlone == hb.CoherenceAlone &&
         ha.FrequencyAbscissa == hb.FrequencyAbscissa && ha.Angles.size() == hb.Angles.size() &&
         format == b.IsKeyGiven(wk_Data_Format) && (!format || a.Data.Format == b.Data.Format);
}

struct TLevelMember {
  TWekDataSetBase* Set;
  TRange Levels;  // of the first value column, as the guess saw them
};

// The loudest member decides for all, where their own guesses differ.
void DecideTogether(std::span<TLevelMember> Group, double Peak) {
  const bool spl = PeakLooksLikeSoundPressure(Peak);
  if (Group.size() < 2 || std::all_of(Group.begin(), Group.end(), [spl](const TLevelMember& M) {
        return PeakLooksLikeSoundPressure(M.Levels.Max) == spl;
      }))
    return;
  for (TLevelMember& m : Group) {
    m.Set->Settings->GroupLevelPeak = Peak;
    if (PeakLooksLikeSoundPressure(m.Levels.Max) != spl) m.Set->Convert();
  }
}

}  // namespace

void GuessLevelsAlike(std::span<TWekDataSetBase* const> Sets) {
  std::vector<std::vector<TLevelMember>> layouts;
  for (TWekDataSetBase* d : Sets) {
    if (!d || !LevelGuessedFromValues(*d)) continue;
    TRange first, second;
    d->ValueRanges(first, second);
    if (!(first.Min <= first.Max)) continue;
    auto it = std::find_if(layouts.begin(), layouts.end(),
                           [d](const std::vector<TLevelMember>& L) { return SameLayout(*L.front().Set, *d); });
    if (it == layouts.end()) it = layouts.emplace(layouts.end());
    it->push_back({d, first});
  }
  // Levels of one measurement overlap from file to file (a series falls angle by angle); files
  // whose levels lie apart from the others' measure something else.
  for (std::vector<TLevelMember>& members : layouts) {
    std::stable_sort(members.begin(), members.end(),
                     [](const TLevelMember& A, const TLevelMember& B) { return A.Levels.Min < B.Levels.Min; });
    size_t from = 0;
    double top = members.front().Levels.Max;
    for (size_t i = 1; i <= members.size(); ++i) {
      if (i < members.size() && members[i].Levels.Min <= top) {
        top = std::max(top, members[i].Levels.Max);
        continue;
      }
      DecideTogether(std::span<TLevelMember>(members).subspan(from, i - from), top);
      if (i < members.size()) from = i, top = members[i].Levels.Max;
    }
  }
}

// ---------------------------------------------------------------- library data sets

TWekDataSetOldBin::TWekDataSetOldBin(const TWekImportCtrlFiles* Files, const std::string& FileName)
    : TWekDataSetBase(ft_Proprietary, 0, Files) {
  Settings->SourceKind = sk_File;
  Settings->SetFileName(FileName);
  Settings->SetFileInfo("");
  KeepNonUniqueAbscissa = true;
}

void TWekDataSetOldBin::ReadFromLibrary() {
  CheckCode = ReaderCheckFile(Settings->FileName);
  Domain = (CheckCode == 7 || CheckCode == 13) ? 2 : 0;
  ReadValues();
  ApplySetup();
}

void TWekDataSetOldBin::ReadValues() {
  TReaderDataCopy data;
  if (!ReaderReadData(Settings->FileName, Domain, data)) {
    // Why, in the library's words ("Error when reading data !").
    const std::string why = TrimText(ReaderError(""));
    throw Exception(why.empty() ? std::string("No data present") : "No data present\r\n" + why);
  }
  FillFromRecord(data);
}

void TWekDataSetOldBin::FillFromRecord(const TReaderDataCopy& Data) {
  const int64_t p = Data.Points, k = Data.Curves, comp = Data.NumbersPerValue;
  if (p < 0 || k < 0 || (comp != 1 && comp != 2) || static_cast<int64_t>(Data.Abscissa.size()) < p ||
      static_cast<int64_t>(Data.Values.size()) / std::max<int64_t>(1, comp) / std::max<int64_t>(1, p) < k)
    throw Exception("No data present");
  const int64_t skip = (Data.Domain == 2 && p > 0 && Data.Abscissa[0] == 0.0) ? 1 : 0;
  AllocAbscissa(p - skip);
  AllocColumns(k * comp);
  if (Capacity == 0) return;
  for (int64_t i = skip; i < p; ++i) {
    const size_t o = static_cast<size_t>(i - skip);
    Abscissa[o] = Data.Abscissa[static_cast<size_t>(i)];
    for (int64_t c = 0; c < k; ++c) {
      const size_t src = static_cast<size_t>((p * c + i) * comp);
      ValueColumns[static_cast<size_t>(comp * c)][o] = Data.Values[src];
      if (comp == 2) ValueColumns[static_cast<size_t>(comp * c + 1)][o] = Data.Values[src + 1];
    }
  }
}

void TWekDataSetOldBin::ApplySetup() {
  Settings->ApplyBinarySetup(ReaderGetSetup(Settings->FileName, Domain), Domain);
  LimitHarmonicColumns();
}

void TWekDataSetOldBin::LimitHarmonicColumns() {
  const int32_t n = ImportPrefs().Clio_SinV6_NumHarmonics;
  if (CheckCode == 14 && ColumnCount == 10 && n >= 0) ColumnCount = std::min(10, 2 * n + 2);
}

// ---------------------------------------------------------------- lists

int32_t TotalCurveCount(const std::vector<std::unique_ptr<TWekDataSetBase>>& List) {
  int32_t n = 0;
  try {
    for (const auto& d : List) n += d->NumberOfCurves();
  } catch (const std::exception&) {
  }
  return n;
}

namespace {

std::vector<TWekDataSetBase*> Pointers(const std::vector<std::unique_ptr<TWekDataSetBase>>& List) {
  std::vector<TWekDataSetBase*> r;
  r.reserve(List.size());
  for (const auto& d : List) r.push_back(d.get());
  return r;
}

// 0 when all agree, else 1 + the index of the first set whose count differs, or -(1 + index)
// for differing abscissas.
int32_t FirstDisagreement(std::span<TWekDataSetBase* const> List) {
  if (List.empty()) return 0;
  const TWekDataSetBase& a = *List[0];
  for (size_t k = 1; k < List.size(); ++k) {
    const TWekDataSetBase& b = *List[k];
    if (b.PointCount != a.PointCount) return static_cast<int32_t>(k) + 1;
    for (int32_t i = 0; i < a.PointCount; ++i)
      if (!SameTo6Digits(a.AbscissaAt(i), b.AbscissaAt(i))) return -(static_cast<int32_t>(k) + 1);
  }
  return 0;
}

}  // namespace

void CheckCommonAbscissa(std::span<TWekDataSetBase* const> List, int32_t& Points) {
  Points = List.empty() ? 0 : List[0]->PointCount;
  const int32_t d = FirstDisagreement(List);
  char buf[128];
  if (d > 0) {
    std::snprintf(buf, sizeof buf, "Number of points in data set (%d) not consistant to other data sets.", d - 1);
    throw Exception(buf);
  }
  if (d < 0) {
    std::snprintf(buf, sizeof buf, "Abscissa values in data set (%d) not consistant to other data sets.", -d - 1);
    throw Exception(buf);
  }
}

bool HaveCommonAbscissa(std::span<TWekDataSetBase* const> List) {
  return !List.empty() && FirstDisagreement(List) == 0;
}

void CheckCommonAbscissa(const std::vector<std::unique_ptr<TWekDataSetBase>>& List, int32_t& Points) {
  CheckCommonAbscissa(Pointers(List), Points);
}

bool HaveCommonAbscissa(const std::vector<std::unique_ptr<TWekDataSetBase>>& List) {
  return HaveCommonAbscissa(Pointers(List));
}

}  // namespace kelo
