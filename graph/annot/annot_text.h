#pragma once
// The rich text of an annotation box: a rich-text document with its style
// table. It loads a stored document (or plain text), takes the box's
// formatting, lays the text out and paints it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"

class QPainter;
class QTextDocument;

namespace kelo {

class TRichDocument;
class TCurveDataListBase;
class TRVStyle;

// The formatting an annotation gives its text.
struct TAnnotTextFormat {
  std::string FontName = "Verdana";
  int32_t PointSize = 8;
  int32_t HAlign = 1;  // 0 left, 1 centred, 2 right
  int32_t VAlign = 1;  // 0 top, 1 centred, 2 bottom
};

// The name of the one paragraph style of annotation texts.
inline constexpr const char* AnnotParaStyleName = "YDAnnot";

// The paragraph styles of Style become one (the alignment); every text style
// takes the size and, unless it is a symbol font, the font name.
void ApplyAnnotFormatToStyle(TRVStyle& Style, const TAnnotTextFormat& Format);

class TAnnotTextView {
 public:
  TAnnotTextView();
  ~TAnnotTextView();
  TAnnotTextView(const TAnnotTextView&) = delete;
  TAnnotTextView& operator=(const TAnnotTextView&) = delete;

  void Clear();
  // False, with the view emptied, when Bytes are not a readable document of ours.
  bool LoadDocument(const std::vector<uint8_t>& Bytes);
  std::vector<uint8_t> SaveDocument() const;
  void SetPlainText(const std::string& Text);
  // Paragraphs joined by line feeds.
  std::string PlainText() const;
  // The paragraph styles become one (the alignment); every text style takes the
  // size and, unless it is a symbol font, the font name.
  void ApplyFormat(const TAnnotTextFormat& Format);
  // Paints the text into the inclusive Box, inside the margins (left and top
  // Margin, right and bottom Margin + 1), clipped to them.
  void Paint(QPainter& Painter, const TRect& Box, int32_t Margin);
  // The document as RTF (curve links as their text).
  std::string SaveRTF() const;
  // Points the curve-legend links at the curves of List; answers the links changed.
  int RebindCurveLinks(const TCurveDataListBase& List);

  TRichDocument& Rich() { return *Doc_; }
  QTextDocument& Document();

 private:
  std::unique_ptr<TRichDocument> Doc_;
  int32_t VAlign_ = 1;
};

}  // namespace kelo
