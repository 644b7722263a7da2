#pragma once
// Start-up of the style editors.
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace kelo {

class TForm_Style_Base;
class TForm_TestGraph;
class TGraphStyle_Base;

// The editor of a style's kind: the layout style editor, or the picture,
// annotation or editor style page (null for another kind). TestGraph is the
// window the layout and annotation editors preview in (not owned).
std::unique_ptr<TForm_Style_Base> CreateStyleEditor(int32_t Kind, QWidget* Owner, TForm_TestGraph* TestGraph);

// Edits one style of the program's style set in its editor and, after OK,
// applies the changed set to the open graphs, documents and picture export.
// Kind and Name choose the style (Name empty or unknown: the first style of
// the kind). False when there is no style or the user cancelled.
bool EditProgramStyle(int32_t Kind, const std::string& Name, QWidget* Owner = nullptr);

// The style dialogs of lower layers show their styles in the test graph; and,
// until the style manager dialog installs itself, the style commands of the
// program edit one style directly (EditProgramStyle).
void InstallStyleEditors();

}  // namespace kelo
