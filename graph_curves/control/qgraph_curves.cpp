/*
 * Carries out a graph's curve commands on two curve lists, one for each value axis: creating and
 * numbering curves, copying, deleting, moving them between axes, scaling, painting the background
 * and streaming. Commands on selected curves take them from the legend list, which is not owned
 * and may be absent. A typical command changes the lists under the global lock, then calls
 * Refresh, which rescales on request, rebuilds the buffer and refills the legend lines, and
 * finally marks the graph modified. The legend and the drawing list refer to curves the axes'
 * lists hold, so both are told to let go when a curve leaves. Prompts and dialogs go through
 * shared hooks that can be replaced.
 */
#include "graph_curves/control/qgraph_curves.h"

#include <QMessageBox>
#include <algorithm>
#include <cmath>
#include <set>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "foundation/ui/form_parts.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/ui/dialogs.h"
#include "graph/range/range_rounding.h"
#include "graph/marker/proc_win.h"
#include "graph/ticks/tick_labels.h"
#include "graph_curves/control/draw_curve.h"

namespace kelo {

TCurvesGraphPrompts& CurvesGraphPrompts() {
  // One set serves all graphs. It is made on the first call, and assigning a member changes the
  // prompts for every later caller.
  static TCurvesGraphPrompts prompts{
      [](const std::string& Text) { return ConfirmDeleteItems(Text); },
      [](const std::string& Text) { QMessageBox::information(nullptr, "Kelo", QString::fromStdString(Text)); }};
  return prompts;
}

TCurvesGraphDialogs& CurvesGraphDialogs() {
  static TCurvesGraphDialogs dialogs;
  return dialogs;
}

namespace {


// Goes by actual membership and not by the curve's AxisSide. A null curve or one held by neither
// list gives null, which callers use to skip curves that are not in this graph.
TCurveDataListGraph* listOfSide(TQAxisZLR& Axes, const TCurveDataGraph* Curve) {
  if (Curve == nullptr) return nullptr;
  if (Axes.GetLeftCurves().Contains(Curve)) return &Axes.GetLeftCurves();
  if (Axes.GetRightCurves().Contains(Curve)) return &Axes.GetRightCurves();
  return nullptr;
}

}  // namespace

// ====================================================================== life

TQGraph_Curves::TQGraph_Curves(QWidget* Parent) : TQGraph_Marker(Parent) {
  Axes_ = std::make_unique<TQAxisZLR>(*this, static_cast<ICurveGraph*>(this));
  DrawList_ = std::make_unique<TDrawCurveList>(*this);
  // Virtual calls made by the base constructor do not reach this class's override, so the axes
  // created just above are set up here.
  UpdateAxes();
  // Curves dragged from legend lists.
  setAcceptDrops(true);
}

TQGraph_Curves::~TQGraph_Curves() {
  setEnabled(false);
  // Curves freed below report back through ForgetCurve. With the pointer cleared, those calls
  // leave the legend list alone.
  Legend_ = nullptr;
  // The drawing list goes first: each curve freed after it would look through it for its entry
  // (tens of thousands of curves took minutes to close).
  DrawList_.reset();
  // The pointer is already null while the axes are being freed, so allCurves called in that time
  // returns an empty list.
  Axes_.reset();
}

// Left curves come first, then the right ones. The pointers are borrowed and stay usable only
// while the lists keep the curves.
std::vector<TCurveDataGraph*> TQGraph_Curves::allCurves() const {
  std::vector<TCurveDataGraph*> list;
  if (!Axes_) return list;
  GetCurvesZL().AddToList(list);
  GetCurvesZR().AddToList(list);
  return list;
}

// Side 1 is the right axis and any other value gives the left one, which is the TQAxisZLR object
// itself.
TQAxisZ& TQGraph_Curves::ValueAxis(int32_t Side) const {
  return Side == 1 ? Axes_->Right() : static_cast<TQAxisZ&>(*Axes_);
}

// ====================================================================== numbering

int32_t TQGraph_Curves::NextColorNumber() const {
  // Finds the first gap after the smallest number. Numbers 0, 1, 3 give 2, while 2, 3 give 0
  // because nothing is at or below 0. Duplicates such as 0, 0, 1 leave no gap and give 2.
  std::vector<int32_t> numbers;
  for (const TCurveDataGraph* c : allCurves()) numbers.push_back(c->Pen.Number);
  std::sort(numbers.begin(), numbers.end());
  if (numbers.empty() || numbers.front() > 0) return 0;
  // A single number at or below 0 is answered with 1 whatever it is, so a lone -5 gives 1 and not
  // -4.
  if (numbers.size() == 1) return 1;
  for (size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i] - numbers[i - 1] > 1) return numbers[i - 1] + 1;
  return numbers.back() + 1;
}

// The numbers NextColorNumber gives new curves one after another, each taken before the next is
// asked for: 0 while none is at or below 0, 1 after a single number, else the number after the
// run of consecutive numbers from the smallest one.
class TColourSequence {
 public:
  explicit TColourSequence(const std::vector<TCurveDataGraph*>& Curves) {
    for (const TCurveDataGraph* c : Curves) FNumbers.insert(c->Pen.Number);
    // Counts curves, not distinct numbers, because the set merges duplicates. Two curves numbered
    // -5 must take the run branch and give -4, as NextColorNumber does, where one such curve gives
    // 1.
    FCount = Curves.size();
  }
  // Starting from 0, 1, 3 the first call extends the run to 1 and returns 2. The second call
  // continues from there over 2 and 3 and returns 4, so the run is not walked again for each
  // curve.
  int32_t Take() {
    int32_t x = 1;
    const int32_t smallest = FCount == 0 ? 1 : *FNumbers.begin();
    if (smallest > 0) {
      x = 0;
    } else if (FCount > 1) {
      // The run starts over when the smallest number changes. That happens when 0 is handed out to
      // a set of positive numbers: 5, 6 first give 0, and the run then begins at 0 and gives 1.
      if (FRunStart != smallest) FRunStart = FRunEnd = smallest;
      while (FRunEnd < INT32_MAX && FNumbers.count(FRunEnd + 1)) ++FRunEnd;
      x = FRunEnd + 1;
    }
    // Recording the number as taken replaces a new look at the curves, so the caller must really
    // give it to a curve.
    FNumbers.insert(x);
    ++FCount;
    return x;
  }

