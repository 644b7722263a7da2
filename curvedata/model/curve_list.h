#pragma once
// TCurveDataListBase: the owning list of graph curves that every graph keeps
// its data in, with list-wide attributes, an optional abscissa block shared by
// all curves, list-wide questions and changes under the program-wide lock, and
// the stored list block (version 6).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/curve_array.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/objlist.h"
#include "foundation/core/types.h"

namespace kelo {

class TQStreamer;

inline constexpr int32_t CurveListBlockVersion = 6;

class TCurveDataListBase {
 public:
  using TCurveCompare = std::function<int(const TCurveDataGraph* A, const TCurveDataGraph* B)>;

  explicit TCurveDataListBase(ICurveOwnerGraph* AOwner);
  virtual ~TCurveDataListBase();
  TCurveDataListBase(const TCurveDataListBase&) = delete;
  TCurveDataListBase& operator=(const TCurveDataListBase&) = delete;

  // ---- fields ----
  TObjList<TCurveDataGraph> Curves;
  std::string OriginInfo;
  TDateTime Created = 0.0;
  std::string ExtraText;
  std::string Title;  // a title ending with CR LF is fixed against SetTitleDefault
  std::string History;
  int64_t Id = 0;
  ICurveOwnerGraph* Owner = nullptr;  // not owned
  TCurveArrayRec SharedAbscissa;      // owned by the list
  int64_t AuxId = 0;
  std::string LinkText;

  // ---- virtual operations ----
  virtual void SetParamInfo(int32_t Kind, const TStretchShiftRec& YScaling, bool Periodic);
  virtual void GetParamInfo(int32_t& Kind, TStretchShiftRec& YScaling, bool& Periodic) const;
  virtual void SaveToStream(TQStreamer& Streamer) const;
  // EYDSystem 224 when the list is not empty. Damaged data raises the
  // file-reading error; curves read before it stay in the list.
  virtual void LoadFromStream(TQStreamer& Streamer, bool KeepIds);
  // Links every curve marked shared to the list's block. A curve whose stored
  // counts do not fit the block raises the file-reading error.
  virtual void ApplySharedSettings();
  virtual void Clear();
  virtual void CreateCurves(int32_t PointCount, int32_t CurveCount, const TDataKindRec& DataKind, bool IsComplex,
                            int32_t XUnit, int32_t YUnit);
  virtual bool CheckCurves();
  virtual void UpdateParamRange();
  // EListError outside 0..Count-1.
  virtual TCurveDataGraph* GetCurve(int32_t Index) const;
  virtual void GetInfoText(TStringVector& Strings) const;

  // ---- adding and creating ----
  // Takes the curve over. EYDSystem 359 (the caller keeps the curve) when the
  // list or the curve uses a shared abscissa and the curve's is not the list's block.
  TCurveDataGraph* Add(std::unique_ptr<TCurveDataGraph>&& Curve);
  // EYDSystem 370 on a list with a shared abscissa.
  TCurveDataGraph* AddCurve(ICurveOwnerGraph* AOwner, int32_t Count, bool IsComplex, const std::string& Legend);
  // "Out of memory" (count 0) when the block cannot be had.
  void AllocSharedAbscissa(int32_t Count);
  void AllocateAll(int32_t Count, bool IsComplex);
  void ClearAllValues();

  // ---- reaching curves ----
  int32_t GetCount() const { return Curves.Count(); }
  TCurveDataGraph* First() const { return Curves.First(); }
  TCurveDataGraph* Last() const { return Curves.Last(); }
  bool Contains(const TCurveDataGraph* Curve) const;
  void AddToList(std::vector<TCurveDataGraph*>& List) const;
  void Sort(const TCurveCompare& Compare);
  TCurveDataGraph* FindByStamp(int64_t AId) const;
  TCurveDataGraph* FindLinked(const std::string& Name) const;
  // FieldIndex 0 ProcSlot, 1 and 2 the two reserved integer fields; < 0 ignores the field.
  TCurveDataGraph* FindResultCurve(int32_t N, int32_t FieldIndex, int64_t SourceId, int32_t Value) const;
  TCurveDataGraph* FindByIntField(int32_t FieldIndex, int32_t Value) const;

