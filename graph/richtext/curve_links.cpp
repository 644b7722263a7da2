/*
 * Places links to curves in a text document, each as one object character with a tag that names
 * the curve by its id. A handler owned by the document asks the host to draw the curve's legend,
 * and draws plain underscores when there is no host or the host lacks the curve. After a document
 * is loaded, rebinding replaces the stored ids in the tags by the current ones and turns links
 * without a curve into ordinary text. Link positions are gathered anew by walking the text, as no
 * list of links is kept.
 */
#include "graph/richtext/curve_links.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <charconv>
#include <cstring>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_list.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/rich_document.h"

namespace kelo {

const char* const SCurveLinkText = "_____";
const char* const SCurveLinkTagName = "CDID";

namespace {

// The two extent properties count only as a pair; with one of them missing the size is measured
// from the font.
constexpr int kExtentWidthProperty = 0x100000 + 4;
constexpr int kExtentHeightProperty = 0x100000 + 5;
constexpr const char* kHandlerName = "kelo-curve-link-handler";

// Lays out and draws the links of one document; a child of the document.
class CurveLinkHandler : public QObject, public QTextObjectInterface {
 public:
  explicit CurveLinkHandler(QObject* Parent) : QObject(Parent) { setObjectName(kHandlerName); }
  // Not owned: the host must outlive the document or be taken away with SetCurveLinkHost and
  // nullptr.
  const TCurveLinkHost* Host = nullptr;

