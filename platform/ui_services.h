#pragma once
// User-interface services that the lower layers need (message boxes, key state).
// The headless default answers every box with its default button and never
// sees a key; the Qt program installs its own implementation at start-up.
#include <string>

namespace kelo::platform {

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons as bit flags; results are the single flag of the pressed button.
enum TMsgDlgButton : int {
  mbYes = 1 << 0,
  mbNo = 1 << 1,
  mbOK = 1 << 2,
  mbCancel = 1 << 3,
  mbAbort = 1 << 4,
  mbRetry = 1 << 5,
  mbIgnore = 1 << 6,
  mbAll = 1 << 7,
  mbNoToAll = 1 << 8,
  mbYesToAll = 1 << 9,
  mbHelp = 1 << 10,
  mbClose = 1 << 11,
};

// Keys that the lower layers ask about.
enum class TKey { Escape, Control, Shift, Alt };

class IUIServices {
 public:
  virtual ~IUIServices() = default;
  // Shows a modal message box; returns the pressed button. DefaultButton is
  // what a headless run answers.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton) = 0;
  // Key held now.
  virtual bool IsKeyDown(TKey key) = 0;
  // Escape held now or pressed since the previous query (clears the latched press).
  virtual bool IsEscapePressed() = 0;
  // Forgets a pending Escape press (never blocks).
  virtual void ClearEscape() = 0;
};

// The installed services; never null (the headless default when nothing is installed).
IUIServices& UIServices();
// Installs services (nullptr restores the headless default). Not owned.
void SetUIServices(IUIServices* services);

// Headless default: no dialogs, the default button, no keys.
class THeadlessUIServices : public IUIServices {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton) override;
  bool IsKeyDown(TKey key) override;
  bool IsEscapePressed() override;
  void ClearEscape() override;
};

}  // namespace kelo::platform
