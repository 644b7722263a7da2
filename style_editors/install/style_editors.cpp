/*
 * Creates the editor dialog that fits a style's kind, and enters the style dialogs in hooks so
 * that other code can open them without naming them.
 */
#include "style_editors/install/style_editors.h"

#include "foundation/ui/editorstyle.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "style_editors/layout/layout_host.h"
#include "style_editors/manager/style_manager_dialog.h"
#include "style_editors/pages/style_annot.h"
#include "style_editors/pages/style_editor.h"
#include "style_editors/pages/style_picture.h"
#include "style_editors/testgraph/test_graph.h"

namespace kelo {

std::unique_ptr<TForm_Style_Base> CreateStyleEditor(int32_t Kind, QWidget* Owner, TForm_TestGraph* TestGraph) {
  switch (Kind) {
    case gst_Layout: return std::make_unique<TForm_Style_LayoutHost>(Owner, TestGraph);
    case gst_Picture: return std::make_unique<TForm_Style_Picture>(Owner);
    // The annotation page takes the test graph first and the owner second, the reverse of the
    // layout editor.
    case gst_Annot: return std::make_unique<TForm_Style_Annot>(TestGraph, Owner);
    case gst_Editor: return std::make_unique<TForm_Style_Editor>(Owner);
    default: return nullptr;
  }
}

void InstallStyleEditors() {
  InstallStyleTestGraph();
  // Callers reach both dialogs through these hooks, so the installation has to run before they are
  // first used.
  EditorStyleHooks().ShowStyleManager = ShowStyleManagerDialog;
  EditorStyleHooks().ShowAssignEditorStyles = ShowAssignEditorStyleDialog;
}

}  // namespace kelo
