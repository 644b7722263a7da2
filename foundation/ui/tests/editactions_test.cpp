/*
 * Tests that six edit actions enable themselves by what their target allows and change its text
 * when triggered. One scenario runs over three kinds of text widget through a table of callbacks,
 * another over a plain widget that implements the target interface. Those tests fix the target
 * when the actions are built; the last one fixes none and lets the keyboard focus choose it. The
 * clipboard is shared by the whole process, so its contents carry over from one pass to the next
 * unless cleared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "foundation/ui/editactions.h"
#include "foundation/ui/richedit.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

using K = TEditActionKind;

// Builds the six actions on one target. The list must follow the numbering of the kinds, because
// the index operator casts a kind straight to a position: Copy has to be entry 2. A null target is
// allowed and leaves all six disabled.
struct Actions {
  explicit Actions(QWidget* Target) {
    All = {new TQActionUndo(&Owner), new TQActionCut(&Owner), new TQActionCopy(&Owner),
           new TQActionPaste(&Owner), new TQActionDelete(&Owner), new TQActionSelectAll(&Owner)};
    for (TQEditAction* a : All) a->SetFixedTarget(Target);
  }
  TQEditAction* operator[](K Kind) const { return All[static_cast<size_t>(Kind)]; }
  // Enabled states in the order undo, cut, copy, paste, delete, select all.
  std::string States() const {
    std::string s;
    for (TQEditAction* a : All) s += a->isEnabled() ? '1' : '0';
    return s;
  }
  QObject Owner;
  std::vector<TQEditAction*> All;
};

// The three kinds of text widgets behind one interface.
struct TextWidget {
  const char* Name;
  // The callbacks below cast to the concrete class without a check, so a widget must go to the
  // callbacks of the entry that made it.
  std::function<QWidget*()> Make;
  std::function<void(QWidget*, const QString&)> Type;
  std::function<QString(QWidget*)> Text;
  std::function<void(QWidget*, bool)> SetReadOnly;
};

// Text goes in through insert calls rather than setText or setPlainText, which drop the undo
// history; the scenario expects undo to be enabled after typing.
std::vector<TextWidget> textWidgets() {
  return {
      {"line edit", [] { return new QLineEdit; },
       [](QWidget* w, const QString& s) { static_cast<QLineEdit*>(w)->insert(s); },
       [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); },
       [](QWidget* w, bool r) { static_cast<QLineEdit*>(w)->setReadOnly(r); }},
      {"plain-text edit", [] { return new QPlainTextEdit; },
       [](QWidget* w, const QString& s) { static_cast<QPlainTextEdit*>(w)->insertPlainText(s); },
       [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); },
       [](QWidget* w, bool r) { static_cast<QPlainTextEdit*>(w)->setReadOnly(r); }},
      {"rich-text edit", [] { return new TQRichViewEdit; },
       [](QWidget* w, const QString& s) { static_cast<QTextEdit*>(w)->insertPlainText(s); },
       [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText(); },
       [](QWidget* w, bool r) { static_cast<QTextEdit*>(w)->setReadOnly(r); }},
  };
}

TEST(EditActions, CaptionsAndShortcuts) {
  kelo::testing::TestApp();
  Actions a(nullptr);
  const std::vector<std::pair<std::string, QKeySequence>> expected = {
      {"&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},     {"&Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},     {"&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
      {"&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete)}, {"&Select all", QKeySequence(Qt::CTRL | Qt::Key_A)},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(a.All[i]->text().toStdString(), expected[i].first);
    EXPECT_EQ(a.All[i]->shortcut(), expected[i].second);
  }
  EXPECT_EQ(a.States(), "000000");  // nothing to act on
}

TEST(EditActions, FollowTheStateOfEachKindOfTextWidget) {
  kelo::testing::TestApp();
  for (const TextWidget& tw : textWidgets()) {
    SCOPED_TRACE(tw.Name);
    std::unique_ptr<QWidget> w(tw.Make());
    // Paste depends on the clipboard, and the previous widget's pass leaves "hellohello" there;
    // without this the first state would not be all zeros.
    QGuiApplication::clipboard()->clear();
    Actions a(w.get());
    EXPECT_EQ(a.States(), "000000");

    tw.Type(w.get(), "hello");
    EXPECT_EQ(a.States(), "100001");  // undo, select all

    // A selection turns on cut, copy and delete. Paste stays off because the clipboard is still
    // empty.
    a[K::SelectAll]->trigger();
    EXPECT_EQ(a.States(), "111011");
    a[K::Copy]->trigger();
    EXPECT_TRUE(a[K::Paste]->isEnabled());  // the clipboard now holds text

    a[K::Delete]->trigger();
    EXPECT_EQ(tw.Text(w.get()), "");
    // The first paste leaves the cursor behind the inserted text, so the second one appends to it.
    a[K::Paste]->trigger();
    a[K::Paste]->trigger();
    EXPECT_EQ(tw.Text(w.get()), "hellohello");

    a[K::SelectAll]->trigger();
    a[K::Cut]->trigger();
    EXPECT_EQ(tw.Text(w.get()), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hellohello");
    a[K::Undo]->trigger();
    EXPECT_EQ(tw.Text(w.get()), "hellohello");

    // Read-only: only copying and selecting remain.
    a[K::SelectAll]->trigger();
    // The selection is made before the switch and outlives it, which is why copy is still enabled
    // afterwards.
    tw.SetReadOnly(w.get(), true);
    for (TQEditAction* x : a.All) x->UpdateState();
    EXPECT_EQ(a.States(), "001001");
    a[K::Cut]->trigger();  // disabled: nothing happens
    EXPECT_EQ(tw.Text(w.get()), "hellohello");
  }
}

TEST(EditActions, PasswordsAreNotCopied) {
  kelo::testing::TestApp();
  QLineEdit e;
  e.setEchoMode(QLineEdit::Password);
  e.setText("secret");
  e.selectAll();
  EXPECT_FALSE(CanEditAction(&e, K::Copy));
  EXPECT_FALSE(CanEditAction(&e, K::Cut));
  EXPECT_TRUE(CanEditAction(&e, K::Delete));
}

class Legend : public QWidget, public IEditActionTarget {
 public:
  bool CanEditAction(TEditActionKind Kind) const override { return Kind == K::Copy || Kind == K::SelectAll; }
  void DoEditAction(TEditActionKind Kind) override { Done.push_back(Kind); }
  std::vector<TEditActionKind> Done;
};

TEST(EditActions, OtherWidgetsJoinThroughTheInterface) {
  kelo::testing::TestApp();
  Legend l;
  Actions a(&l);
  EXPECT_EQ(a.States(), "001001");
  // All six are triggered, but a disabled action ignores it, so the two allowed kinds arrive, in
  // list order.
  for (TQEditAction* x : a.All) x->trigger();
  EXPECT_EQ(l.Done, (std::vector<K>{K::Copy, K::SelectAll}));
}

TEST(EditActions, ActOnTheFocusedWidget) {
  kelo::testing::TestApp();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QLineEdit("first");
  auto* second = new QPlainTextEdit;
  layout->addWidget(first);
  layout->addWidget(second);
  window.show();
  QApplication::setActiveWindow(&window);
  first->setFocus();
  QApplication::processEvents();
  // Some platforms grant no keyboard focus; the rest of the test would then fail for a reason
  // outside the actions.
  if (QApplication::focusWidget() != first) GTEST_SKIP() << "no keyboard focus on this platform";
  // No fixed target is set here, so these two follow the focused widget.
  TQActionSelectAll selectAll(&window);
  TQActionCopy copy(&window);
  EXPECT_TRUE(selectAll.isEnabled());
  second->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(selectAll.isEnabled());  // the empty memo has nothing to select
  second->insertPlainText("x");
  EXPECT_TRUE(selectAll.isEnabled());
  selectAll.trigger();
  EXPECT_TRUE(copy.isEnabled());
  EXPECT_EQ(second->textCursor().selectedText(), "x");
}

}  // namespace
