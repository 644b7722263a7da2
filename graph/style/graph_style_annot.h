#pragma once
// The annotation style (style kind 2): a complete set of annotation parameters.
#include <memory>
#include <string>

#include "graph/annot/annot_param.h"
#include "graph/style/graph_style_base.h"

namespace kelo {

class TGraphStyle_Annot : public TGraphStyle_Base {
 public:
  // The parameters are made with the style's name.
  explicit TGraphStyle_Annot(std::string Name = "");

  TAnnotParamClass& Params() { return FParams; }
  const TAnnotParamClass& Params() const { return FParams; }

  void Reset() override { FParams.Reset(Name); }
  void MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) override;
  std::unique_ptr<TGraphStyle_Base> CreateEmpty() const override { return std::make_unique<TGraphStyle_Annot>(); }

  void SaveToStream(TQStreamer& Streamer) const override;
  // On an error the style is left as it was and the error passes on.
  void LoadFromStream(TQStreamer& Streamer) override;

 private:
  TAnnotParamClass FParams;
};

}  // namespace kelo