 private:
  std::set<int32_t> FNumbers;
  size_t FCount = 0;
  int32_t FRunStart = INT32_MAX, FRunEnd = INT32_MAX;
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// TColourSequence, which the header only declares.
TQGraph_Curves::TBatchNumbers::TBatchNumbers() = default;
TQGraph_Curves::TBatchNumbers::~TBatchNumbers() = default;

// Depth counts nested batches, so an inner one such as that of CopyCurvesFrom continues the
// counting of an outer one.
TQGraph_Curves::TNewCurvesBatch::TNewCurvesBatch(TQGraph_Curves& Graph) : FGraph(Graph) { ++FGraph.Batch_.Depth; }

TQGraph_Curves::TNewCurvesBatch::~TNewCurvesBatch() {
  // Only the end of the outermost batch drops the sequence. The missing sequence is what makes
  // takeNumbers look at the curves anew in the next batch.
  if (--FGraph.Batch_.Depth == 0) FGraph.Batch_.Colours.reset();
}

// Takes the largest number that ends an identifier and adds 1, so endings 3 and 12 give 13. Gaps
// are not filled, and without any positive number the result is 1.
int32_t TQGraph_Curves::NextIdentifierNumber() const {
  double largest = 0.0;
  for (const TCurveDataGraph* c : allCurves()) {
    std::string name;
    double value = 0.0;
    // An infinite value would win the maximum and push the next number straight to the cap below.
    if (SplitTrailingNumber(c->Identifier, name, value) && std::isfinite(value)) largest = std::max(largest, value);
  }
  // The cap keeps the cast and the added 1 within int32_t: the largest possible answer is
  // 2000000001.
  largest = std::min(std::round(largest), 2.0e9);
  return static_cast<int32_t>(largest) + 1;
}

// Not const, because making room at the top may renumber the existing curves. At the end it simply
// answers the largest order plus 1.
int32_t TQGraph_Curves::NextLegendOrder(bool AtTop) {
  const std::vector<TCurveDataGraph*> curves = allCurves();
  if (curves.empty()) return 1;
  if (!AtTop) {
    int32_t largest = curves.front()->LegendOrder;
    for (const TCurveDataGraph* c : curves) largest = std::max(largest, c->LegendOrder);
    return largest + 1;
  }
  int32_t m = curves.front()->LegendOrder;
  for (const TCurveDataGraph* c : curves) m = std::min(m, c->LegendOrder);
  // There is still room above the first curve: a smallest order of 4 gives 3 and no curve changes.
  if (m > 1) return m - 1;
  // Shifts all orders alike so that the smallest becomes 2 and 1 is free. Orders 1, 2, 3 become 2,
  // 3, 4, and -2, 5 become 2, 9, so the relative order stays.
  for (TCurveDataGraph* c : curves) c->LegendOrder = c->LegendOrder - m + 2;
  return 1;
}

// ====================================================================== curve management

void TQGraph_Curves::setupNewCurve(TCurveDataGraph& Curve, int32_t Side, int32_t LegendOrder) {
  // The numbers are taken before the curve is in a list, so what a clone brought from its source
  // does not count among the graph's numbers.
  int32_t colour = 0, ident = 0;
  takeNumbers(colour, ident);
  Curve.LegendOrder = LegendOrder;
  Curve.SetNumber(colour);
  Curve.SetIdentifierNumber(ident);
  Curve.AxisSide = Side;
}

// Outside a batch each call looks through all curves. Inside one, only the first call does, and
// later calls count on from the stored state.
void TQGraph_Curves::takeNumbers(int32_t& Colour, int32_t& Ident) {
  if (Batch_.Depth == 0) {
    Colour = NextColorNumber();
    Ident = NextIdentifierNumber();
    return;
  }
  // The missing sequence marks the first use in this batch. The legend order is read here too,
  // because newCurve takes it from the batch right after this call.
  if (!Batch_.Colours) {
    Batch_.Order = NextLegendOrder(false);
    Batch_.Ident = NextIdentifierNumber();
    Batch_.Colours = std::make_unique<TColourSequence>(allCurves());
  }
  Colour = Batch_.Colours->Take();
  Ident = Batch_.Ident;
  // At the cap the number stays the same: 2000000001 is cut to 2000000000 and becomes 2000000001
  // again.
  Batch_.Ident = std::min(Ident, 2000000000) + 1;  // as NextIdentifierNumber counts on
}

// Shared by NewCurveZL and NewCurveZR. The returned curve belongs to the list of its side, and the
// caller only borrows it.
TCurveDataGraph* TQGraph_Curves::newCurve(int32_t Side, int32_t Count, bool IsComplex, const std::string& Name,
                                          bool AtTop) {
  TGlobalLockGuard lock;
  int32_t order = 0, colour = 0, ident = 0;
  if (Batch_.Depth > 0 && !AtTop) {
    // Must come before Batch_.Order is read, since the first call in a batch is what sets it.
    takeNumbers(colour, ident);
    order = Batch_.Order++;
  } else {
    // A curve for the top may renumber the others, so it goes by a direct look at the curves even
    // inside a batch.
    order = NextLegendOrder(AtTop);
    colour = NextColorNumber();
    ident = NextIdentifierNumber();
  }
  TCurveDataListGraph& list = Side == 1 ? GetCurvesZR() : GetCurvesZL();
  // All numbers were settled before this call. Once in the list, the new curve's own initial
  // values would be counted as taken.
  TCurveDataGraph* c = list.AddCurve(static_cast<ICurveGraph*>(this), Count, IsComplex, Name);
  // No curve was made, so the graph is not marked modified. Numbers taken from a batch stay used
  // up.
  if (c == nullptr) return nullptr;
  c->LegendOrder = order;
  c->SetNumber(colour);
  c->SetIdentifierNumber(ident);
  c->AxisSide = Side;
  c->XUnit = GetAxisUnitType(ai_X, 0);
  // The value unit depends on what the axis displays, so the side's body type goes into the
  // lookup.
  c->YUnit = GetAxisUnitType(Side == 1 ? ai_Right : ai_Left, GetZBodeType(Side));
  SetModified();
  return c;
}

TCurveDataGraph* TQGraph_Curves::NewCurveZL(int32_t Count, bool IsComplex, const std::string& Name, bool AtTop) {
  return newCurve(0, Count, IsComplex, Name, AtTop);
}

TCurveDataGraph* TQGraph_Curves::NewCurveZR(int32_t Count, bool IsComplex, const std::string& Name, bool AtTop) {
  return newCurve(1, Count, IsComplex, Name, AtTop);
}

// Every clone goes to the left axis, whichever side its source was on. The source list is left
// unchanged.
void TQGraph_Curves::CopyCurvesFrom(const TCurveDataListBase& List) {
  TGlobalLockGuard lock;
  // The batch lets all clones share one look at the curves for colour and identifier numbers.
  const TNewCurvesBatch batch(*this);
  int32_t order = NextLegendOrder(false);
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    const TCurveDataGraph* source = List.GetCurve(i);
    // Empty entries are skipped before the order is raised, so they leave no hole in the legend
    // order.
    if (source == nullptr) continue;
    std::unique_ptr<TCurveDataGraph> clone = source->Clone(true, static_cast<ICurveGraph*>(this));
    setupNewCurve(*clone, 0, order++);
    GetCurvesZL().Add(std::move(clone));
  }
  // Done once after the loop, when all clones are in the list.
  GetCurvesZL().UpdateParamRange();
  SetModified();
}

