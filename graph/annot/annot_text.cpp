/*
 * Wraps one rich-text document, passing loading, saving, formatting and painting on to it. Content
 * comes in through LoadDocument or SetPlainText, then ApplyFormat rewrites the style table and
 * lays the text out, and Paint draws it. The vertical alignment is the one setting kept here,
 * because it is applied only when painting.
 */
#include "graph/annot/annot_text.h"

#include <QPainter>
#include <algorithm>

#include "foundation/stream/streamer.h"
#include "foundation/ui/richeditstyles.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rtf_writer.h"

namespace kelo {

TAnnotTextView::TAnnotTextView() : Doc_(std::make_unique<TRichDocument>()) {}

// Defined here, where TRichDocument is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
TAnnotTextView::~TAnnotTextView() = default;

QTextDocument& TAnnotTextView::Document() { return Doc_->Document(); }

void TAnnotTextView::Clear() { Doc_->Clear(); }

bool TAnnotTextView::LoadDocument(const std::vector<uint8_t>& Bytes) {
  TRVReadWarnings warnings = 0;
  try {
    // Failure can come as false or as a stream error. Both end in the Clear below, which removes
    // anything already read; other exceptions reach the caller.
    if (Doc_->LoadFromBytes(Bytes, warnings)) return true;
  } catch (const EStreamReadError&) {
  }
  Doc_->Clear();
  return false;
}

std::vector<uint8_t> TAnnotTextView::SaveDocument() const { return Doc_->SaveToBytes(); }

void TAnnotTextView::SetPlainText(const std::string& Text) { Doc_->SetPlainText(Text, 0); }

std::string TAnnotTextView::PlainText() const { return Doc_->PlainText(); }

void ApplyAnnotFormatToStyle(TRVStyle& style, const TAnnotTextFormat& Format) {
  TRVParaStyle para;
  para.StyleName = AnnotParaStyleName;
  // Values other than 0 and 2 give centred text.
  para.Alignment = Format.HAlign == 0 ? rvaLeft : Format.HAlign == 2 ? rvaRight : rvaCenter;
  para.DefStyleNo = 0;
  style.ParaStyles.assign(1, para);
  for (TRVTextStyle& t : style.TextStyles) {
    t.Size = std::max(1, Format.PointSize);
    // Symbol fonts keep their face: their characters mean something else in any other.
    std::string lower = t.FontName;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII font names can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find("symbol") == std::string::npos) t.FontName = Format.FontName;
  }
}

void TAnnotTextView::ApplyFormat(const TAnnotTextFormat& Format) {
  VAlign_ = Format.VAlign;
  ApplyAnnotFormatToStyle(Doc_->Style(), Format);
  // Must follow the style changes, so that the layout uses the new sizes and fonts.
  Doc_->Format();
}

void TAnnotTextView::Paint(QPainter& Painter, const TRect& Box, int32_t Margin) {
  const int64_t w = int64_t(Box.Right) - Box.Left + 1, h = int64_t(Box.Bottom) - Box.Top + 1;
  // Example: Left 10, Right 109 and Margin 4 give w = 100 and textW = 91, so the text spans 14 to
  // 104. The 64-bit sums keep extreme coordinates from overflowing.
  const int64_t textW = w - 2 * int64_t(Margin) - 1, textH = h - 2 * int64_t(Margin) - 1;
  if (textW <= 0 || textH <= 0) return;
  Doc_->Paint(Painter, QRectF(double(Box.Left) + Margin, double(Box.Top) + Margin, double(textW), double(textH)), 1.0,
              VAlign_);
}

std::string TAnnotTextView::SaveRTF() const { return SaveRichDocumentAsRTF(Doc_->Document(), Doc_->Style()); }

int TAnnotTextView::RebindCurveLinks(const TCurveDataListBase& List) {
  // The qualifier is needed: inside the class the plain name finds this member, which takes no
  // document.
  return kelo::RebindCurveLinks(List, Doc_->Document());
}

}  // namespace kelo