  // The layout finds the interface through qobject_cast (no moc here).
  void* qt_metacast(const char* Name) override {
    if (Name && std::strcmp(Name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(Name);
  }

  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& Format) override {
    return CurveLinkExtent(Format.toCharFormat());
  }

  void drawObject(QPainter* P, const QRectF& R, QTextDocument*, int, const QTextFormat& Format) override {
    int64_t stamp = 0;
    // Three things must hold, in this order: the tag gives a number, a host is set, and the host
    // knows the curve. Otherwise the underscores are drawn.
    const bool linked = CurveLinkStamp(TagOf(Format), stamp) && Host && Host->HasCurve(stamp);
    if (linked) {
      const QRect r = R.toAlignedRect();
      // For a top of 100 and a height of 20, y is 102, so the legend starts at 104 and is 18 high.
      // The lower bound of 1 keeps very flat links from getting an empty or negative height.
      const int y = r.top() + r.height() / 10;
      Host->DrawCurveLegend(*P, stamp, QRect(r.left(), y + 2, r.width(), std::max(1, r.height() - 2)), false);
      return;
    }
    const QTextCharFormat cf = Format.toCharFormat();
    P->save();
    P->setFont(cf.font());
    // A format without a foreground has a brush of style NoBrush, whose colour says nothing about
    // the text, so black is used.
    P->setPen(cf.foreground().style() != Qt::NoBrush ? cf.foreground().color() : QColor(Qt::black));
    const QFontMetricsF fm(cf.font());
    // drawText places the baseline, which lies one descent above the bottom of the rectangle.
    P->drawText(QPointF(R.left(), R.bottom() - fm.descent()), QString::fromLatin1(SCurveLinkText));
    P->restore();
  }
};

CurveLinkHandler* handlerOf(const QTextDocument& Doc) {
  return dynamic_cast<CurveLinkHandler*>(Doc.findChild<QObject*>(kHandlerName, Qt::FindDirectChildrenOnly));
}

// Replaces the link at Pos by plain "_____" in its text style, without a tag.
void unlink(QTextDocument& Doc, int Pos) {
  QTextCursor c(&Doc);
  c.setPosition(Pos);
  c.setPosition(Pos + 1, QTextCursor::KeepAnchor);
  // A cursor reports the format of the character before its position; at Pos + 1 that is the link
  // itself.
  QTextCharFormat f = c.charFormat();
  if (!IsCurveLinkFormat(f)) {
    QTextCursor probe(&Doc);
    probe.setPosition(Pos + 1);
    f = probe.charFormat();
  }
  // The rest of the format stays, so font and colour carry over; with the object type left in, the
  // new text would still count as a link.
  f.setObjectType(QTextFormat::NoObject);
  f.clearProperty(TagProperty);
  f.clearProperty(kExtentWidthProperty);
  f.clearProperty(kExtentHeightProperty);
  // Replaces the selected character by five, so every position after Pos moves by 4.
  c.insertText(QString::fromLatin1(SCurveLinkText), f);
}

}  // namespace

std::string MakeCurveLinkTag(int64_t Stamp) {
  char buf[64];
  // Id 42 gives "CDID=42". The longest 64-bit number takes 20 characters, so the buffer is ample.
  std::snprintf(buf, sizeof buf, "%s=%lld", SCurveLinkTagName, static_cast<long long>(Stamp));
  return buf;
}

// Splits at the first equals sign and compares the name without regard to case: "cdid=7" gives
// "7". "CDID=" is still a link tag, with an empty Value; on failure Value is empty too.
bool IsCurveLinkTag(const std::string& Tag, std::string& Value) {
  Value.clear();
  const size_t eq = Tag.find('=');
  if (Tag.empty() || eq == std::string::npos) return false;
  const std::string name = Tag.substr(0, eq);
  // The length test comes first so that the loop can index both names up to 4.
  if (name.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != SCurveLinkTagName[i]) return false;
  Value = Tag.substr(eq + 1);
  return true;
}

bool CurveLinkStamp(const std::string& Tag, int64_t& Stamp) {
  std::string v;
  if (!IsCurveLinkTag(Tag, v) || v.empty()) return false;
  const char* b = v.data();
  const char* e = b + v.size();
  // from_chars does not accept a leading plus sign.
  if (*b == '+') ++b;
  int64_t s = 0;
  const auto r = std::from_chars(b, e, s);
  // The whole value has to be a number that fits: "12x" stops before the end and an overflow sets
  // ec. Stamp is written only on success.
  if (r.ec != std::errc() || r.ptr != e) return false;
  Stamp = s;
  return true;
}

void InstallCurveLinkHandler(QTextDocument& Doc) {
  CurveLinkHandler* h = handlerOf(Doc);
  if (!h) h = new CurveLinkHandler(&Doc);
  // Registering again is harmless; a replaced layout needs it.
  Doc.documentLayout()->registerHandler(CurveLinkObjectType, h);
}

void SetCurveLinkHost(QTextDocument& Doc, const TCurveLinkHost* Host) {
  InstallCurveLinkHandler(Doc);
  handlerOf(Doc)->Host = Host;
  // Each link may change between legend and underscores with the new host, so the whole text is
  // laid out and drawn again.
  Doc.markContentsDirty(0, Doc.characterCount());
}

const TCurveLinkHost* CurveLinkHost(const QTextDocument& Doc) {
  const CurveLinkHandler* h = handlerOf(Doc);
  return h ? h->Host : nullptr;
}

QTextCharFormat CurveLinkFormat(const QTextCharFormat& Base, int64_t Stamp) {
  QTextCharFormat f = Base;
  f.setObjectType(CurveLinkObjectType);
  f.setProperty(TagProperty, QString::fromStdString(MakeCurveLinkTag(Stamp)));
  // Text typed inside a hyperlink has anchor properties; left in, they would make the curve link a
  // web link as well.
  f.clearProperty(QTextFormat::IsAnchor);
  f.clearProperty(QTextFormat::AnchorHref);
  return f;
}

bool IsCurveLinkFormat(const QTextFormat& Format) { return Format.objectType() == CurveLinkObjectType; }

std::string TagOf(const QTextFormat& Format) { return Format.property(TagProperty).toString().toStdString(); }

// Extents fixed by ResetCurveLinkExtents win; without them the size is the width of the
// underscores and the ascent of the link's own font.
QSizeF CurveLinkExtent(const QTextCharFormat& Format) {
  if (Format.hasProperty(kExtentWidthProperty) && Format.hasProperty(kExtentHeightProperty))
    return {Format.doubleProperty(kExtentWidthProperty), Format.doubleProperty(kExtentHeightProperty)};
  const QFontMetricsF fm(Format.font());
  return {fm.horizontalAdvance(QString::fromLatin1(SCurveLinkText)), fm.ascent()};
}

void InsertCurveLegend(TQRichViewEdit& Editor, const TCurveDataBase& Curve, const std::string& Text) {
  InstallCurveLinkHandler(*Editor.document());
  QTextCursor c = Editor.textCursor();
  QTextCharFormat base = c.charFormat();
  // Right after a link or a control item the cursor's format still holds the object type and tag;
  // the spaces and the text must not inherit them.
  base.setObjectType(QTextFormat::NoObject);
  base.clearProperty(TagProperty);
  // Makes the whole insertion a single undo step.
  c.beginEditBlock();
  c.insertText(" ", base);
  c.insertText(QString(QChar::ObjectReplacementCharacter), CurveLinkFormat(base, Curve.Id));
  c.insertText(" ", base);
  if (!Text.empty()) {
    c.insertText(QString::fromStdString(Text), base);
    // A line separator breaks the line without starting a new paragraph, so the paragraph format
    // goes on.
    c.insertText(QString(QChar::LineSeparator), base);
  }
  c.endEditBlock();
  // textCursor returned a copy; without this the editor's own cursor would not be set to the end
  // of the insertion.
  Editor.setTextCursor(c);
}

void AddCurveLegend(QTextDocument& Doc, const TRVStyle& Style, const TCurveDataBase& Curve, const std::string& Text,
                    int32_t TextStyleNo) {
  InstallCurveLinkHandler(Doc);
  // A style number out of range falls back to style 0, so Style needs at least one text style.
  if (TextStyleNo < 0 || size_t(TextStyleNo) >= Style.TextStyles.size()) TextStyleNo = 0;
  const QTextCharFormat base = TQRichViewEdit::CharFormatOf(Style.TextStyles[size_t(TextStyleNo)], TextStyleNo);
  QTextCursor c(&Doc);
  c.movePosition(QTextCursor::End);
  c.insertText(" ", base);
  c.insertText(QString(QChar::ObjectReplacementCharacter), CurveLinkFormat(base, Curve.Id));
  c.insertText(" ", base);
  if (!Text.empty()) c.insertText(QString::fromStdString(Text), base);
}

void AddCurveLegend(TRichDocument& Doc, const TCurveDataBase& Curve, const std::string& Text) {
  AddCurveLegend(Doc.Document(), Doc.Style(), Curve, Text, 0);
}

std::vector<TCurveLinkRef> CurveLinks(const QTextDocument& Doc) {
  std::vector<TCurveLinkRef> out;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!IsCurveLinkFormat(fr.charFormat())) continue;
      // Two adjoining links to the same curve have equal formats and form one fragment, so each
      // character is listed separately.
      for (int k = 0; k < fr.length(); ++k) out.push_back({fr.position() + k, TagOf(fr.charFormat())});
    }
  return out;
}

