#pragma once
// The document editor style (style kind 3): the paragraph defaults that
// editors apply, the layout style used for graphs in documents and the unit
// of the graph set-up. Editors hold this very object (as their editor-style
// value), so that the style manager can merge its changes into them.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ui/editorrecords.h"
#include "foundation/ui/editorstyle.h"
#include "graph/style/graph_style_base.h"

namespace kelo {

class TGraphStyle_Editor : public TGraphStyle_Base, public TEditorStyleValue {
 public:
  explicit TGraphStyle_Editor(std::string Name = "");

  TEditorGraphSetupRec GraphSetup;  // unit and the layout style of graphs in documents
  TEditorPrintSetupRec PrintSetup;  // page set-up

  // The editor-value name is the style's name: one name, not two.
  std::string StyleName() const override { return Name; }
  void SetStyleName(std::string AName) override { Name = std::move(AName); }

  void Reset() override;
  void MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) override;
  // A layout style renamed from GraphSetup.LayoutStyleName (any letter case) takes the
  // documents' graphs along.
  void FollowRename(const TGraphStyle_Base& Style) override;
  std::unique_ptr<TGraphStyle_Base> CreateEmpty() const override { return std::make_unique<TGraphStyle_Editor>(); }

  void SaveToStream(TQStreamer& Streamer) const override;
  // On an error the style is left as it was and the error passes on.
  void LoadFromStream(TQStreamer& Streamer) override;
};

// Letter case ignored, as style names are compared everywhere.
bool SameStyleName(const std::string& A, const std::string& B);

}  // namespace kelo
