/*
 * Holds what the style editors share: it records the load flags, decides on OK whether the dialog
 * may close, and takes over a second window while the editor is open. KeepWindowUsable makes the
 * editor that window's parent, and releaseWindow hands it back from done or, at the latest, from
 * the destructor.
 */
#include "style_editors/base/style_base.h"

#include "foundation/ui/procs.h"
#include "graph/style/graph_style_base.h"

namespace kelo {

TForm_Style_Base::TForm_Style_Base(QWidget* Parent, Qt::WindowFlags Flags) : TForm_HelpBase(Parent, Flags) {}

TForm_Style_Base::~TForm_Style_Base() { releaseWindow(); }

void TForm_Style_Base::KeepWindowUsable(QWidget* Window) {
  // A window that already belongs to the editor is left alone; otherwise FAdoptedOwner would
  // record the editor instead of the real owner.
  if (Window == nullptr || Window == FAdopted || Window->parentWidget() == this) return;
  releaseWindow();
  FAdopted = Window;
  FAdoptedOwner = Window->parentWidget();
  const QRect where = Window->geometry();
  const bool shown = Window->isVisible();
  // setParent hides the widget, so geometry and visibility are read before it and restored after
  // it.
  Window->setParent(this, Window->windowFlags() | Qt::Window);
  if (shown) {
    Window->setGeometry(where);
    Window->show();
  }
}

void TForm_Style_Base::releaseWindow() {
  QWidget* w = FAdopted;
  FAdopted = nullptr;
  // FAdopted is already cleared, so a second call does nothing; a window that got another parent
  // meanwhile stays there.
  if (w == nullptr || w->parentWidget() != this) return;
  const QRect where = w->geometry();
  const bool shown = w->isVisible();
  w->setParent(FAdoptedOwner, w->windowFlags() | Qt::Window);
  w->setGeometry(where);
  if (shown) w->show();
}

void TForm_Style_Base::done(int Result) {
  releaseWindow();
  TForm_HelpBase::done(Result);
}

void TForm_Style_Base::LoadStyle(const TGraphStyle_Base& Style, const TGraphStyle_Base* Ancestor, bool IsNew) {
  (void)Style;
  FHasAncestor = Ancestor != nullptr && !Ancestor->Name.empty();
  FIsNew = IsNew;
}

void TForm_Style_Base::ShowStyleError() {
  show();
  raise();
}

void TForm_Style_Base::DialogButtons_ClickOk() {
  if (ValidateStyle())
    accept();
  else
    ShowStyleError();
}

std::vector<std::string> StyleInfoLines(const std::string& Kind, const std::string& Name, bool IsNew,
                                        bool HasAncestor, const std::string& AncestorName,
                                        const std::string& AncestorPath) {
  std::vector<std::string> lines;
  if (IsNew) lines.push_back("--- New ---");
  lines.push_back(Kind + " style: " + Name);
  lines.push_back("Based on style:   " + (HasAncestor ? AncestorName : std::string("(none)")));
  if (HasAncestor) lines.push_back("Ancestor path:    " + AncestorPath);
  return lines;
}

std::string StyleEditorCaption(const std::string& Kind, const std::string& Name, bool IsNew) {
  return Kind + " style [" + Name + "]" + (IsNew ? " (new)" : "");
}

bool ConfirmResetToAncestor() { return ConfirmOkCancel("Reset all values to ancestor values?"); }

}  // namespace kelo
