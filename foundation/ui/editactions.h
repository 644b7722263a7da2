#pragma once
// The six standard edit actions (undo, cut, copy, paste, delete, select all).
// Each acts on the focused widget: line edits, plain-text and rich-text edits
// directly, and any other widget that implements IEditActionTarget (graphs
// and legend lists do). An action enables itself only while the focused
// widget supports its operation; it follows focus, selection, undo and
// clipboard changes by itself. The shortcuts work inside the window the action
// was added to (QWidget::addAction), so that two windows' actions never clash.
#include <QAction>
#include <QMetaObject>
#include <vector>

class QWidget;

namespace kelo {

enum class TEditActionKind { Undo, Cut, Copy, Paste, Delete, SelectAll };

// A focused widget that handles the edit actions itself.
class IEditActionTarget {
 public:
  virtual ~IEditActionTarget() = default;
  virtual bool CanEditAction(TEditActionKind Kind) const = 0;
  virtual void DoEditAction(TEditActionKind Kind) = 0;
};

// Whether Widget supports Kind now / performs it; false for widgets it does not know.
bool CanEditAction(QWidget* Widget, TEditActionKind Kind);
bool DoEditAction(QWidget* Widget, TEditActionKind Kind);

class TQEditAction : public QAction {
 public:
  TQEditAction(TEditActionKind Kind, QObject* Parent);
  ~TQEditAction() override;
  TEditActionKind Kind() const { return FKind; }
  // The widget the action works on: the application's focus widget, unless a
  // fixed target was set (tests, widgets outside the focus chain).
  QWidget* Target() const;
  void SetFixedTarget(QWidget* Widget);
  // Enables or disables the action for the current target.
  void UpdateState();
  // Performs the operation on the target (when it supports it).
  void Execute();

 private:
  void watch(QWidget* Widget);
  TEditActionKind FKind;
  QWidget* FFixed = nullptr;
  QMetaObject::Connection FFixedGone;
  std::vector<QMetaObject::Connection> FWatch;
};

// "&Undo" Ctrl+Z
class TQActionUndo : public TQEditAction {
 public:
  explicit TQActionUndo(QObject* Parent = nullptr) : TQEditAction(TEditActionKind::Undo, Parent) {}
};
// "&Cut" Ctrl+X
class TQActionCut : public TQEditAction {
 public:
  explicit TQActionCut(QObject* Parent = nullptr) : TQEditAction(TEditActionKind::Cut, Parent) {}
};
// "&Copy" Ctrl+C
class TQActionCopy : public TQEditAction {
 public:
  explicit TQActionCopy(QObject* Parent = nullptr) : TQEditAction(TEditActionKind::Copy, Parent) {}
};
// "&Paste" Ctrl+V
class TQActionPaste : public TQEditAction {
 public:
  explicit TQActionPaste(QObject* Parent = nullptr) : TQEditAction(TEditActionKind::Paste, Parent) {}
};
// "&Delete" Ctrl+Del
class TQActionDelete : public TQEditAction {
 public:
  explicit TQActionDelete(QObject* Parent = nullptr) : TQEditAction(TEditActionKind::Delete, Parent) {}
};
// "&Select all" Ctrl+A
class TQActionSelectAll : public TQEditAction {
 public:
  explicit TQActionSelectAll(QObject* Parent = nullptr) : TQEditAction(TEditActionKind::SelectAll, Parent) {}
};

}  // namespace kelo
