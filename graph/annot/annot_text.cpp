#include "graph/annot/annot_text.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "graph/canvas/graph_canvas.h"

namespace kelo {

namespace {

// Stored documents: this header line, then the document as rich-text markup.
constexpr std::string_view DocumentHeader = "KeloAnnotDoc 1\n";

// Documents come from files and the clipboard: nothing they name is fetched.
class TClosedDocument : public QTextDocument {
 protected:
  QVariant loadResource(int Type, const QUrl& Name) override {
    (void)Type, (void)Name;
    return {};
  }
};

}  // namespace

TAnnotTextView::TAnnotTextView() : Doc_(std::make_unique<TClosedDocument>()) {
  Doc_->setDocumentMargin(0);
  Doc_->setUndoRedoEnabled(false);
}

TAnnotTextView::~TAnnotTextView() = default;

void TAnnotTextView::Clear() { Doc_->clear(); }

bool TAnnotTextView::LoadDocument(const std::vector<uint8_t>& Bytes) {
  Doc_->clear();
  const size_t h = DocumentHeader.size();
  if (Bytes.size() < h || std::memcmp(Bytes.data(), DocumentHeader.data(), h) != 0) return false;
  Doc_->setHtml(QString::fromUtf8(reinterpret_cast<const char*>(Bytes.data()) + h,
                                  static_cast<qsizetype>(Bytes.size() - h)));
  return true;
}

std::vector<uint8_t> TAnnotTextView::SaveDocument() const {
  const QByteArray body = Doc_->toHtml().toUtf8();
  std::vector<uint8_t> bytes;
  bytes.reserve(DocumentHeader.size() + static_cast<size_t>(body.size()));
  for (const char c : DocumentHeader) bytes.push_back(static_cast<uint8_t>(c));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

void TAnnotTextView::SetPlainText(const std::string& Text) { Doc_->setPlainText(QString::fromStdString(Text)); }

std::string TAnnotTextView::PlainText() const {
  QString t = Doc_->toPlainText();
  t.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
  return t.toStdString();
}

void TAnnotTextView::ApplyFormat(const TAnnotTextFormat& Format) {
  VAlign_ = Format.VAlign;
  const QString family = QString::fromStdString(GraphCanvas::ResolveFontFamily(Format.FontName));
  const int px = std::max(1, Format.PixelSize);
  QFont base(family);
  base.setPixelSize(px);
  Doc_->setDefaultFont(base);
  const Qt::Alignment align = Format.HAlign == 0 ? Qt::AlignLeft : Format.HAlign == 2 ? Qt::AlignRight : Qt::AlignHCenter;
  QTextCursor all(Doc_.get());
  all.beginEditBlock();
  for (QTextBlock b = Doc_->begin(); b.isValid(); b = b.next()) {
    QTextCursor c(b);
    QTextBlockFormat bf = b.blockFormat();
    bf.setAlignment(align);
    bf.clearBackground();
    c.setBlockFormat(bf);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      QTextCharFormat cf = f.charFormat();
      // Symbol fonts keep their face: their characters mean something else in any other.
      const bool symbol = cf.fontFamilies().toStringList().join(',').contains(QLatin1String("Symbol"), Qt::CaseInsensitive);
      if (!symbol) cf.setFontFamilies(QStringList{family});
      cf.clearProperty(QTextFormat::FontPointSize);
      cf.setProperty(QTextFormat::FontPixelSize, px);
      QTextCursor fc(Doc_.get());
      fc.setPosition(f.position());
      fc.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      fc.setCharFormat(cf);
    }
  }
  all.endEditBlock();
}

int32_t TAnnotTextView::TextHeight(int32_t Width) {
  Doc_->setTextWidth(std::max(1, Width));
  return static_cast<int32_t>(std::ceil(Doc_->size().height()));
}

void TAnnotTextView::Paint(QPainter& Painter, const TRect& Box, int32_t Margin) {
  const int64_t w = int64_t(Box.Right) - Box.Left + 1, h = int64_t(Box.Bottom) - Box.Top + 1;
  if (w <= 0 || h <= 0) return;
  const int64_t textW = w - 2 * int64_t(Margin) - 1, textH = h - 2 * int64_t(Margin) - 1;
  if (textW <= 0 || textH <= 0) return;
  const int32_t docH = TextHeight(static_cast<int32_t>(textW));
  int64_t y = Margin;
  if (VAlign_ == 1)
    y += (textH - docH) / 2;
  else if (VAlign_ == 2)
    y += textH - docH;
  Painter.save();
  Painter.setClipRect(QRect(Box.Left, Box.Top, static_cast<int>(w), static_cast<int>(h)), Qt::IntersectClip);
  Painter.translate(Box.Left + Margin, static_cast<double>(Box.Top + y));
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette.setColor(QPalette::Text, Qt::black);
  Doc_->documentLayout()->draw(&Painter, ctx);
  Painter.restore();
}

}  // namespace kelo
