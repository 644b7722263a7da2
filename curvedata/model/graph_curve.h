#pragma once
// TCurveDataGraph: the curve as graphs, lists and processing routines hold it —
// a TCurveDataBase that belongs to a graph, with origin, legend and history
// texts, a pen record, a busy counter, marker read-outs and the coupling to the
// owner graph's processing window (values read through GetPoint / GetValueAt
// arrive windowed). Stored as the curve block followed by a version-4 block.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "curvedata/model/curve.h"
#include "curvedata/model/owner_graph.h"

namespace kelo {

inline constexpr int32_t GraphCurveBlockVersion = 4;

// Status codes (names: CurveStatusName).
enum : int32_t {
  cst_None = 0,
  cst_System = 1,
  cst_Imported = 2,
  cst_Created = 3,
  cst_Interfaced = 4
};

// The drawing code's work area on a curve; this class only frees it.
struct TCurveDrawInfo {
  virtual ~TCurveDrawInfo() = default;
};

struct TCurveScalingInfoRec {
  TCurveScalingRec Scaling;
  bool IsComplex = false;
  int32_t Status = 0;
};

class TCurveDataGraph : public TCurveDataBase {
 public:
  using TCurveEvent = std::function<void(TCurveDataGraph* Curve)>;

  // An empty real curve.
  explicit TCurveDataGraph(ICurveOwnerGraph* AOwner);
  // The same, made at MadeAt.Now.
  TCurveDataGraph(ICurveOwnerGraph* AOwner, TCurveMadeAt MadeAt);
  // Count points of capacity, then SetLegendDefault(Legend).
  TCurveDataGraph(ICurveOwnerGraph* AOwner, int32_t ACount, bool AIsComplex, const std::string& ALegend);
  // An empty curve on a shared abscissa (value capacity = its count).
  TCurveDataGraph(ICurveOwnerGraph* AOwner, const TCurveArrayRec& SharedAbscissa, bool AIsComplex);
  // Calls OnDestroy, then tells the owner to forget the curve.
  ~TCurveDataGraph() override;

  // ---- fields ----
  std::string Info;
  TDateTime Created = 0.0;
  std::string Identifier;
  std::string SourceFile;
  int32_t SourceIndex = 0;  // 0-based, shown 1-based
  std::string Legend;       // a legend ending with CR LF is fixed
  std::string History;
  std::string MarkerText;  // not stored; cleared by every change of the data
  std::string Note;
  int32_t AxisSide = 0;  // 0 left, 1 right ordinate
  int32_t Status = cst_None;
  bool IsCopy = false;
  ICurveOwnerGraph* Owner = nullptr;  // not owned
  int32_t ProcessCount = 0;
  TCurveEvent OnDestroy;
  std::unique_ptr<TCurveDrawInfo> DrawInfo;
  TCurvePenRec Pen;
  int64_t SourceId = 0;
  bool MarkedForDelete = false;
  int32_t LegendWidth = 0;
  bool IgnoreProcessWindow = false;

  // ---- virtual operations ----
  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepId) override;
  // KeepTexts keeps Created, Info, Identifier, SourceFile, Legend and History.
  void Assign(const TCurveDataBase& Source, bool OwnAbscissa, bool KeepTexts) override;
  void GetPoint(int32_t Index, TComplex& V) const override;
  bool PointsAreStored() const override { return !HasProcessWindow(false); }
  void GetValueAt(bool Extrapolate, TComplex& V, double X) const override;
  void Changed() override;
  void SetAbscissa(const TCurveArrayRec& Descr, bool IsComplex, bool Detach) override;
  void ShareAbscissa(const TCurveArrayRec& Descr) override;
  void Init(int32_t NewCapacity, int32_t Complex) override;
  void InitForOverwrite(int32_t NewCapacity, bool Complex) override;
  void ClearValues() override;
  void ReplaceValues(TCurveArrayRec& Block) override;
  // An engine wrote the value block in place: what was derived from the values goes.
  void ValuesRewritten() { resetDerived(); }

  // ---- copying ----
  // A copy through the stored block; a shared abscissa stays shared unless OwnAbscissa.
  std::unique_ptr<TCurveDataGraph> Clone(bool OwnAbscissa, ICurveOwnerGraph* NewOwner) const;
  void MarkAsCopy();

