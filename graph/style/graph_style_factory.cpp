/*
 * Turns a kind number into a style object of the matching class, either bare for reading from a
 * stream or filled from a template or by a reset.
 */
#include "graph/style/graph_style_factory.h"

#include "foundation/core/errors.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"

namespace kelo {

std::unique_ptr<TGraphStyle_Base> NewStyleOfKind(int32_t Kind, const std::string& Name) {
  switch (Kind) {
    case gst_Layout:
      return std::make_unique<TGraphStyle_Layout>(Name);
    case gst_Picture:
      return std::make_unique<TGraphStyle_Picture>(Name);
    case gst_Annot:
      return std::make_unique<TGraphStyle_Annot>(Name);
    case gst_Editor:
      return std::make_unique<TGraphStyle_Editor>(Name);
    // gst_Settings also ends here, since it is a group name without a style class.
    default:
      throw EYDSystem(84);
  }
}

std::unique_ptr<TGraphStyle_Base> CreateGraphStyle(int32_t Kind, const std::string& Name,
                                                   const TGraphStyle_Base* Template) {
  std::unique_ptr<TGraphStyle_Base> Style = NewStyleOfKind(Kind, Name);
  if (Template != nullptr) {
    CopyFrom(*Style, *Template, true);
    // The content copy leaves the new name and stamp alone. Just the ancestor's name is set,
    // without a snapshot, so the first InheritFrom copies the whole content instead of merging.
    Style->AncestorName = Template->Name;
  } else {
    Style->Reset();
  }
  return Style;
}

}  // namespace kelo
