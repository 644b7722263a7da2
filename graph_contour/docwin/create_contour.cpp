/*
 * Connects the "Create Contour" dialog, the axis settings of the source contour and the thread
 * that fills it. The dialog's entries go to StartContourCreation, which first prepares the
 * contour's ranges, scales and units and then hands the thread a target wrapped around the page's
 * form. The target looks the contour up again on each call through a guarded pointer, so it can
 * outlive the form.
 */
#include "graph_contour/docwin/create_contour.h"

#include <QPointer>
#include <cstring>

#include "proc_core/core/create_contour_thread.h"
#include "proc_core/dialogs/create_contour_dialog.h"
#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_contour/window/contour_form.h"

namespace kelo {

namespace {

class TFormTarget : public IContourCreateTarget {
 public:
  explicit TFormTarget(TForm_ContourGraph& Form) : FForm(&Form) {}

  const TCurveUserParamRec& CreationRecord() const override { return graph().CreationRecord(); }
  void SetCreationRecord(const TCurveUserParamRec& Rec) override {
    const int32_t size = static_cast<int32_t>(Rec.Data.size());
    // SetCreationRecord returns the storage for Size bytes, which the record's data then fill; a
    // null pointer skips the copy.
    if (uint8_t* p = graph().SetCreationRecord(Rec.Name, size)) std::memcpy(p, Rec.Data.data(), Rec.Data.size());
  }
  TCurveDataListGraph& ContourData() override { return graph().GetData(); }
  TCurveDataListGraph& NewGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    graph().Clear();
    return graph().CreateDataGrid(Points, Curves, Complex, Kind);
  }
  void ContourCreated() override {
    // Unlike the other calls, which throw through graph(), the last step ends quietly when the
    // form is gone.
    if (!FForm) return;
    graph().DoDataChanged();
    FForm->RefreshContour();
  }

 private:
  TQGraph_Contour& graph() const {
    if (!FForm || !FForm->Contour) throw Exception("The contour is gone");
    return *FForm->Contour;
  }
  QPointer<TForm_ContourGraph> FForm;
};

}  // namespace

std::unique_ptr<IContourCreateTarget> MakeContourCreateTarget(TForm_ContourGraph& Form) {
  return std::make_unique<TFormTarget>(Form);
}

void PrepareContourForFormula(TQGraph_Contour& C, uint8_t& RangeFlags, const TWekCreateCurveObject& D,
                              const TRange& YRange, int32_t YAxisType, bool AngularY) {
  const TLayoutStyleSettings& style = C.Layout();
  // A contour that already came from a formula keeps its scales, ranges and units when a new
  // formula fills it.
  if (!IsCreatedByFormulaRecord(C.CreationRecord())) {
    if (style.DefRanges.EnforceRanges) {
      // Only the bits of x (1), y (2) and the value axis (16) are decided anew; the other flags
      // pass through.
      uint8_t flags = RangeFlags & ~uint8_t{1 | 2 | 16};
      const TStyleDefRangesRec& d = style.DefRanges;
      flags |= EnforcedRangeAutoBit(d.ContourX, d.ContourX.AxisType, 1);
      flags |= EnforcedRangeAutoBit(d.ContourY, d.ContourY.AxisType, 2);
      flags |= EnforcedRangeAutoBit(d.ContourZ, d.ContourZ.AxisType, 16);
      RangeFlags = flags;
    } else {
      // 19 is 1 + 2 + 16: x, y and value range are all taken from the new data.
      RangeFlags = 19;
      // A negative range under a logarithmic type shows on the negative scale.
      int32_t xType = D.XAxisType;
      AdaptLogScaleToRange(D.XRange, xType);
      C.SetXScaleType(xType);
      if (YAxisType >= 0) {
        int32_t yType = YAxisType;
        AdaptLogScaleToRange(YRange, yType);
        C.SetYAxisType(yType);
      }
      C.SetZBodeType(DataKindDefaultBodeType(D.DataKind, !D.ForceReal));
    }
    if (!style.Legends.EnforceLegends) {
      C.SetAxisUnitType(ai_X, DomainToUnitType(D.DataKind.Domain));
      C.SetAxisUnitType(ai_Value, DataKindYUnitType(D.DataKind));
    }
  }
  // Stands outside the test above, so an angular y axis gets degrees on a repeated creation too.
  if (AngularY) C.SetAxisUnitType(ai_Y, ut_Degree);
}

void StartContourCreation(TForm_WekContour& W, const TWekCreateContourObject& D) {
  TForm_ContourGraph* f = W.SourceForm();
  if (!f || !f->Contour || W.IsThreadRunning()) return;
  // Must come before the start: it tests the creation record of the present contour, which the
  // creation replaces.
  PrepareContourForFormula(*f->Contour, f->AutoRangeFlags, D, D.YRange, D.YAxisType, D.AngularY);
  StartCreateContour(W, W, MakeContourCreateTarget(*f), D, W.ExtraDialog());
}

bool ShowCreateContourDialog(TForm_WekContour& W) {
  TForm_ContourGraph* f = W.SourceForm();
  if (!f || !f->Contour) return false;
  return OpenCreateContourDialog(W, false, &f->Contour->CreationRecord(), [&W](TForm_CreateContour& Dialog) {
    TWekCreateContourObject d;
    Dialog.GetParams(d);
    StartContourCreation(W, d);
  });
}

}  // namespace kelo
