#pragma once
// What the "Process Window" dialog needs of the graph it edits, so that the dialog does not
// depend on the graph classes above it.
#include <string>

namespace kelo {

class TForm_ProcWin;

// The graph whose process window the dialog edits; it takes the dialog's values (and, with
// CutData, replaces its curves by their windowed part).
class IProcWinDialogOwner {
 public:
  virtual ~IProcWinDialogOwner() = default;
  virtual void ApplyProcWinDialog(TForm_ProcWin& Dialog, bool CutData) = 0;
  // Asked before the curves are replaced by their windowed part; false keeps them.
  virtual bool ConfirmProcWinReplace(const std::string& Question) = 0;
};

}  // namespace kelo
