#pragma once
// Start-up of the style editors.
#include <cstdint>
#include <memory>

class QWidget;

namespace kelo {

class TForm_Style_Base;
class TForm_TestGraph;
class TGraphStyle_Base;

// The editor of a style's kind: the layout style editor, or the picture,
// annotation or editor style page (null for another kind). TestGraph is the
// window the layout and annotation editors preview in (not owned).
std::unique_ptr<TForm_Style_Base> CreateStyleEditor(int32_t Kind, QWidget* Owner, TForm_TestGraph* TestGraph);

// The style dialogs of lower layers show their styles in the test graph, the
// style commands of the program open the style manager dialog, and documents
// assign editor styles through "Assigning Editor Styles".
void InstallStyleEditors();

}  // namespace kelo
