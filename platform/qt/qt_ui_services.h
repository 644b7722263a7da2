#pragma once
// Message boxes with QMessageBox, key state from Qt, and the Escape latch fed
// by an application event filter.
#include <QObject>
#include <atomic>

#include "platform/ui_services.h"

namespace kelo::platform {

// Watches every key event of the application for Escape. Installed on the
// QApplication by TQtUIServices.
class TEscapeEventFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TQtUIServices : public IUIServices {
 public:
  TQtUIServices();
  ~TQtUIServices() override;

  int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton) override;
  bool IsKeyDown(TKey key) override;
  bool IsEscapePressed() override;
  void ClearEscape() override;

  // Installs the event filter on the running QApplication (call after it exists).
  void InstallEventFilter();

  // What the event filter reports; usable from tests and other input sources.
  static void NoteEscapeDown();
  static void NoteEscapeUp();

  // When set, MessageDlg answers through this instead of opening a box (tests,
  // scripted runs). Receives the text, type, buttons and default button.
  using TAnswerHook = int (*)(const std::string&, TMsgDlgType, int, int);
  static void SetAnswerHook(TAnswerHook hook);

 private:
  TEscapeEventFilter* Filter_ = nullptr;
};

}  // namespace kelo::platform