// Map gets the id in a tag and returns the id to use now, or nothing to dissolve the link. A link
// whose tag holds no number is dissolved without asking Map. The result counts changed links; one
// whose id stays the same is not counted.
int RebindCurveLinks(QTextDocument& Doc, const std::function<std::optional<int64_t>(int64_t)>& Map) {
  const std::vector<TCurveLinkRef> links = CurveLinks(Doc);
  int changed = 0;
  QTextCursor c(&Doc);
  c.beginEditBlock();
  // From the end: unlinking a link makes the text after it longer.
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    int64_t stamp = 0;
    std::optional<int64_t> now;
    if (CurveLinkStamp(it->Tag, stamp)) now = Map(stamp);
    if (now) {
      if (*now == stamp) continue;
      QTextCursor s(&Doc);
      s.setPosition(it->Position);
      s.setPosition(it->Position + 1, QTextCursor::KeepAnchor);
      // The format holds only the tag, so merging it leaves font, colour and object type of the
      // link alone.
      QTextCharFormat f;
      f.setProperty(TagProperty, QString::fromStdString(MakeCurveLinkTag(*now)));
      s.mergeCharFormat(f);
    } else {
      unlink(Doc, it->Position);
    }
    ++changed;
  }
  c.endEditBlock();
  return changed;
}

int RebindCurveLinks(const TCurveDataListBase& List, QTextDocument& Doc) {
  return RebindCurveLinks(Doc, [&List](int64_t Stored) -> std::optional<int64_t> {
    for (int32_t i = 0; i < List.Curves.Count(); ++i) {
      const TCurveDataBase* c = List.Curves[i];
      // The first curve with a matching StoredId wins: a link saved with 7 becomes 31 if that
      // curve now has Id 31. Ids without a match dissolve the link.
      if (c && c->StoredId == Stored) return c->Id;
    }
    return std::nullopt;
  });
}

// Gives the links now in Doc one common size, taken from text style 0 and not from their own
// fonts; Style must have that style. Links inserted later are not covered unless their base format
// already holds the extents.
void ResetCurveLinkExtents(QTextDocument& Doc, const TRVStyle& Style) {
  const QFont font = TQRichViewEdit::CharFormatOf(Style.TextStyles[0], 0).font();
  const QFontMetricsF fm(font);
  QTextCharFormat f;
  f.setProperty(kExtentWidthProperty, fm.horizontalAdvance(QString::fromLatin1(SCurveLinkText)));
  f.setProperty(kExtentHeightProperty, fm.height() / 2);
  for (const TCurveLinkRef& l : CurveLinks(Doc)) {
    QTextCursor c(&Doc);
    c.setPosition(l.Position);
    c.setPosition(l.Position + 1, QTextCursor::KeepAnchor);
    // Merging changes no text length, so the positions gathered before the loop stay right.
    c.mergeCharFormat(f);
  }
}

}  // namespace kelo
