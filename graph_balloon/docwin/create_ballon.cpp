/*
 * Accepting the dialog reads its entries into a parameter object, prepares the Original page's
 * projection contour for them and starts the creation, which is given a target adapter over the
 * page. The adapter stores the creation record in the projection contour and the curves in the
 * page's balloon list, then announces the change. Neither opening the dialog nor starting a
 * creation does anything without an Original page.
 */
#include "graph_balloon/docwin/create_ballon.h"

#include <QPointer>
#include <cstring>

#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/create_contour_thread.h"
#include "proc_core/dialogs/create_contour_dialog.h"
#include "foundation/core/errors.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/docwin/wekballon.h"
#include "graph_balloon/window/balloon_graph_form.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/create_contour.h"

namespace kelo {

namespace {

// Qt clears the QPointer when the form is destroyed, so a page closed during a creation is seen
// here as null instead of a dangling pointer.
class TFormTarget : public IBallonCreateTarget {
 public:
  explicit TFormTarget(TForm_BallonGraph& Form) : FForm(&Form) {}

  const TCurveUserParamRec& CreationRecord() const override { return form().Graph_Contour->CreationRecord(); }
  void SetCreationRecord(const TCurveUserParamRec& Rec) override {
    const int32_t size = static_cast<int32_t>(Rec.Data.size());
    // The contour returns the buffer it has made for the record's bytes; without one, nothing is
    // copied.
    if (uint8_t* p = form().Graph_Contour->SetCreationRecord(Rec.Name, size))
      std::memcpy(p, Rec.Data.data(), Rec.Data.size());
  }
  TCurveDataListBase& BallonData() override { return form().BallonList(); }
  TCurveDataListBase& NewCurves(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    form().CreateCurves(Points, Curves, Complex, Kind);
    return form().BallonList();
  }
  void BallonCreated() override {
    // Unlike the accessors, which throw through form(), a notification for a page that is gone is
    // simply dropped.
    if (!FForm) return;
    FForm->DataChanged();
    FForm->NotifyGraphsChanged();
  }

 private:
  TForm_BallonGraph& form() const {
    if (!FForm) throw Exception("The balloon page is gone");
    return *FForm;
  }
  QPointer<TForm_BallonGraph> FForm;
};

}  // namespace

std::unique_ptr<IBallonCreateTarget> MakeBallonCreateTarget(TForm_BallonGraph& Form) {
  return std::make_unique<TFormTarget>(Form);
}

void StartBallonCreation(TForm_WekBallon& W, const TWekCreateBallonObject& D) {
  TForm_BallonGraph* f = W.OriginalForm();
  // Checked before the projection is touched, so a refused start leaves the axes and range flags
  // as they were.
  if (!f || W.IsThreadRunning()) return;
  // The projection's y axis is the polar angle on a linear scale.
  PrepareContourForFormula(*f->Graph_Contour, f->RangeChangeFlags, D, TRange{-180.0, 180.0}, -1, true);
  StartCreateBallon(W, W, MakeBallonCreateTarget(*f), D, W.ExtraDialog());
}

bool ShowCreateBallonDialog(TForm_WekBallon& W) {
  TForm_BallonGraph* f = W.OriginalForm();
  if (!f) return false;
  return OpenCreateContourDialog(W, true, &f->Graph_Contour->CreationRecord(), [&W](TForm_CreateContour& Dialog) {
    TWekCreateBallonObject d;
    Dialog.GetParams(d);
    StartBallonCreation(W, d);
  });
}

}  // namespace kelo