// Frees the curve, so the pointer is dead afterwards. Quiet leaves out the refresh and the
// callback, so that a caller removing several curves can do both once at the end.
void TQGraph_Curves::DeleteCurve(TCurveDataGraph* Curve, bool Quiet) {
  if (Curve == nullptr) return;
  {
    TGlobalLockGuard lock;
    // The lock covers just the change of the list and is released before the refresh and the
    // handler run.
    if (TCurveDataListGraph* list = listOfSide(*Axes_, Curve)) list->DeleteCurve(Curve);
  }
  if (!Quiet) Refresh(0);
  SetModified();
  if (!Quiet && OnCurvesDeleted) OnCurvesDeleted(this);
}

std::unique_ptr<TCurveDataGraph> TQGraph_Curves::ExtractCurve(TCurveDataGraph* Curve) {
  std::unique_ptr<TCurveDataGraph> out;
  {
    TGlobalLockGuard lock;
    TCurveDataListGraph* list = listOfSide(*Axes_, Curve);
    // A curve of neither list gives an empty pointer, without a refresh or a modified mark.
    if (list == nullptr) return out;
    out = list->Remove(Curve);
  }
  // The curve lives on with the caller, so the legend list cannot rely on its destruction to drop
  // it and is told here.
  if (Legend_) Legend_->DetachCurve(out.get());
  Refresh(0);
  SetModified();
  return out;
}

void TQGraph_Curves::DeleteMarkedCurves() {
  {
    TGlobalLockGuard lock;
    GetCurvesZL().DeleteMarked();
    GetCurvesZR().DeleteMarked();
  }
  Refresh(0);
  SetModified();
  if (OnCurvesDeleted) OnCurvesDeleted(this);
}

std::vector<TCurveDataGraph*> TQGraph_Curves::SelectedCurves() const {
  if (Legend_ == nullptr) return {};
  return Legend_->SelectedCurves();
}

void TQGraph_Curves::DuplicateSelectedCurves() {
  if (GetLegendLineCount(false) <= 0) return;
  // Remembered because the refresh refills the legend lines; the focus is put back on this curve
  // afterwards.
  TCurveDataGraph* focused = GetFocusedCurve();
  bool any = false;
  for (TCurveDataGraph* source : SelectedCurves()) {
    TGlobalLockGuard lock;
    TCurveDataListGraph* list = listOfSide(*Axes_, source);
    if (list == nullptr) continue;
    std::unique_ptr<TCurveDataGraph> clone = source->Clone(true, static_cast<ICurveGraph*>(this));
    clone->MarkAsCopy();
    // Each clone is added before the next one is numbered, so the next search already counts it
    // and two copies do not get the same identifier number.
    clone->SetNumber(NextColorNumber());
    clone->SetIdentifierNumber(NextIdentifierNumber());
    // The copy of a curve with order 3 gets -3. NextLegendOrder copes with such values, as its
    // shift for a top curve brings the smallest order up to 2.
    clone->LegendOrder = -source->LegendOrder;
    clone->AxisSide = source->AxisSide;
    list->Add(std::move(clone));
    any = true;
  }
  // When no selected curve was in either list, nothing is redrawn and the graph stays unmodified.
  if (!any) return;
  Refresh(0);
  if (Legend_ && focused) Legend_->SetFocusedCurve(focused);
  SetModified();
}

void TQGraph_Curves::DeleteSelectedCurves() {
  if (GetLegendLineCount(false) <= 0) return;
  // A copy of the selection, so the loop below does not depend on legend lines that change as
  // curves go.
  const std::vector<TCurveDataGraph*> selected = SelectedCurves();
  // With one selected line or none, the command acts on the focused curve.
  if (selected.size() <= 1) {
    TCurveDataGraph* c = GetFocusedCurve();
    if (c == nullptr) return;
    if (!c->CanDelete()) {
      if (CurvesGraphPrompts().Inform) CurvesGraphPrompts().Inform("Processed and original curves cannot be deleted");
      return;
    }
    std::string line;
    c->GetLegendLine(false, false, false, line);
    // A missing confirmation hook counts as a refusal, so nothing is deleted without an answer.
    if (!CurvesGraphPrompts().ConfirmDelete || !CurvesGraphPrompts().ConfirmDelete("Curve: " + line)) return;
    DeleteCurve(c, false);
    SetModified();
    return;
  }
  // One question covers the whole selection. Curves that may not be deleted are then passed over
  // without a note, unlike in the single case.
  if (!CurvesGraphPrompts().ConfirmDelete || !CurvesGraphPrompts().ConfirmDelete("(Multiple curves...)")) return;
  for (TCurveDataGraph* c : selected)
    if (c->CanDelete()) DeleteCurve(c, true);
  // The quiet deletions above left the refresh and the callback to this point, so each happens
  // once for the selection.
  Refresh(0);
  SetModified();
  if (OnCurvesDeleted) OnCurvesDeleted(this);
}

