#pragma once
// The rich text of an annotation box. It loads a stored document (or plain
// text), takes the box's formatting, lays the text out and paints it. The
// stored document format is known here alone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"

class QPainter;
class QTextDocument;

namespace kelo {

// The formatting an annotation gives its text.
struct TAnnotTextFormat {
  std::string FontName = "Verdana";
  int32_t PixelSize = 11;
  int32_t HAlign = 1;  // 0 left, 1 centred, 2 right
  int32_t VAlign = 1;  // 0 top, 1 centred, 2 bottom
};

class TAnnotTextView {
 public:
  TAnnotTextView();
  ~TAnnotTextView();
  TAnnotTextView(const TAnnotTextView&) = delete;
  TAnnotTextView& operator=(const TAnnotTextView&) = delete;

  void Clear();
  // False, with the view emptied, when Bytes are not a document of ours.
  bool LoadDocument(const std::vector<uint8_t>& Bytes);
  std::vector<uint8_t> SaveDocument() const;
  void SetPlainText(const std::string& Text);
  // Paragraphs joined by line feeds.
  std::string PlainText() const;
  // Every paragraph takes the alignment, every character the size and (unless
  // it is set in a symbol font) the font name.
  void ApplyFormat(const TAnnotTextFormat& Format);
  // Paints the text into the inclusive Box, inside the margins (left and top
  // Margin, right and bottom Margin + 1), clipped to Box.
  void Paint(QPainter& Painter, const TRect& Box, int32_t Margin);
  // Height of the laid-out text for a text width in pixels.
  int32_t TextHeight(int32_t Width);

  QTextDocument& Document() { return *Doc_; }

 private:
  std::unique_ptr<QTextDocument> Doc_;
  int32_t VAlign_ = 1;
};

}  // namespace kelo
