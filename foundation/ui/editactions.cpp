/*
 * Decides whether an edit operation can run on a widget and then runs it, for Qt's line edits, its
 * two multi-line editors and widgets that implement IEditActionTarget. The free function
 * CanEditAction is the gate: DoEditAction asks it before acting, and TQEditAction takes its
 * enabled state from it. An action stays current through connections to the watched widget, the
 * focus and the clipboard, which all end in UpdateState. The target is looked up anew each time,
 * so a trigger works on the widget that is the target at that moment.
 */
#include "foundation/ui/editactions.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/qt/paste_guard.h"

namespace kelo {

namespace {

bool clipboardHasText() {
  // The clipboard can return a null mimeData, which counts as having no text.
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  return d && d->hasText();
}

bool canLine(const QLineEdit* e, TEditActionKind k) {
  const bool writable = !e->isReadOnly();
  // Cut and Copy need normal echo, so the hidden text of a password field cannot reach the
  // clipboard. Paste and Delete stay possible there.
  const bool plainEcho = e->echoMode() == QLineEdit::Normal;
  switch (k) {
    case TEditActionKind::Undo: return writable && e->isUndoAvailable();
    case TEditActionKind::Cut: return writable && plainEcho && e->hasSelectedText();
    case TEditActionKind::Copy: return plainEcho && e->hasSelectedText();
    case TEditActionKind::Paste: return writable && clipboardHasText();
    case TEditActionKind::Delete: return writable && e->hasSelectedText();
    case TEditActionKind::SelectAll: return !e->text().isEmpty();
  }
  return false;
}

void doLine(QLineEdit* e, TEditActionKind k) {
  switch (k) {
    case TEditActionKind::Undo: e->undo(); break;
    case TEditActionKind::Cut: e->cut(); break;
    case TEditActionKind::Copy: e->copy(); break;
    case TEditActionKind::Paste: e->paste(); break;
    case TEditActionKind::Delete: e->del(); break;
    case TEditActionKind::SelectAll: e->selectAll(); break;
  }
}

// QTextEdit and QPlainTextEdit share these operations without a common base.
template <class Edit>
bool canText(const Edit* e, TEditActionKind k) {
  const bool writable = !e->isReadOnly();
  const bool selected = e->textCursor().hasSelection();
  switch (k) {
    case TEditActionKind::Undo: return writable && e->document()->isUndoAvailable();
    case TEditActionKind::Cut: return writable && selected;
    case TEditActionKind::Copy: return selected;
    case TEditActionKind::Paste: return writable && e->canPaste();
    case TEditActionKind::Delete: return writable && selected;
    case TEditActionKind::SelectAll: return !e->document()->isEmpty();
  }
  return false;
}

template <class Edit>
void doText(Edit* e, TEditActionKind k) {
  switch (k) {
    case TEditActionKind::Undo: e->undo(); break;
    case TEditActionKind::Cut: e->cut(); break;
    case TEditActionKind::Copy: e->copy(); break;
    case TEditActionKind::Paste:
      if (platform::ClipboardOffersData()) e->paste();
      break;
    // The multi-line editors have no delete slot, so the selection is removed through a cursor.
    // textCursor returns a copy; removing through it edits the document itself, and setTextCursor
    // then gives the widget that cursor, now without a selection.
    case TEditActionKind::Delete: {
      QTextCursor c = e->textCursor();
      c.removeSelectedText();
      e->setTextCursor(c);
      break;
    }
    case TEditActionKind::SelectAll: e->selectAll(); break;
  }
}

struct Caption {
  const char* Text;
  QKeySequence Keys;
};

Caption captionOf(TEditActionKind k) {
  switch (k) {
    case TEditActionKind::Undo: return {"&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)};
    case TEditActionKind::Cut: return {"&Cut", QKeySequence(Qt::CTRL | Qt::Key_X)};
    case TEditActionKind::Copy: return {"&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)};
    case TEditActionKind::Paste: return {"&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)};
    // Ctrl+Del leaves the plain Del key to the widget's own editing.
    case TEditActionKind::Delete: return {"&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete)};
    case TEditActionKind::SelectAll: return {"&Select all", QKeySequence(Qt::CTRL | Qt::Key_A)};
  }
  return {"", QKeySequence()};
}

}  // namespace

bool CanEditAction(QWidget* W, TEditActionKind Kind) {
  if (!W) return false;
  // The interface comes first, so an editor subclass that implements it replaces the built-in
  // handling. It is no QObject class, hence dynamic_cast.
  if (auto* t = dynamic_cast<IEditActionTarget*>(W)) return t->CanEditAction(Kind);
  if (auto* e = qobject_cast<QLineEdit*>(W)) return canLine(e, Kind);
  if (auto* e = qobject_cast<QPlainTextEdit*>(W)) return canText(e, Kind);
  if (auto* e = qobject_cast<QTextEdit*>(W)) return canText(e, Kind);
  return false;
}

// Refuses a null or unsupported widget through CanEditAction. The casts follow the same order as
// there, so the branch that approved the operation also handles it. True means the operation was
// passed on, not that the content changed.
bool DoEditAction(QWidget* W, TEditActionKind Kind) {
  if (!CanEditAction(W, Kind)) return false;
  if (auto* t = dynamic_cast<IEditActionTarget*>(W))
    t->DoEditAction(Kind);
  else if (auto* e = qobject_cast<QLineEdit*>(W))
    doLine(e, Kind);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(W))
    doText(e, Kind);
  else if (auto* e = qobject_cast<QTextEdit*>(W))
    doText(e, Kind);
  return true;
}

TQEditAction::TQEditAction(TEditActionKind Kind, QObject* Parent) : QAction(Parent), FKind(Kind) {
  const Caption c = captionOf(Kind);
  setText(QString::fromLatin1(c.Text));
  setShortcut(c.Keys);
  // The shortcut goes to the window the action was added to, not the whole program.
  setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(this, &QAction::triggered, this, [this] { Execute(); });
  // The cast gives null without a QApplication; focus and clipboard changes are then not followed.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      // A fixed target keeps its connections wherever the focus goes. Otherwise they move to the
      // new focus widget, or are dropped when the focus leaves the application and now is null.
      if (!FFixed) watch(now);
      UpdateState();
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateState(); });
  }
  // focusChanged reports later moves only, so a widget that already has the focus is picked up
  // here.
  watch(Target());
  UpdateState();
}

// Cuts the links held in members before those members go. The constructor's links have this as
// their context, so QObject's destructor ends them.
TQEditAction::~TQEditAction() {
  for (auto& c : FWatch) disconnect(c);
  disconnect(FFixedGone);
}

QWidget* TQEditAction::Target() const { return FFixed ? FFixed : QApplication::focusWidget(); }

void TQEditAction::SetFixedTarget(QWidget* Widget) {
  // Without this, the end of an earlier fixed target would clear the new one. The widget is not
  // owned, and null makes the action follow the focus again.
  disconnect(FFixedGone);
  FFixed = Widget;
  if (Widget)
    FFixedGone = connect(Widget, &QObject::destroyed, this, [this] {
      // Cleared first, so that UpdateState cannot reach the dying widget through Target.
      FFixed = nullptr;
      watch(nullptr);
      UpdateState();
    });
  watch(Target());
  UpdateState();
}

// Replaces the earlier connections instead of adding to them. A widget of none of these three
// classes gets no connection; its action refreshes on focus and clipboard changes, after Execute,
// or when UpdateState is called.
void TQEditAction::watch(QWidget* W) {
  for (auto& c : FWatch) disconnect(c);
  FWatch.clear();
  if (!W) return;
  auto upd = [this] { UpdateState(); };
  if (auto* e = qobject_cast<QLineEdit*>(W)) {
    FWatch.push_back(connect(e, &QLineEdit::selectionChanged, this, upd));
    FWatch.push_back(connect(e, &QLineEdit::textChanged, this, upd));
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(W)) {
    FWatch.push_back(connect(e, &QPlainTextEdit::selectionChanged, this, upd));
    FWatch.push_back(connect(e, &QPlainTextEdit::textChanged, this, upd));
    // QLineEdit has no such signal; there the undo state is refreshed along with textChanged.
    FWatch.push_back(connect(e, &QPlainTextEdit::undoAvailable, this, upd));
  } else if (auto* e = qobject_cast<QTextEdit*>(W)) {
    FWatch.push_back(connect(e, &QTextEdit::selectionChanged, this, upd));
    FWatch.push_back(connect(e, &QTextEdit::textChanged, this, upd));
    FWatch.push_back(connect(e, &QTextEdit::undoAvailable, this, upd));
  }
}

void TQEditAction::UpdateState() { setEnabled(CanEditAction(Target(), FKind)); }

void TQEditAction::Execute() {
  // DoEditAction checks support again, so an outdated enabled state cannot start an operation the
  // target refuses.
  DoEditAction(Target(), FKind);
  UpdateState();
}

}  // namespace kelo