// One deletable curve among the selected ones is enough; an empty selection gives false.
bool TQGraph_Curves::CanSwapSelectedCurves() const {
  for (const TCurveDataGraph* c : SelectedCurves())
    if (c->CanDelete()) return true;
  return false;
}

void TQGraph_Curves::SwapSelectedCurves() { MoveCurvesToOtherAxis(SelectedCurves(), false); }

void TQGraph_Curves::MoveCurvesToOtherAxis(const std::vector<TCurveDataGraph*>& Curves, bool KeepAxes) {
  if (Curves.empty()) return;
  {
    TGlobalLockGuard lock;
    TGraphLegendFormatRec format;
    // An empty right axis that is not set to show always takes over the left axis' legend format
    // and settings, so the moved curves meet a matching axis. KeepAxes suppresses this in both
    // directions.
    if (!KeepAxes && !Axes_->RightHasCurves(false) && !GetAxisShowAlways(ai_Right)) {
      GetLegendFormat(ai_Left, false, format);
      SetLegendFormat(ai_Right, format);
      Axes_->MirrorLeftToRight();
    }
    if (!KeepAxes && !Axes_->LeftHasCurves(false) && !GetAxisShowAlways(ai_Left)) {
      GetLegendFormat(ai_Right, false, format);
      SetLegendFormat(ai_Left, format);
      Axes_->MirrorRightToLeft();
    }
    // The moves come after both checks, because the first curve to arrive would make the target
    // axis count as occupied.
    for (TCurveDataGraph* c : Curves) Axes_->MoveCurveToOtherSide(c);
  }
  Refresh(0);
  SetModified();
}

void TQGraph_Curves::ToggleSelectedCurvesVisible() {
  // A visible, valid curve becomes hidden, and a hidden or invalid one is set to shown. Each curve
  // is decided by itself, so a mixed selection swaps its states.
  for (TCurveDataGraph* c : SelectedCurves()) c->SetHidden(!(c->IsHidden() || !c->IsValid()));
  Refresh(0);
  SetModified();
}

void TQGraph_Curves::SelectAllCurves() {
  // A positive line count also proves that Legend_ is set, as GetLegendLineCount answers 0 without
  // a list.
  if (GetLegendLineCount(false) > 0) Legend_->SelectAllLines();
}

void TQGraph_Curves::DeselectCurves() {
  if (Legend_ == nullptr) return;
  Legend_->UnselectAllLines();
  SelectionChanged();
  InvalidateLegend();
}

void TQGraph_Curves::SelectionChanged() {
  // Only the order in the existing drawing list changes, so a repaint is requested without mapping
  // the curves again.
  DrawList_->BringSelectedToFront();
  update();
}

int32_t TQGraph_Curves::GetLegendLineCount(bool VisibleOnly) const {
  return Legend_ ? Legend_->GetLineCount(VisibleOnly) : 0;
}

int32_t TQGraph_Curves::GetSelectedCount() const {
  // -1 means there is no legend list or it has no lines, as distinct from 0 for lines with none
  // selected.
  if (GetLegendLineCount(false) <= 0) return -1;
  return Legend_->SelectedCount();
}

TCurveDataGraph* TQGraph_Curves::GetFocusedCurve() const { return Legend_ ? Legend_->FocusedCurve() : nullptr; }

bool TQGraph_Curves::IsCurveSelected(const TCurveDataGraph* Curve) const {
  return Legend_ != nullptr && Legend_->IsCurveSelected(Curve);
}

void TQGraph_Curves::UpdateLegendListbox() {
  if (Legend_) Legend_->Refill();
}

void TQGraph_Curves::RedrawCurves() {
  // Goes straight to the drawing list. Unlike Refresh, this leaves the legend lines as they are
  // and only has them repainted.
  PrepareData();
  update();
  InvalidateLegend();
}

TCurveDataGraph* TQGraph_Curves::FindCurve(int64_t Stamp) const {
  if (TCurveDataGraph* c = GetCurvesZL().FindByStamp(Stamp)) return c;
  return GetCurvesZR().FindByStamp(Stamp);
}

TCurveDataGraph* TQGraph_Curves::FindCurveByName(const std::string& Name) const {
  if (TCurveDataGraph* c = GetCurvesZL().FindLinked(Name)) return c;
  return GetCurvesZR().FindLinked(Name);
}

bool TQGraph_Curves::FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) {
  // An empty name is answered with no match and is not looked up. ItemStamp keeps its old value
  // whenever nothing is found.
  TCurveDataGraph* c = LinkName.empty() ? nullptr : FindCurveByName(LinkName);
  if (c) ItemStamp = c->Id;
  return c != nullptr;
}

TCurveDataGraph* TQGraph_Curves::FindCurveByTag(int32_t TagIndex, int32_t Value) const {
  if (TCurveDataGraph* c = GetCurvesZL().FindByIntField(TagIndex, Value)) return c;
  return GetCurvesZR().FindByIntField(TagIndex, Value);
}

TCurveDataGraph* TQGraph_Curves::FindCurveByStamp(int32_t Occurrence, int32_t TagIndex, int64_t Reference,
                                                   int32_t Value) const {
  if (TCurveDataGraph* c = GetCurvesZL().FindResultCurve(Occurrence, TagIndex, Reference, Value)) return c;
  return GetCurvesZR().FindResultCurve(Occurrence, TagIndex, Reference, Value);
}

