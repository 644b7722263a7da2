#include "graph_contour/docwin/create_contour.h"

#include <QPointer>
#include <cstring>

#include "curves_window/core/create_contour_thread.h"
#include "curves_window/dialogs/create_contour_dialog.h"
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
    if (uint8_t* p = graph().SetCreationRecord(Rec.Name, size)) std::memcpy(p, Rec.Data.data(), Rec.Data.size());
  }
  TCurveDataListGraph& ContourData() override { return graph().GetData(); }
  TCurveDataListGraph& NewGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    graph().Clear();
    return graph().CreateDataGrid(Points, Curves, Complex, Kind);
  }
  void ContourCreated() override {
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

void StartContourCreation(TForm_WekContour& W, const TWekCreateContourObject& D) {
  TForm_ContourGraph* f = W.SourceForm();
  if (!f || !f->Contour || W.IsThreadRunning()) return;
  TQGraph_Contour& c = *f->Contour;
  const bool wasCreated = IsCreatedByFormulaRecord(c.CreationRecord());
  const TLayoutStyleSettings& style = c.Layout();
  if (!wasCreated) {
    if (style.DefRanges.EnforceRanges) {
      uint8_t flags = f->AutoRangeFlags & ~uint8_t{1 | 2 | 16};
      const TStyleDefRangesRec& d = style.DefRanges;
      flags |= EnforcedRangeAutoBit(d.ContourX, d.ContourX.AxisType, 1);
      flags |= EnforcedRangeAutoBit(d.ContourY, d.ContourY.AxisType, 2);
      flags |= EnforcedRangeAutoBit(d.ContourZ, d.ContourZ.AxisType, 16);
      f->AutoRangeFlags = flags;
    } else {
      f->AutoRangeFlags = 19;
      // A negative range under a logarithmic type shows on the negative scale.
      int32_t xType = D.XAxisType, yType = D.YAxisType;
      AdaptLogScaleToRange(D.XRange, xType);
      AdaptLogScaleToRange(D.YRange, yType);
      c.SetXScaleType(xType);
      c.SetYAxisType(yType);
      c.SetZBodeType(DataKindDefaultBodeType(D.DataKind, !D.ForceReal));
    }
    if (!style.Legends.EnforceLegends) {
      c.SetAxisUnitType(ai_X, DomainToUnitType(D.DataKind.Domain));
      c.SetAxisUnitType(ai_Value, DataKindYUnitType(D.DataKind));
    }
  }
  if (D.AngularY) c.SetAxisUnitType(ai_Y, ut_Degree);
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