  // ---- texts ----
  void SetLegendDefault(const std::string& Text);
  void SetLegend(const std::string& Text);
  std::string GetLegend() const;
  // Without a legend of its own and over a date as y parameter: GetLegend shows the date.
  bool IsNamedByDate() const;
  void SetLegendFromOrigin(const std::string& Text);
  void SetSource(const std::string& FileName, int32_t Index);
  void AddHistory(const std::string& Line) { AppendTextLine(Line, History); }
  void AddInfo(const std::string& Line) { AppendTextLine(Line, Info); }
  void SetIdentifier(const std::string& Text) { Identifier = MakeIdentifier(Text); }
  void SetIdentifierNumber(int32_t N) { Identifier = "C" + std::to_string(N); }
  void SetNumber(int32_t N) { Pen.Number = N; }
  bool IsHidden() const { return Pen.Hidden; }
  void SetHidden(bool Flag);
  void GetStatusText(std::string& Text) const;
  void GetLegendParts(bool WithSide, bool WithIdentifier, bool ParamMode, std::string& Prefix,
                      std::string& Name, std::string& Attributes) const;
  void GetLegendLine(bool WithSide, bool WithIdentifier, bool ParamMode, std::string& Text) const;
  void GetInfoLines(TStringVector& Strings, bool WithParams, bool WithStatus) const;
  void GetScalingLines(TStringVector& Strings, int32_t Indent) const;
  void GetOriginInfo(TStringVector& Strings) const;

  // ---- selection and deletion ----
  // EYDSystem 221 without an owner or when the owner is no curve graph.
  bool IsSelected() const;
  bool IsSystemOriginal() const { return Status == cst_System && !IsCopy; }
  bool CanDelete() const { return !IsInProcess() && !IsSystemOriginal(); }
  bool CanChange() const { return CanDelete(); }

  // ---- processing counter ----
  void BeginProcess() { ++ProcessCount; }
  void EndProcess() { ProcessCount = ProcessCount > 0 ? ProcessCount - 1 : 0; }
  bool IsInProcess() const { return ProcessCount > 0; }

  // ---- the owner graph's processing window ----
  // ForRange: a phase-only window changes values but never narrows ranges.
  bool HasProcessWindow(bool ForRange) const;
  void ApplyProcessWindow(const TComplex& V, TComplex& R, double X) const;
  // The real parts of GetScaledValue at points First .. First + N - 1 into Out
  // (each times Scale unless that is 1), the window weighing them many at once;
  // false (Out untouched) where that is not the plain product of value, weight
  // and factor: polar values, a window on the phase only, a window of the
  // curve's own, a phase correction, points beyond the blocks.
  bool ScaledRealParts(int32_t First, int32_t N, double* Out, double Scale = 1.0) const;
  bool ClipToProcessWindow(TRange& Range) const;
  bool GetProcessRange(TRange& Range) const;
  bool GetProcessXRange(TRange& Range) const { return GetProcessRange(Range); }
  bool GetProcessIndexRange(TRange& Range, int32_t& First, int32_t& Last, int32_t& Lo, int32_t& Hi) const;
  bool GetProcessRangeAndBounds(TRange& Range, int32_t& First, int32_t& Last) const;
  bool GetProcessIndexBounds(int32_t& First, int32_t& Last) const;
  bool IsInProcessWindowAt(double X) const;
  bool HasPointsInProcessWindow() const;
  double GetLowestPositiveAbscissa() const;
  bool HasSameProcessAbscissae(const TCurveDataGraph& Other) const;

  void GetScalingInfo(TCurveScalingInfoRec& Info) const;

  // ---- marker read-out ----
  // Formatting errors leave MarkerText empty.
  void UpdateMarkerText(bool Show, bool TwoMarkers, double XA, double XB, int32_t Quantity, int32_t Digits);
  void SetMarkerTextAt(int32_t Quantity, int32_t Digits, double X);
  void FormatDisplayValueAt(int32_t Quantity, int32_t Digits, double X, std::string& Text) const;
  void SetMarkerDiffText(int32_t Quantity, int32_t Digits, double XA, double XB);

 private:
  const IGraphProcessWindow* ownerWindow() const;
  void resetDerived() {
    MarkerText.clear();
    Aborted = false;
  }
  void readGraphBlock(TQStreamer& S, bool KeepId);
};

}  // namespace kelo
