#pragma once
// TForm_Style_Base: the protocol between the style manager dialog and the
// editor of one style kind (graph layout, picture, annotation, editor). Every
// editor works on a private copy of the style and writes it back only when
// asked after OK:
//
//   TForm_Style_Base& page = ...;              // the editor of the style's kind
//   page.LoadStyle(style, ancestorOrNull, isNew);
//   if (RunModal(page) == QDialog::Accepted) {
//     page.StoreStyle(style);                  // the working copy into the style
//     if (page.Stored()) ... the style changed ...
//   }
//
// OK closes the dialog only when ValidateStyle holds; otherwise ShowStyleError
// brings the first faulty control into view and the dialog stays open.
// "Reset to ancestor" shows the ancestor's values in the controls and sets
// Stored; the style itself changes only through StoreStyle.
#include <cstdint>
#include <string>
#include <vector>

#include <QPointer>

#include "foundation/ui/forms.h"

namespace kelo {

class TGraphStyle_Base;

class TForm_Style_Base : public TForm_HelpBase {
 public:
  explicit TForm_Style_Base(QWidget* Parent = nullptr, Qt::WindowFlags Flags = {});
  ~TForm_Style_Base() override;

  // ---- the five operations, in their order
  // The window title from the style's name (" (new)" appended for a new style).
  virtual void UpdateCaption() {}
  // Quiet check of every control; true in the base.
  virtual bool ValidateStyle() { return true; }
  // Records IsNew and HasAncestor (an ancestor given with a non-empty name);
  // the editors then fill their controls from a copy of Style.
  virtual void LoadStyle(const TGraphStyle_Base& Style, const TGraphStyle_Base* Ancestor, bool IsNew);
  // Writes the controls into the working copy and Style := that copy; sets Stored.
  virtual void StoreStyle(TGraphStyle_Base& Style) { (void)Style; }
  // Shows the form, then (in the editors) the first faulty control with its message.
  virtual void ShowStyleError();

  bool IsNew() const { return FIsNew; }
  bool HasAncestor() const { return FHasAncestor; }
  // Set by StoreStyle and by a confirmed reset; cleared at the end of LoadStyle.
  bool Stored() const { return FStored; }
  bool Loading() const { return FLoading; }

  // The OK button: accepts when ValidateStyle holds, else ShowStyleError.
  void DialogButtons_ClickOk();

 protected:
  // While the editor is shown, Window (the test graph) is a window of the
  // editor's, so that a modal editor leaves it usable; it goes back to its
  // owner, where it was, when the editor closes.
  void KeepWindowUsable(QWidget* Window);
  void done(int Result) override;

  bool FLoading = false;
  bool FIsNew = false;
  bool FHasAncestor = false;
  bool FStored = false;

 private:
  void releaseWindow();
  QPointer<QWidget> FAdopted;
  QPointer<QWidget> FAdoptedOwner;
};

// The Info lines of a style editor: "--- New ---" for a new style, "<Kind>
// style: <name>", "Based on style:   <ancestor or (none)>" and, with an
// ancestor, "Ancestor path:    <path>". Kind is "Picture", "Annotation", ...
std::vector<std::string> StyleInfoLines(const std::string& Kind, const std::string& Name, bool IsNew,
                                        bool HasAncestor, const std::string& AncestorName,
                                        const std::string& AncestorPath);
// "<Kind> style [<name>]", with " (new)" for a new style.
std::string StyleEditorCaption(const std::string& Kind, const std::string& Name, bool IsNew);
// The question before a reset to the ancestor: "Reset all values to ancestor values?".
bool ConfirmResetToAncestor();

}  // namespace kelo
