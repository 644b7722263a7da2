#pragma once
// TForm_HSL: the HSL colour picker of the layout style editor's colour tabs.
// Three lists offer hue (0..220 by 20), saturation (240..0 by 40) and
// luminosity (240..0 by 20), each row filled with the colour it stands for;
// the luminosity rows read 120 down to -120. A memo shows the HSL and RGB
// values of a complete choice.
#include <cstdint>
#include <functional>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"

class QPlainTextEdit;

namespace kelo {

class GraphCanvas;
class THSLObject;
class TOwnerDrawListBox;

class TForm_HSL : public TForm_HelpBase {
 public:
  explicit TForm_HSL(QWidget* Parent = nullptr);

  // Fills the three lists from the value tables.
  void FillLists();
  // Selects the entry's hue, saturation and luminosity (the first rows without
  // an entry), clears the memo and, for an entry, writes its two lines.
  void SetHSL(const THSLObject* Entry);
  // False when any list has no selection.
  bool GetHSL(int32_t& Hue, int32_t& Saturation, int32_t& Luminosity) const;
  // A click in a list: with a complete choice the memo and OnChange follow.
  void ListClicked();
  // The memo's lines for a choice: "HSL = h, s, l" and "RGB = r, g, b or bbggrr".
  static QString MemoText(int32_t Hue, int32_t Saturation, int32_t Luminosity);

  // Raised after a click when all three lists have a selection.
  std::function<void(QObject* Sender)> OnChange;

  TOwnerDrawListBox* ListBox_Hue = nullptr;
  TOwnerDrawListBox* ListBox_Sat = nullptr;
  TOwnerDrawListBox* ListBox_Lum = nullptr;
  QPlainTextEdit* Memo_ColorIds = nullptr;

 private:
  void drawRow(TOwnerDrawListBox* List, GraphCanvas& Canvas, const TRect& Rect, int Row, bool Selected);
  bool FFilling = false;
};

}  // namespace kelo
