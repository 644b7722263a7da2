/*
 * Answers the platform layer's requests for message boxes and key state with Qt. An event filter
 * on the application writes the modifier keys and the Escape state into atomics that other threads
 * can read; MessageDlg opens a QMessageBox unless an answer hook is set. Escape is kept twice: the
 * held flag follows the key, while the latched flag stays set after a press until IsEscapePressed
 * or ClearEscape resets it, so a short tap between two polls is not lost.
 */
#include "platform/qt/qt_ui_services.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace kelo::platform {

namespace {

// Escape held now, and Escape pressed since the last query.
std::atomic<bool> g_escapeHeld{false};
std::atomic<bool> g_escapeLatched{false};
// A plain function pointer, so that it can be swapped atomically; a lambda used as a hook must
// therefore capture nothing.
std::atomic<TQtUIServices::TAnswerHook> g_answerHook{nullptr};
// Modifier keys as the last key event reported them (worker threads read these).
std::atomic<int> g_modifiers{0};

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

struct ButtonMap {
  int ours;
  QMessageBox::StandardButton qt;
};
// mbAll and mbYesToAll share Qt's YesToAll, so the Qt button alone cannot tell them apart;
// MessageDlg handles mbAll separately by its own button text. The table order is also the order in
// which the buttons are added.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes},       {mbNo, QMessageBox::No},         {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore}, {mbAll, QMessageBox::YesToAll},  {mbNoToAll, QMessageBox::NoToAll},
    {mbYesToAll, QMessageBox::YesToAll}, {mbHelp, QMessageBox::Help}, {mbClose, QMessageBox::Close},
};

QMessageBox::Icon iconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning:
      return QMessageBox::Warning;
    case TMsgDlgType::Error:
      return QMessageBox::Critical;
    case TMsgDlgType::Information:
      return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
      return QMessageBox::Question;
    default:
      return QMessageBox::NoIcon;
  }
}

QString titleOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning:
      return QStringLiteral("Warning");
    case TMsgDlgType::Error:
      return QStringLiteral("Error");
    case TMsgDlgType::Information:
      return QStringLiteral("Information");
    case TMsgDlgType::Confirmation:
      return QStringLiteral("Confirm");
    // Types without a title of their own show the application's name.
    default:
      return QApplication::applicationName();
  }
}

}  // namespace

bool TEscapeEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    g_modifiers.store(static_cast<int>(k->modifiers()));
    // Auto-repeat sends more presses while the key is held; counting them would set the latch
    // again after a query had cleared it.
    if (k->key() == Qt::Key_Escape && !k->isAutoRepeat()) {
      if (event->type() == QEvent::KeyPress)
        TQtUIServices::NoteEscapeDown();
      else
        TQtUIServices::NoteEscapeUp();
    }
  }
  // The base class returns false, so the filter only watches and the key still reaches its widget.
  return QObject::eventFilter(watched, event);
}

TQtUIServices::TQtUIServices() = default;

TQtUIServices::~TQtUIServices() {
  if (Filter_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(Filter_);
  delete Filter_;
}

void TQtUIServices::InstallEventFilter() {
  // A second call does nothing. Without an application Filter_ stays null, so a later call can
  // still install it.
  if (Filter_ || !QCoreApplication::instance()) return;
  Filter_ = new TEscapeEventFilter;
  QCoreApplication::instance()->installEventFilter(Filter_);
}

void TQtUIServices::NoteEscapeDown() {
  g_escapeHeld.store(true);
  g_escapeLatched.store(true);
}

void TQtUIServices::NoteEscapeUp() { g_escapeHeld.store(false); }

void TQtUIServices::SetAnswerHook(TAnswerHook hook) { g_answerHook.store(hook); }

int TQtUIServices::MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton) {
  // Asked before the application check, so a hook also answers where no QApplication exists.
  if (auto hook = g_answerHook.load()) return hook(text, type, buttons, defaultButton);
  // No box can be shown without a QApplication; the default button stands as the answer.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return defaultButton;
  QMessageBox box(iconOf(type), titleOf(type), QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  for (const ButtonMap& b : kButtons) {
    if (!(buttons & b.ours)) continue;
    if (b.ours == mbAll) {
      box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole);
      continue;
    }
    QPushButton* pb = box.addButton(b.qt);
    if (b.ours == defaultButton) box.setDefaultButton(pb);
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // When no button counts as clicked, the answer is Cancel if it was offered, otherwise the
  // default button.
  if (!clicked) return (buttons & mbCancel) ? mbCancel : defaultButton;
  if (clicked->text() == QStringLiteral("&All")) return mbAll;
  const QMessageBox::StandardButton sb = box.standardButton(clicked);
  // Translates the Qt button back: with mbYes | mbNo and a click on No, the Yes entry fails on
  // b.qt and the next one returns mbNo. The mbAll entry is skipped, so YesToAll can only mean
  // mbYesToAll.
  for (const ButtonMap& b : kButtons)
    if (b.ours != mbAll && b.qt == sb && (buttons & b.ours)) return b.ours;
  return defaultButton;
}

// The platform's modifier state on the GUI thread; elsewhere the last reported one.
static int modifiers() {
  if (onGuiThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return static_cast<int>(QGuiApplication::queryKeyboardModifiers());
  return g_modifiers.load();
}

bool TQtUIServices::IsKeyDown(TKey key) {
  switch (key) {
    case TKey::Escape:
      return g_escapeHeld.load();
    case TKey::Control:
      return modifiers() & Qt::ControlModifier;
    case TKey::Shift:
      return modifiers() & Qt::ShiftModifier;
    case TKey::Alt:
      return modifiers() & Qt::AltModifier;
  }
  return false;
}

bool TQtUIServices::IsEscapePressed() {
  // Read and cleared in one step: of several polling threads just one gets the latched press,
  // while a key still held is reported to all of them.
  const bool latched = g_escapeLatched.exchange(false);
  return latched || g_escapeHeld.load();
}

// Formula evaluation clears per point: read first so that worker threads do not
// keep writing the shared flag.
void TQtUIServices::ClearEscape() {
  if (g_escapeLatched.load(std::memory_order_relaxed)) g_escapeLatched.store(false);
}

}  // namespace kelo::platform