void TQGraph_Curves::ResetRangeHistories() {
  if (auto* x = dynamic_cast<TQAxisX*>(XAxis())) x->ClearRangeHistory();
  Axes_->ClearRangeHistories();
  Axes_->Right().ClearRangeHistories();
  SetModified();
}

// ====================================================================== value axes

void TQGraph_Curves::SetZBodeType(int32_t Side, int32_t BodeType) {
  ValueAxis(Side).SetBodeType(BodeType);
  SetModified();
}

void TQGraph_Curves::SetZAxisType(int32_t Side, int32_t Type) {
  ValueAxis(Side).SetAxisType(Type);
  SetModified();
}

void TQGraph_Curves::SetZIsoSettings(int32_t Side, const TAxisIsoRec& Iso) {
  ValueAxis(Side).SetIso(Iso);
  SetModified();
}

void TQGraph_Curves::SetZRangeSettings(int32_t Side, const TAxisStepRec& Step) {
  ValueAxis(Side).SetStep(Step);
  SetModified();
}

void TQGraph_Curves::SetZRange(int32_t Side, const TRange& Range) {
  ValueAxis(Side).SetRange(Range);
  SetModified();
}

void TQGraph_Curves::UndoZRange(int32_t Side) {
  ValueAxis(Side).UndoRange();
  if (Side == 1) RebuildBuffer();
  SetModified();
}

void TQGraph_Curves::autoRangeZ(int32_t Side, int32_t Mode, const TRange* ProcessRange) {
  TAxisRangeRec rec;
  fillValueRangeRec(Side, rec);
  // A process range replaces the x range in the record, so scaling looks at the curves inside that
  // window; null keeps the x range already filled in.
  if (ProcessRange != nullptr) rec.XRange = *ProcessRange;
  ValueAxis(Side).AutoScale(Mode, rec);
}

void TQGraph_Curves::ApplyZRangeMode(int32_t Side, int32_t Mode) {
  TRange process{};
  const bool has = GetProcessRange(process);
  autoRangeZ(Side, Mode, has ? &process : nullptr);
  SetModified();
}

void TQGraph_Curves::fillValueRangeRec(int32_t Side, TAxisRangeRec& Rec) const {
  // Throws if the record is asked for before the axes exist, where ValueAxis would use a null
  // pointer.
  if (!Axes_) throw EYDSystem(2346);
  const int32_t axis = Side == 1 ? ai_Right : ai_Left;
  TQAxisZ& z = ValueAxis(Side);
  // The base fills the record first, and the fields of the value axis are then set over it.
  FillAxisRangeRec(axis, Rec);
  Rec.ScaleType = z.GetAxisType();
  Rec.LigCenter = z.LigCenter;
  Rec.Step = z.GetStep();
  Rec.BodeType = z.GetBodeType();
  // Needs the body type stored just above, since the unit and its decimals depend on it.
  const TAxisUnitRec unit = GetAxisUnit(axis, Rec.BodeType);
  Rec.Decimals = unit.Decimals;
  Rec.UnitType = unit.UnitType;
  Rec.UnitUsesPrefixes = UnitTypeUsesPrefixes(unit.UnitType);
  Rec.Iso = z.GetIso();
  Rec.Range = z.GetRange();
  Rec.ShiftRange = z.ShiftRange;
  Rec.GridError = z.GridError;
  // Rounding comes last because it works on the finished record, with its scale, step, unit and
  // range in place.
  AutoRoundAxisRange(Rec);
}

void TQGraph_Curves::GetCurvesGraphInfo(TCurvesGraphInfoRec& Rec) {
  // Cleared first because the polar circle and the domain level are filled only under conditions
  // and would otherwise keep old contents.
  Rec = TCurvesGraphInfoRec{};
  Rec.LeftAxisType = GetZAxisType(0);
  Rec.RightAxisType = GetZAxisType(1);
  Rec.LeftRange = GetZRange(0);
  Rec.RightRange = GetZRange(1);
  Rec.LeftLigCenter = GetZLigCenter(0);
  Rec.RightLigCenter = GetZLigCenter(1);
  Rec.LeftBodeType = GetZBodeType(0);
  Rec.RightBodeType = GetZBodeType(1);
  Rec.LeftUnitType = GetAxisUnitType(ai_Left, Rec.LeftBodeType);
  Rec.RightUnitType = GetAxisUnitType(ai_Right, Rec.RightBodeType);
  Rec.LeftHasCurves = HasLeftData(false);
  Rec.RightHasCurves = HasRightData(false);
  if (IsPolar()) Rec.PolarCircle = GetPolarCircle();
  if (GetCurvesZL().GetCount() > 0) GetCurvesZL().GetDomainLevel(Rec.DomainLevel);
}

// ====================================================================== dialogs

void TQGraph_Curves::ShowRangeDialog(int32_t Page) {
  if (!CurvesGraphDialogs().Range) return;
  SetDialogOpen(true);
  // The destructor clears the dialog flag on every way out, also when the hook throws. It runs
  // after SetModified below.
  struct Close {
    TQGraph_Curves* g;
    ~Close() { g->SetDialogOpen(false); }
  } close{this};
  CurvesGraphDialogs().Range(*this, Page);
  SetModified();
}

void TQGraph_Curves::ShowLayoutDialog(int32_t Page) {
  if (!CurvesGraphDialogs().Layout) return;
  CurvesGraphDialogs().Layout(*this, Page);
  SetModified();
}

void TQGraph_Curves::ShowPropertiesDialog(int32_t X, int32_t Y) {
  if (CurvesGraphDialogs().Properties) CurvesGraphDialogs().Properties(*this, X, Y);
}

void TQGraph_Curves::ShowLegendsDialog(int32_t Page) {
  if (!CurvesGraphDialogs().Legends || !CurvesGraphDialogs().Legends(*this, Page)) return;
  if (Legend_) {
    // Lines are sorted and renumbered before the handler and the refresh, so both see the final
    // order.
    Legend_->SortAndRenumber();
    if (OnLegendsChanged) OnLegendsChanged(this);
  }
  Refresh(0);
  SetModified();
}

