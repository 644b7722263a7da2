#include "style_editors/install/style_editors.h"

#include <QInputDialog>
#include <QStringList>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/procs.h"
#include "graph/style/style_manager.h"
#include "style_editors/layout/layout_host.h"
#include "style_editors/pages/style_annot.h"
#include "style_editors/pages/style_editor.h"
#include "style_editors/pages/style_picture.h"
#include "style_editors/testgraph/test_graph.h"

namespace kelo {

std::unique_ptr<TForm_Style_Base> CreateStyleEditor(int32_t Kind, QWidget* Owner, TForm_TestGraph* TestGraph) {
  switch (Kind) {
    case gst_Layout: return std::make_unique<TForm_Style_LayoutHost>(Owner, TestGraph);
    case gst_Picture: return std::make_unique<TForm_Style_Picture>(Owner);
    case gst_Annot: return std::make_unique<TForm_Style_Annot>(TestGraph, Owner);
    case gst_Editor: return std::make_unique<TForm_Style_Editor>(Owner);
    default: return nullptr;
  }
}

bool EditProgramStyle(int32_t Kind, const std::string& Name, QWidget* Owner) {
  const TStyleManager* global = GlobalStyleManager();
  if (global == nullptr) return false;
  TStyleManager working(GlobalStyleSlotCount);
  working.AssignFrom(*global);
  TGraphStyle_Base* style = working.FindStyle(Kind, Name);
  if (style == nullptr) style = working.FirstOfKind(Kind);
  if (style == nullptr) return false;
  TForm_TestGraph testGraph(Owner);
  std::unique_ptr<TForm_Style_Base> editor = CreateStyleEditor(Kind, Owner, &testGraph);
  if (!editor) return false;
  editor->LoadStyle(*style, working.FindAncestorOf(*style), false);
  const int result = RunModal(*editor);
  testGraph.hide();
  if (result != QDialog::Accepted) return false;
  editor->StoreStyle(*style);
  if (editor->Stored()) {
    working.Modified = true;
    ApplyStyleManagerChanges(working);
  }
  return true;
}

void InstallStyleEditors() {
  InstallStyleTestGraph();
  // The style manager dialog replaces this when it installs itself.
  TEditorStyleHooks& hooks = EditorStyleHooks();
  if (!hooks.ShowStyleManager)
    hooks.ShowStyleManager = [](bool SelectByName, int32_t Kind, const std::string& Name) {
      if (!SelectByName) {
        // Without a style to show, the user picks the kind whose first style to edit.
        const QStringList kinds = {"Graph layout", "Picture", "Annotation", "Editor"};
        bool ok = false;
        const QString kind = QInputDialog::getItem(MainForm(), "Style manager", "Edit the first style of the kind:",
                                                   kinds, 0, false, &ok);
        if (!ok) return false;
        return EditProgramStyle(int32_t(kinds.indexOf(kind)), std::string(), MainForm());
      }
      return EditProgramStyle(Kind, Name, MainForm());
    };
}

}  // namespace kelo