  // ---- questions about the whole list ----
  bool IsCurveValid(int32_t Index, bool VisibleOnly) const;
  bool HasValidCurve(bool VisibleOnly) const;
  bool AreCurvesValid(bool All) const;
  bool CurvesOverlapRange(const TRange& Range, bool All) const;
  bool HasSharedAbscissa() const;
  bool IsComplex() const;
  bool IsContinuousPhase() const;
  bool IsAllScalar() const;
  bool IsAllComplex() const;
  int32_t GetDomainType() const;
  int32_t GetXUnit() const;
  int32_t GetYUnit() const;
  int32_t GetPointCount() const;
  void GetDomainLevel(TDataKindRec& DataKind) const;
  void GetScalingInfo(TCurveScalingInfoRec& Info) const;
  void GetScaling(TCurveScalingRec& Scaling) const;  // EYDSystem 1766 on an empty list
  bool IsLinkedTo(const std::string& Name) const;
  double GetFirstRawX(int32_t Index) const;
  double GetFirstX(int32_t Index) const;
  bool HasProcessWindow(bool ForRange) const;
  bool HasPointsInProcessWindow() const;
  bool GetProcessIndexBounds(int32_t& AFirst, int32_t& ALast) const;

  // ---- changing all curves ----
  void SetContinuousPhase(bool Flag);
  void SetDomainLevel(const TDataKindRec& DataKind);
  void SetScaling(const TCurveScalingRec& Scaling);
  void TakeScaling(TCurveScalingRec& Scaling);  // EYDSystem 1779 on an empty list
  void EndProcessAll();
  void ResetLinkStatus();

  // ---- ranges ----
  void GetXRange(TRange& Range) const;
  bool GetXRangeForAxis(int32_t ScaleType, TRange& Range) const;
  bool GetXRangeLinear(TRange& Range) const { return GetXRangeForAxis(st_Linear, Range); }
  bool GetValueRange(int32_t Quantity, bool Flag, TRange& Range) const;

  // ---- per-curve accessors ----
  void GetItemPoint(int32_t PointIndex, int32_t CurveIndex, TComplex& V) const;
  void GetItemRawDisplayValue(int32_t Quantity, int32_t PointIndex, int32_t CurveIndex, bool KeepContinuous,
                              TComplex& V) const;
  void GetItemScaledValue(int32_t PointIndex, int32_t CurveIndex, bool KeepPolar, TComplex& V) const;
  void GetItemDisplayValue(int32_t Quantity, int32_t PointIndex, int32_t CurveIndex, bool KeepContinuous,
                           TComplex& V) const;
  double GetItemScaledMagnitude(int32_t PointIndex, int32_t CurveIndex) const;
  double GetItemMagnitudeAtX(int32_t CurveIndex, double X) const;

  // ---- title, history and texts ----
  void SetTitleDefault(const std::string& Text);
  void SetTitle(const std::string& Text);
  std::string GetTitle() const;
  void AddHistory(const std::string& Line) { AppendTextLine(Line, History); }
  void GetOriginInfo(TStringVector& Strings) const;
  std::string GetOriginInfoText() const;

  // ---- copying and maintenance ----
  void Assign(const TCurveDataListBase& Source);
  // Assign without copying a point, for a result made aside: this list takes
  // Source's curves, shared abscissa, texts and parameter axis, and Source gets
  // this list's former curves (for its owner to free). Each list keeps its
  // identity (Id, AuxId, LinkText, Owner); the curves follow their new list's owner.
  void TakeContents(TCurveDataListBase& Source);
  // Assign for a worker thread from a list that others may change meanwhile:
  // the curves are copied one at a time, each under the program-wide lock, so
  // that nobody waits long for it; abort checks between them. False (this list
  // incomplete) when Source's curves were exchanged between two steps.
  bool AssignInSlices(const TCurveDataListBase& Source);
  void SortSharedAbscissa();

 protected:
  // Every curve marked shared must have been stored with the block's capacity.
  void checkSharedCounts() const;
  void checkSharedCount(const TCurveDataGraph& C) const;
  // After curves came in whole (TakeContents, AssignInSlices): the ranges a load computes.
  virtual void ContentsTaken() { UpdateParamRange(); }

 private:
  void relinkShared(const double* Old);
};

}  // namespace kelo