void TQGraph_Curves::ShowParamDialog() {
  if (CurvesGraphDialogs().Params) CurvesGraphDialogs().Params(*this);
}

void TQGraph_Curves::ShowScalingDialog() {
  if (!CurvesGraphDialogs().Scaling) return;
  SetDialogOpen(true);
  // As in ShowRangeDialog, the flag is cleared on leaving the function by any way.
  struct Close {
    TQGraph_Curves* g;
    ~Close() { g->SetDialogOpen(false); }
  } close{this};
  CurvesGraphDialogs().Scaling(*this);
  SetModified();
}

void TQGraph_Curves::ShowCurvePropertiesDialog() {
  if (GetLegendLineCount(false) <= 0 || !CurvesGraphDialogs().CurveProperties) return;
  CurvesGraphDialogs().CurveProperties(*this);
  SetModified();
}

void TQGraph_Curves::ShowCurveColorsDialog() {
  TCurveDataGraph* c = GetFocusedCurve();
  if (GetLegendLineCount(false) <= 0 || c == nullptr || !CurvesGraphDialogs().CurveColours) return;
  // The dialog edits these copies. They are written back only after it was confirmed, so
  // cancelling changes nothing.
  int32_t number = c->Pen.Number;
  bool symbols = Layout().Curves.ShowSymbols;
  if (!CurvesGraphDialogs().CurveColours(*this, number, symbols)) return;
  c->SetNumber(number);
  Layout().Curves.ShowSymbols = symbols;
  Refresh(0);
  SetModified();
}

// ====================================================================== layout and drawing

void TQGraph_Curves::DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) {
  (void)Bitmap;
  const TAreaPaint back = GetAreaPaint(0);
  const TAreaPaint plot = GetAreaPaint(1);
  // The graph's own bitmap was just filled whole with this colour.
  const bool filled = PaintsOnBitmap(Canvas) && !Canvas.ClipRect();
  // The fill can be skipped only when no clip rectangle is set and the graph paints on its own
  // bitmap. Paint type 0 is the plain colour; other types are not painted here.
  if (back.PaintType == 0 && !filled) {
    Canvas.Pen.Style = psClear;
    Canvas.Brush = TCanvasBrush{back.Colour, bsSolid};
    FillRectInclusive(Canvas, GetOutputRect());
  }
  if (plot.PaintType != 0) return;
  Canvas.Pen.Style = psClear;
  Canvas.Brush = TCanvasBrush{plot.Colour, bsSolid};
  if (IsPolar()) {
    const TPolarCircleRec c = GetPolarCircle();
    // The added 1 makes the box 2 * Radius + 1 wide, which puts the centre pixel in the middle:
    // centre 100 and radius 50 give 50 to 151.
    Canvas.Ellipse(TRect{c.CenterX - c.Radius, c.CenterY - c.Radius, c.CenterX + c.Radius + 1, c.CenterY + c.Radius + 1});
  } else {
    FillRectInclusive(Canvas, Areas().Plot);
  }
}

TRect TQGraph_Curves::OpaqueDataArea() const {
  // DrawData's plot fill (FillRectInclusive leaves out rectangles of no height or width).
  const TRect& p = Areas().Plot;
  // The inverted rectangle stands for no opaque area. A polar plot fills only a circle, which
  // leaves the corners of the rectangle uncovered.
  if (GetAreaPaint(1).PaintType != 0 || IsPolar() || p.Left >= p.Right || p.Top >= p.Bottom) return TRect{0, 0, -1, -1};
  return p;
}

void TQGraph_Curves::SetAngleSpanMode(int32_t Mode) {
  auto* x = dynamic_cast<TQAxisX*>(XAxis());
  // Modes outside asm_Full to asm_LowerHalf are ignored, as is the call on a graph that is not
  // polar.
  if (!IsPolar() || x == nullptr || Mode < asm_Full || Mode > asm_LowerHalf) return;
  x->AngleSpanMode = Mode;
  SetModified();
}

int32_t TQGraph_Curves::GetAngleSpanMode() const {
  const auto* x = dynamic_cast<const TQAxisX*>(XAxis());
  return x ? x->AngleSpanMode : asm_Full;
}

// ====================================================================== streams

void TQGraph_Curves::SaveToStream(TQStreamer& Streamer) {
  TGlobalLockGuard lock;
  TQGraph_Marker::SaveToStream(Streamer);
  Streamer.WriteBlockBegin(CurvesGraphBlockVersion);
  // LoadFromStream reads the same sequence: symbols flag, both axes, curves, outline. A change
  // here needs a matching one there and a new block version.
  Streamer.WriteInteger(Layout().Curves.ShowSymbols ? 1 : 0);
  Axes_->SaveToStream(Streamer);
  Axes_->SaveCurves(Streamer);
  Streamer.WriteEnum(Layout().Curves.Outline);
  Streamer.WriteBlockEnd();
}

