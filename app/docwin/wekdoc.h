#pragma once
// TForm_WekDoc: the plain-text notes page of a graph document window. Its
// text travels in the window's block; every edit marks the project modified.
#include <string>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"

class QMenu;
class QPlainTextEdit;

namespace kelo {

class TQStreamer;

class TForm_WekDoc : public TForm_HelpBase {
 public:
  TForm_WekDoc(QWidget* Owner, QMenu* PopupMenu);

  // Empties the memo and applies the notes font.
  void Reset();
  void SaveToStream(TQStreamer& S) const;
  // The version-1 block; the stored text replaces the memo's.
  void LoadFromStream(TQStreamer& S);
  void AfterLoad() {}
  void ClearModified();
  bool IsModified() const;
  std::string Text() const;
  void SetText(const std::string& Text);
  QPlainTextEdit* Memo() const { return FMemo; }

  // The notes font onto the memo: "Courier New" for an empty name, size 10 for
  // none, no strike-out, system colours for "no colour".
  void ApplyFont(const TEditorFontRec& Font);

 protected:
  void resizeEvent(QResizeEvent* E) override;
  // A page, not a dialog: Escape and Return do not close it.
  void keyPressEvent(QKeyEvent* E) override;

 private:
  void MemoChange();
  QPlainTextEdit* FMemo;
};

}  // namespace kelo
