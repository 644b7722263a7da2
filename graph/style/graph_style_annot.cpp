/*
 * Adds a set of annotation parameters to the common style: saving, loading and merging first run
 * the base's part and then that of the parameters, which have a stream block of their own.
 */
#include "graph/style/graph_style_annot.h"

#include "foundation/stream/streamer.h"

namespace kelo {

// Uses the member Name, which the base has already set; AName has been moved from by then.
TGraphStyle_Annot::TGraphStyle_Annot(std::string AName)
    : TGraphStyle_Base(gst_Annot, std::move(AName)), FParams(Name) {}

void TGraphStyle_Annot::MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) {
  TGraphStyle_Base::MergeFromAncestor(New, Old, Partial);
  const auto* N = dynamic_cast<const TGraphStyle_Annot*>(&New);
  const auto* O = dynamic_cast<const TGraphStyle_Annot*>(&Old);
  if (N != nullptr && O != nullptr) FParams.MergeChanges(N->FParams, O->FParams, Partial);
}

void TGraphStyle_Annot::SaveToStream(TQStreamer& S) const {
  TGraphStyle_Base::SaveToStream(S);
  S.WriteBlockBegin(1);
  FParams.SaveToStream(S);
  S.WriteBlockEnd();
}

// The base reads the identity straight into the style, so it is saved and put back on an error,
// while the parameters are read into P and taken over at the end.
void TGraphStyle_Annot::LoadFromStream(TQStreamer& S) {
  const TIdentity Kept = GetIdentity();
  TAnnotParamClass P;
  P.Assign(FParams);
  try {
    TGraphStyle_Base::LoadFromStream(S);
    S.ReadBlockBegin(1);
    P.LoadFromStream(S);
    S.ReadBlockEnd();
  } catch (...) {
    SetIdentity(Kept);
    throw;
  }
  FParams.Assign(P);
}

}  // namespace kelo