void TQGraph_Curves::LoadFromStream(TQStreamer& Streamer, bool KeepStamp) {
  TGlobalLockGuard lock;
  // Must come first: the context below uses the graph kind and the old value settings that the
  // base part has just read.
  TQGraph_Marker::LoadFromStream(Streamer, KeepStamp);
  const int32_t version = Streamer.ReadBlockBegin(CurvesGraphBlockVersion);
  int32_t symbols = 0;
  Streamer.ReadInteger(symbols);
  TValueAxisReadContext context;
  context.Polar = IsPolar();
  context.LegacyPresent = Layout().LegacyValues.Present;
  context.OldZMode = Layout().LegacyValues.OldZMode;
  context.OldRangeValue = Layout().LegacyValues.OldRangeValue;
  // The axes are read into these records and the curves into new lists. If reading throws, this
  // graph still has its former axes and curves, though the base part has already changed.
  TValueAxisSideRec left, right;
  Axes_->ToStored(left);
  Axes_->Right().ToStored(right);
  ReadValueAxisPair(Streamer, context, left, right);
  auto leftList = std::make_unique<TCurveDataListGraph>(static_cast<ICurveGraph*>(this));
  auto rightList = std::make_unique<TCurveDataListGraph>(static_cast<ICurveGraph*>(this));
  ReadCurveListPair(Streamer, KeepStamp, *leftList, *rightList);
  int32_t outline = Layout().Curves.Outline;
  Streamer.ReadEnum(outline, 2);
  Streamer.ReadBlockEnd();
  // Everything was read: now it counts.
  if (Legend_) {
    // The legend list lets go of the old curves before the lists that hold them are replaced.
    for (TCurveDataGraph* c : allCurves()) Legend_->DetachCurve(c);
  }
  Axes_->FromStored(left);
  Axes_->Right().FromStored(right);
  Axes_->ReplaceCurves(std::move(leftList));
  Axes_->Right().ReplaceCurves(std::move(rightList));
  // From version 3 on, both values are read just to keep the place in the stream. Older blocks
  // apply them, the outline only when it lies in 0 to 3.
  if (version < 3) {
    Layout().Curves.ShowSymbols = symbols != 0;
    if (outline >= 0 && outline <= 3) Layout().Curves.Outline = outline;
  }
}

void TQGraph_Curves::SaveSettingsToStream(TQStreamer& Streamer) {
  TGlobalLockGuard lock;
  TQGraph_Marker::SaveSettingsToStream(Streamer);
  Streamer.WriteBlockBegin(CurvesSettingsBlockVersion);
  Axes_->SaveToStream(Streamer);
  Streamer.WriteBlockEnd();
}

void TQGraph_Curves::LoadSettingsFromStream(TQStreamer& Streamer) {
  TGlobalLockGuard lock;
  TQGraph_Marker::LoadSettingsFromStream(Streamer);
  Streamer.ReadBlockBegin(CurvesSettingsBlockVersion);
  TValueAxisReadContext context;
  context.Polar = IsPolar();
  Axes_->Load(Streamer, context);
  Streamer.ReadBlockEnd();
}

void TQGraph_Curves::AssignGraph(TQGraph_Base& Source) {
  TGlobalLockGuard lock;
  TQGraph_Marker::AssignGraph(Source);
  auto* other = dynamic_cast<TQGraph_Curves*>(&Source);
  // A source of another graph class passes on only what the base copies.
  if (other == nullptr) return;
  // The axis settings travel through a stream in memory, so this copy uses the same save and load
  // code as the settings do. Curves are not part of it.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  other->Axes_->SaveToStream(s);
  s.WriteBlockEnd();
  s.Rewind();
  s.ReadBlockBegin(1);
  TValueAxisReadContext context;
  context.Polar = IsPolar();
  Axes_->Load(s, context);
  s.ReadBlockEnd();
  ShowIdentifiers = other->ShowIdentifiers;
  PlainLegends = other->PlainLegends;
}

void TQGraph_Curves::CopyCurveListsTo(TCurveDataListGraph* Left, TCurveDataListGraph* Right) {
  TGlobalLockGuard lock;
  const auto copy = [](const TCurveDataListGraph& From, TCurveDataListGraph* To) {
    // Either target may be null when the caller wants one side only.
    if (To == nullptr) return;
    TQStreamer s = TQStreamer::CreateInMemory();
    From.SaveToStream(s);
    s.Rewind();
    To->LoadFromStream(s, false);
    To->ApplySharedSettings();
  };
  copy(GetCurvesZL(), Left);
  copy(GetCurvesZR(), Right);
}

// ====================================================================== base operations

void TQGraph_Curves::AssignPictureCopy(TQGraph_Base& Source) {
  AssignFromRecord(Source);
  SetProcessWindowActive(true);
}

void TQGraph_Curves::ResetView() {
  TQGraph_Marker::ResetView();
  Axes_->ResetAxis();
  UpdateLegendListbox();
  InvalidateLegend();
}

void TQGraph_Curves::ResetAxes() {
  if (XAxis()) XAxis()->Reset();
  Axes_->ResetAxis();
  SetModified();
}

void TQGraph_Curves::UpdateAxes() {
  TQGraph_Marker::UpdateAxes();
  if (Axes_) Axes_->UpdateAxis(GetGraphKind());
}

void TQGraph_Curves::Clear() {
  TDisabledScope disabled(*this);
  TQGraph_Marker::Clear();
  // The drawing list and the legend are emptied before the curves are freed, so neither is left
  // holding a freed curve.
  DrawList_->Clear();
  if (Legend_)
    for (TCurveDataGraph* c : allCurves()) Legend_->DetachCurve(c);
  Axes_->ClearCurves();
}

// Also empties both curve lists, not just the drawing list. It differs from Clear only in the base
// method it calls.
void TQGraph_Curves::ClearDrawLists() {
  TDisabledScope disabled(*this);
  TQGraph_Marker::ClearDrawLists();
  DrawList_->Clear();
  if (Legend_)
    for (TCurveDataGraph* c : allCurves()) Legend_->DetachCurve(c);
  Axes_->ClearCurves();
}

void TQGraph_Curves::EndProcessing() {
  GetCurvesZL().EndProcessAll();
  GetCurvesZR().EndProcessAll();
}

void TQGraph_Curves::DataChanged() {
  GetCurvesZL().ResetLinkStatus();
  GetCurvesZR().ResetLinkStatus();
  UpdateLegendListbox();
  SetModified();
}

void TQGraph_Curves::SetShiftRange(int32_t Axis, bool Flag) {
  if (Axis == ai_Left || Axis == ai_Right) {
    // The two value axes are kept here and the others by the base. A request before the axes exist
    // throws instead of using a null pointer.
    if (!Axes_) throw EYDSystem(2270);
    ValueAxis(Axis == ai_Right ? 1 : 0).ShiftRange = Flag;
    SetModified();
    return;
  }
  TQGraph_Marker::SetShiftRange(Axis, Flag);
}

