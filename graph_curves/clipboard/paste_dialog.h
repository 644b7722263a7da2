#pragma once
// The "Paste Curves" dialog: the axis and, for a single curve, the colour that
// pasted curves of one axis side take (help context 1440).
#include <cstdint>

#include "foundation/ui/forms.h"

class QRadioButton;

namespace kelo {

class TQGraph_Curves;
class TCurveColourListBox;

class TForm_PasteCurves : public TForm_HelpBase {
 public:
  explicit TForm_PasteCurves(TQGraph_Curves* Graph);
  // Side 0 left, 1 right. One curve offers the colours, with the graph's next free one chosen.
  void Setup(TQGraph_Curves& Graph, int32_t Count, int32_t Side);
  // -1 when no colour was offered or chosen.
  int32_t GetColorNumber() const;
  int32_t GetSide() const;
  TCurveColourListBox* ColourList() const { return List_; }
  QRadioButton* RightAxisButton() const { return Right_; }

 private:
  TCurveColourListBox* List_;
  QRadioButton* Left_;
  QRadioButton* Right_;
};

}  // namespace kelo
