#pragma once
// Message boxes answered by the test: queued answers first, then each box's
// default button; Esc reads as pressed from a chosen query on.
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace kelo::testing {

class TQueuedAnswerUI : public platform::IUIServices {
 public:
  std::vector<int> Answers;
  std::vector<std::string> Messages;
  int EscapeAfter = -1;  // Esc reads as pressed from this query on (-1: never)
  int EscapeQueries = 0;
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int defaultButton) override {
    Messages.push_back(text);
    if (Answers.empty()) return defaultButton;
    const int a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return EscapeAfter >= 0 && EscapeQueries++ >= EscapeAfter; }
  void ClearEscape() override {}
};

}  // namespace kelo::testing