bool TQGraph_Curves::GetShiftRange(int32_t Axis) const {
  if (Axis == ai_Left || Axis == ai_Right) {
    if (!Axes_) throw EYDSystem(2270);
    return ValueAxis(Axis == ai_Right ? 1 : 0).ShiftRange;
  }
  return TQGraph_Marker::GetShiftRange(Axis);
}

bool TQGraph_Curves::SetAutoAxisLegendText(int32_t Axis, const std::string& Text) {
  const bool set = TQGraph_Marker::SetAutoAxisLegendText(Axis, Text);
  // The curve list takes the text as its title only if the base accepted it.
  if (set && (Axis == ai_Left || Axis == ai_Right)) (Axis == ai_Left ? GetCurvesZL() : GetCurvesZR()).SetTitle(Text);
  return set;
}

void TQGraph_Curves::SetAxisLegendText(int32_t Axis, const std::string& Text) {
  TQGraph_Marker::SetAxisLegendText(Axis, Text);
  if (Axis == ai_Left || Axis == ai_Right) (Axis == ai_Left ? GetCurvesZL() : GetCurvesZR()).SetTitleDefault(Text);
}

void TQGraph_Curves::GetCurveList(std::vector<TCurveDataBase*>& List) {
  for (TCurveDataGraph* c : allCurves()) List.push_back(c);
}

bool TQGraph_Curves::HasCurveSelection(bool OrSingle) {
  // With OrSingle a lone legend line counts as selected. The -1 of GetSelectedCount fails the
  // first test, so a missing legend gives false.
  return GetSelectedCount() > 0 || (OrSingle && GetLegendLineCount(false) == 1);
}

void TQGraph_Curves::InvalidateLegend() {
  if (Legend_) Legend_->Invalidate();
}

bool TQGraph_Curves::HasLegendListbox(bool NonEmpty) const {
  if (Legend_ == nullptr) return false;
  return !NonEmpty || Legend_->GetLineCount(false) > 0;
}

bool TQGraph_Curves::GetMarkerValue(int32_t DisplayType, bool Flag, double& Position, double& Value) {
  // Set first, so that every failing return leaves the invalid value in both outputs.
  Position = Value = InvalidNumberValue;
  TMarkerPosRec pos;
  const TCurveDataGraph* c = GetFocusedCurve();
  // A marker outside the curve's x range gives no value, so nothing is extrapolated.
  if (!c || !GetSelectedMarkerPos(pos) || c->Count < 1 || pos.First < c->GetXMin() || pos.First > c->GetXMax())
    return false;
  TComplex v;
  {
    TGlobalLockGuard lock;
    c->GetDisplayValueAtX(DisplayType, Flag, pos.First, false, v);
  }
  Position = pos.First;
  Value = v.Re;
  return true;
}

void TQGraph_Curves::Refresh(int32_t Flags) {
  // Bit 1 rescales x, 4 the left axis and 8 the right one, so 5 means x and left and 0 redraws
  // with the ranges as they are. X goes first because the value axes scale over an x range.
  if ((Flags & 1) != 0) ApplyAutoXRange(0);
  for (int32_t side = 0; side < 2; ++side) {
    if ((Flags & (side == 0 ? 4 : 8)) == 0) continue;
    TAxisRangeRec rec;
    // Filled here for the scale and body type, which choose the default mode.
    fillValueRangeRec(side, rec);
    TRange process{};
    const bool has = GetProcessRange(process);
    autoRangeZ(side, DefaultFullRangeMode(rec.ScaleType, rec.BodeType), has ? &process : nullptr);
  }
  RebuildBuffer();
  UpdateLegendListbox();
  TQGraph_Marker::Refresh(Flags);
}

void TQGraph_Curves::CheckXRange(int32_t Flags) {
  TQGraph_Marker::CheckXRange(Flags);
  TRange process{};
  const bool has = GetProcessRange(process);
  for (int32_t side = 0; side < 2; ++side) {
    TAxisRangeRec rec;
    fillValueRangeRec(side, rec);
    // An axis is left alone only if its range is valid and its flag is not set. An invalid range
    // is rescaled even with Flags 0.
    if (IsAxisRangeValid(rec) && (Flags & (side == 0 ? 4 : 8)) == 0) continue;
    autoRangeZ(side, DefaultFullRangeMode(rec.ScaleType, rec.BodeType), has ? &process : nullptr);
  }
}

void TQGraph_Curves::ApplyAutoXRange(int32_t Mode) {
  // Also called while painting: a graph whose range stays is not marked modified.
  const TRange before = GetXRange();
  const int32_t type = GetXScaleType();
  Axes_->AutoRangeX(Mode);
  if (!(GetXRange() == before) || GetXScaleType() != type) SetModified();
}

void TQGraph_Curves::CurveDestroyed(TCurveDataBase* Curve) {
  if (Legend_) Legend_->DetachCurve(static_cast<TCurveDataGraph*>(Curve));
}

// A curve of another class, or one whose side is neither 0 nor 1, gets 0.
int32_t TQGraph_Curves::GetCurveBodeType(TCurveDataBase* Curve) {
  const auto* c = dynamic_cast<TCurveDataGraph*>(Curve);
  if (c == nullptr) return 0;
  if (c->AxisSide == 0) return GetZBodeType(0);
  if (c->AxisSide == 1) return GetZBodeType(1);
  return 0;
}


// The marker layer's answers do not change the graph; they are non-const only for the base's sake.
bool TQGraph_Curves::IsProcessWindowBusy() const {
  return const_cast<TQGraph_Curves*>(this)->TQGraph_Marker::IsProcessWindowBusy();
}

const IGraphProcessWindow* TQGraph_Curves::ProcessWindow() const { return &ProcWin(); }

// Both checks matter in the destructor, where the legend pointer and the drawing list are gone
// before the curves are freed.
void TQGraph_Curves::ForgetCurve(TCurveDataGraph* Curve) {
  if (Legend_) Legend_->DetachCurve(Curve);
  if (DrawList_) DrawList_->RemoveCurve(Curve);
}

}  // namespace kelo
