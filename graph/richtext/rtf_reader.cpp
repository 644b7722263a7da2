/*
 * Turns RTF into a QTextDocument whose formats carry indices into a style table, adding styles as
 * new looks turn up. One pass goes over the bytes: braces push and pop a state, control words
 * change the state on top, and characters go where its destination sends them. Document text
 * gathers in a pending run, inserted once the look changes or a group, paragraph or picture ends
 * it. The entry functions test signature and size first, then read with undo off. A stopped read
 * leaves the document empty, so a caller who needs the old text must have kept it.
 */
#include "graph/richtext/rtf_reader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/core/abort.h"
#include "platform/codepage.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/control_items.h"
#include "graph/richtext/curve_links.h"

namespace kelo {

namespace {

// Empty, with the handlers of our inline objects (as TRichDocument::Clear).
void clearDocument(QTextDocument& Doc) {
  Doc.clear();
  InstallCurveLinkHandler(Doc);
  InstallControlItemHandler(Doc);
}

// Steps of the reader (a character or a control word) between two polls for an abort.
constexpr int64_t kReaderPollSteps = int64_t{1} << 10;

// Where the characters of a group go; Skip drops them. A nested group inherits the value, so
// leaving out a group leaves out what is inside it, unless a word there picks another destination.
enum class Dest { Text, FontTable, ColourTable, Picture, FieldInst, Skip };

struct CharProps {
  int Font = 0;
  int HalfPoints = 24;
  TFontStyles Style = 0;
  int Fore = 0;  // colour table index, 0 automatic
  int Back = 0;
  bool Hidden = false;
  friend bool operator==(const CharProps&, const CharProps&) = default;
};

struct ParaProps {
  uint8_t Alignment = rvaLeft;
  int Left = 0, Right = 0, First = 0, Before = 0, After = 0;  // twips
  int LineSpacing = 0;  // twips, with multiple
  bool LineMultiple = false;
};

// Copied when a group opens and dropped when it closes, so a format set inside braces ends with
// them and needs no undoing.
struct State {
  Dest Destination = Dest::Text;
  CharProps Char;
  ParaProps Para;
  int SkipAfterUnicode = 1;
  std::string Link;  // tag of text in a field result
  bool IsField = false;
  std::string FieldUrl;  // set by the field's instruction
  bool IsFieldResult = false;
  int FontNo = -1;  // in the font table: the entry being read
};

struct PictureData {
  std::string Kind;  // "png", "jpeg", other
  std::string Hex;
  QByteArray Binary;
  int GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
  bool TooLarge = false;
};

class Reader {
 public:
  // The arguments are held by reference and must outlive the reader. Style needs at least one text
  // style, as style 0 lends its font name to unknown fonts; W is added to, so the caller clears
  // it.
  Reader(const std::string& D, QTextDocument& Doc, TRVStyle& Style, TRVReadWarnings& W)
      : Data(D), OutDoc(Doc), OutStyle(Style), Warn(W) {}

  void Run() {
    clearDocument(OutDoc);
    Cursor = QTextCursor(&OutDoc);
    // Paragraph by paragraph, the document is laid out once at the end.
    const TDocumentFill edit(OutDoc);
    Stack.push_back(State{});
    Stack.back().Destination = Dest::Skip;  // until "{\rtf"
    size_t i = 0;
    const size_t n = Data.size();
    int64_t polls = 0;
    while (i < n) {
      // (a step may end a paragraph, 5 to 15 microseconds: a poll every thousand steps)
      if ((polls++ & (kReaderPollSteps - 1)) == 0) PollAbort();
      const char ch = Data[i];
      if (ch == '{') {
        ++i;
        UnicodeSkip = 0;
        // Inside a group that is left out, braces are counted without pushing states. If the limit
        // were 3, a '{' at stack size 3 would set SkippedDepth to 1, another inside it 2, and two
        // '}' would resume reading.
        if (int(Stack.size()) + SkippedDepth >= MaxRtfGroupDepth || SkippedDepth > 0) {
          ++SkippedDepth;  // too deep: the group is left out
          continue;
        }
        flushText();
        State s = Stack.back();
        s.IsField = false;
        // A group nested in a font entry is no entry itself, so closing it does not store the
        // half-read name.
        s.FontNo = -1;
        Stack.push_back(s);
        if (Stack.size() == 2) Stack.back().Destination = Dest::Text;
        continue;
      }
      if (ch == '}') {
        ++i;
        UnicodeSkip = 0;
        if (SkippedDepth > 0) {
          --SkippedDepth;
          continue;
        }
        endGroup();
        continue;
      }
      if (SkippedDepth > 0) {
        // Escapes still matter while skipping: \{ and \} must not count as braces, and raw bytes
        // after \bin may contain brace characters, so controlWord steps over them by their count.
        if (ch == '\\' && i + 1 < n) {
          if (std::strncmp(Data.data() + i, "\\bin", 4) == 0) {
            i = controlWord(i, true);
            continue;
          }
          i += 2;
        } else {
          ++i;
        }
        continue;
      }
      if (ch == '\\') {
        i = controlWord(i, false);
        continue;
      }
      if (ch == '\r' || ch == '\n') {
        ++i;
        continue;
      }
      text(ch);
      ++i;
    }
    while (Stack.size() > 1) endGroup();  // a text cut short
    // Writers end the last paragraph with \par: no empty paragraph of its own.
    QTextDocument& doc = OutDoc;
    // An empty block has length 1, its separator. Deleting the character before it joins it to the
    // paragraph above; a lone empty block stays.
    if (doc.blockCount() > 1 && doc.lastBlock().length() <= 1) {
      QTextCursor c(&doc);
      c.movePosition(QTextCursor::End);
      c.deletePreviousChar();
    }
    if (SkippedAny) Warn |= rvfwUnknownStyleProps;
    TQRichViewEdit::FormatDocument(OutDoc, OutStyle);
  }

 private:
  const std::string& Data;
  QTextDocument& OutDoc;
  TRVStyle& OutStyle;
  TRVReadWarnings& Warn;
  QTextCursor Cursor;
  std::vector<State> Stack;
  int SkippedDepth = 0;
  bool SkippedAny = false;
  std::map<int, std::string> Fonts;
  std::vector<TColor> Colours;  // index 0 automatic
  int Red = 0, Green = 0, Blue = 0;
  bool ColourStarted = false;
  std::string FontName;
  std::string FieldInst;
  PictureData Pict;
  // Text of the current run, with the state it was written in.
  QString Pending;
  CharProps PendingProps;
  std::string PendingLink;
  int UnicodeSkip = 0;

  State& st() { return Stack.back(); }

  // ---- styles
  int32_t textStyleFor(const CharProps& C) {
    TRVTextStyle t;
    t.StyleName = "Text Style";
    auto f = Fonts.find(C.Font);
    t.FontName = f != Fonts.end() && !f->second.empty() ? f->second : OutStyle.TextStyles[0].FontName;
    // Half-points round up to whole points: 21 gives (21 + 1) / 2 = 11.
    t.Size = std::clamp((C.HalfPoints + 1) / 2, 1, 1000);
    t.Style = C.Style;
    t.Color = C.Fore > 0 && size_t(C.Fore) < Colours.size() ? Colours[size_t(C.Fore)] : clBlack;
    t.BackColor = C.Back > 0 && size_t(C.Back) < Colours.size() ? Colours[size_t(C.Back)] : clNone;
    auto& table = OutStyle.TextStyles;
    for (size_t i = 0; i < table.size(); ++i) {
      // The names are made equal first, so a style matches by its look whatever it is called.
      TRVTextStyle probe = table[i];
      probe.StyleName = t.StyleName;
      if (probe == t) return int32_t(i);
    }
    // With the table full, the text is kept in style 0 and loses its own look.
    if (table.size() >= size_t(MaxRichDocStyles)) return 0;
    table.push_back(t);
    return int32_t(table.size()) - 1;
  }

  int32_t paraStyleFor(const ParaProps& P) {
    TRVParaStyle p;
    p.StyleName = "Paragraph Style";
    p.Alignment = P.Alignment;
    // 15 twips make one pixel at 96 per inch: \li720 gives 48. The division drops the rest, so 100
    // gives 6.
    p.LeftIndent = P.Left / 15;
    p.RightIndent = P.Right / 15;
    p.FirstIndent = P.First / 15;
    p.SpaceBefore = P.Before / 15;
    p.SpaceAfter = P.After / 15;
    // Multiple spacing comes in 240ths of a line: \sl360\slmult1 gives 360 * 100 / 240 = 150
    // percent. Spacing without \slmult1, and zero or negative values, give 100.
    p.LineSpacing = P.LineMultiple && P.LineSpacing > 0 ? std::clamp(P.LineSpacing * 100 / 240, 10, 1000) : 100;
    p.DefStyleNo = 0;
    // Must run before the search: the table holds clamped entries, so an unclamped one would not
    // be found again and would be added once more for later paragraphs.
    ClampParaStyleLengths(p);
    auto& table = OutStyle.ParaStyles;
    for (size_t i = 0; i < table.size(); ++i) {
      TRVParaStyle probe = table[i];
      probe.StyleName = p.StyleName;
      if (probe == p) return int32_t(i);
    }
    if (table.size() >= size_t(MaxRichDocStyles)) return 0;
    table.push_back(p);
    return int32_t(table.size()) - 1;
  }

  // The look of the styles is given right away (as FormatDocument would give
  // it at the end, which then finds nothing to change): a document of many
  // paragraphs is not gone over twice.
  std::vector<QTextCharFormat> TextFormats;                 // by text style
  std::vector<std::optional<QTextBlockFormat>> ParaFormats;  // by paragraph style
  int32_t BlockStyle = -1;  // paragraph style of the current block: the one before it ended
  // The cache stays right because reading appends styles and does not alter existing ones. Use the
  // returned reference at once: a later call may grow the vector and move its elements.
  const QTextCharFormat& textFormat(int32_t T) {
    const auto& table = OutStyle.TextStyles;
    while (TextFormats.size() < table.size())
      TextFormats.push_back(TQRichViewEdit::CharFormatOf(table[TextFormats.size()], int32_t(TextFormats.size())));
    return TextFormats[size_t(T)];
  }
  const QTextBlockFormat& paraFormat(int32_t P) {
    if (ParaFormats.size() <= size_t(P)) ParaFormats.resize(size_t(P) + 1);
    if (!ParaFormats[size_t(P)]) ParaFormats[size_t(P)] = TQRichViewEdit::BlockFormatOf(OutStyle.ParaStyles[size_t(P)], P);
    return *ParaFormats[size_t(P)];
  }

  QTextCharFormat formatFor(const CharProps& C, const std::string& Link) {
    QTextCharFormat f;
    const int32_t t = textStyleFor(C);
    f.setProperty(TQRichViewEdit::TextStyleNoProperty, t);
    if (!Link.empty()) {
      f.setProperty(TagProperty, QString::fromStdString(Link));
      f.setAnchor(true);
      f.setAnchorHref(QString::fromStdString(Link));
    }
    return TQRichViewEdit::RestyledCharFormat(std::move(f), textFormat(t));
  }

  // ---- text
  void text(char Ch) {
    if (UnicodeSkip > 0) {
      --UnicodeSkip;
      return;
    }
    if (st().Destination == Dest::FontTable) {
      if (Ch == ';') {
        Fonts[st().FontNo] = FontName;
        FontName.clear();
      } else if (FontName.size() < 256) {
        FontName += Ch;
      }
      return;
    }
    if (st().Destination == Dest::ColourTable) {
      if (Ch == ';') {
        // Red is the low byte: 255, 128, 0 gives 255 + 128 * 256 = 33023. An entry with no control
        // word before its semicolon, often the first, becomes clNone.
        Colours.push_back(ColourStarted ? TColor(Red | (Green << 8) | (Blue << 16)) : clNone);
        Red = Green = Blue = 0;
        ColourStarted = false;
      }
      return;
    }
    if (st().Destination == Dest::Picture) {
      if (std::isxdigit(static_cast<unsigned char>(Ch))) {
        // Two digits make a byte, hence twice the byte limit. Digits past it are dropped, and the
        // picture is reported as invalid when its group ends.
        if (Pict.Hex.size() >= size_t(MaxRichDocPictureBytes) * 2)
          Pict.TooLarge = true;
        else
          Pict.Hex += Ch;
      }
      return;
    }
    if (st().Destination == Dest::FieldInst) {
      if (FieldInst.size() < 4096) FieldInst += Ch;
      return;
    }
    if (st().Destination != Dest::Text) return;
    // High bytes are read as Windows-1252, whatever character set the font entry names.
    if (static_cast<unsigned char>(Ch) >= 0x80)
      appendText(QString::fromStdString(Windows1252ToUtf8(std::string_view(&Ch, 1))));
    else
      appendText(QString(QChar::fromLatin1(Ch)));
  }

  void appendText(const QString& S) {
    if (st().Destination == Dest::FieldInst) {
      if (FieldInst.size() < 4096) FieldInst += S.toStdString();
      return;
    }
    if (st().Destination == Dest::FontTable) {
      if (FontName.size() < 256) FontName += S.toStdString();
      return;
    }
    if (st().Destination != Dest::Text) return;
    if (st().Char.Hidden) {
      hiddenText(S);
      return;
    }
    // A run is cut when the look or link really differs, not at the control words themselves:
    // \b\b0 between two letters leaves one run.
    if (!Pending.isEmpty() && (PendingProps != st().Char || PendingLink != st().Link)) flushText();
    PendingProps = st().Char;
    PendingLink = st().Link;
    Pending += S;
  }

  // Hidden "CDID=<stamp>" right after "_____" turns those underscores into a curve link.
  QString Hidden;
  void hiddenText(const QString& S) { Hidden += S; }
  // Called when \v is met and when a text group closes. Hidden text that is no curve stamp is
  // dropped. The pending run is inserted before the search, as the underscores may still be in it.
  void flushHidden() {
    if (Hidden.isEmpty()) return;
    int64_t stamp = 0;
    const std::string tag = Hidden.trimmed().toStdString();
    Hidden.clear();
    if (!CurveLinkStamp(tag, stamp)) return;
    flushText();
    QTextDocument& doc = OutDoc;
    const int pos = Cursor.position();
    const QString link = QString::fromLatin1(SCurveLinkText);
    // The link's look just before: "_____" in the same paragraph, or a picture.
    QTextCursor look(&doc);
    look.setPosition(pos);
    QTextCursor at(&doc);
    at.setPosition(pos);
    if (pos > 0 && doc.characterAt(pos - 1) == QChar::ObjectReplacementCharacter && at.charFormat().isImageFormat()) {
      look.setPosition(pos - 1, QTextCursor::KeepAnchor);
    } else {
      if (pos - look.block().position() < link.size()) return;
      look.setPosition(pos - int(link.size()), QTextCursor::KeepAnchor);
      if (look.selectedText() != link) return;
      // A cursor's charFormat is that of the character before it, so this one stands just after
      // the first underscore: at position 12 with five underscores, the selection is 7 to 12 and
      // the cursor is at 8.
      at.setPosition(pos - int(link.size()) + 1);
    }
    QTextCharFormat base = at.charFormat();
    if (base.isImageFormat()) {
      // An image format would bring the picture's name and size along. The link takes over just
      // the text style number, 0 if there is none.
      base = QTextCharFormat();
      base.setProperty(TQRichViewEdit::TextStyleNoProperty, at.charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty));
    }
    look.insertText(QString(QChar::ObjectReplacementCharacter), CurveLinkFormat(base, stamp));
    Cursor.movePosition(QTextCursor::End);
  }

  void flushText() {
    if (Pending.isEmpty()) return;
    Cursor.insertText(Pending, formatFor(PendingProps, PendingLink));
    Pending.clear();
  }

  void finishParagraph() {
    // The paragraph's properties are read as they stand at its end, so a \qc after the first words
    // still centres the whole paragraph.
    const int32_t p = paraStyleFor(st().Para);
    // A new block has the format of the one before.
    if (p != BlockStyle) Cursor.setBlockFormat(paraFormat(p));
    BlockStyle = p;
    // The paragraph mark's look: a text style it names, else its paragraph style's;
    // worked out once for each format the marks have.
    auto [it, added] = MarkFormats.try_emplace(int64_t(Cursor.block().charFormatIndex()) << 32 | uint32_t(p));
    if (added) {
      const QTextCharFormat bcf = Cursor.blockCharFormat();
      const auto& styles = OutStyle;
      auto valid = [&](int32_t T) { return T >= 0 && size_t(T) < styles.TextStyles.size() ? T : 0; };
      const int32_t t = bcf.hasProperty(TQRichViewEdit::TextStyleNoProperty)
                            ? valid(bcf.intProperty(TQRichViewEdit::TextStyleNoProperty))
                            : valid(styles.ParaStyles[size_t(p)].DefStyleNo);
      QTextCharFormat styled = TQRichViewEdit::RestyledCharFormat(bcf, textFormat(t));
      if (styled != bcf) it->second = std::move(styled);
    }
    if (it->second) Cursor.setBlockCharFormat(*it->second);
  }
  // The key packs the mark's format index into the high 32 bits and the paragraph style into the
  // low ones: index 3 with style 2 is 3 * 2^32 + 2. Both are needed, since a mark without a text
  // style takes its paragraph style's.
  std::unordered_map<int64_t, std::optional<QTextCharFormat>> MarkFormats;  // null: stays

  // The order matters: the pending run must be inserted before its block is left, and the format
  // set before insertBlock, because the new block starts with a copy of it and BlockStyle relies
  // on that.
  void paragraph() {
    flushText();
    finishParagraph();
    Cursor.insertBlock();
  }

  // ---- groups
  void endGroup() {
    // The bottom state stays, so st() has something to return however many closing braces come.
    if (Stack.size() <= 1) return;  // an unbalanced brace
    if (st().Destination == Dest::Text) flushHidden();
    flushText();
    // The outermost group is ending: a last paragraph without \par gets its format here.
    if (Stack.size() == 2 && st().Destination == Dest::Text) finishParagraph();
    const State done = Stack.back();
    Stack.pop_back();
    // Groups nested in \pict inherit its destination, so the picture is built when the outermost
    // of them closes. The state is popped by then, and picture() sees the surrounding group's
    // destination, look and link.
    if (done.Destination == Dest::Picture && (Stack.empty() || Stack.back().Destination != Dest::Picture))
      picture();
    if (done.Destination == Dest::FontTable && done.FontNo >= 0 && !FontName.empty()) {
      Fonts[done.FontNo] = FontName;
      FontName.clear();
    }
    // The address goes to the enclosing \field group, where \fldrslt picks it up: in
    // {\field{\*\fldinst HYPERLINK "a"}{\fldrslt x}} the x gets the tag a.
    if (done.Destination == Dest::FieldInst && Stack.back().Destination != Dest::FieldInst) {
      Stack.back().FieldUrl = hyperlinkOf(FieldInst);
      FieldInst.clear();
    }
    if (done.IsFieldResult) flushText();
  }

  // Other field kinds and addresses without quotes give an empty string, and the field's result
  // then becomes text without a link.
  static std::string hyperlinkOf(const std::string& Inst) {
    const size_t h = Inst.find("HYPERLINK");
    if (h == std::string::npos) return {};
    size_t a = Inst.find('"', h);
    if (a == std::string::npos) return {};
    const size_t b = Inst.find('"', a + 1);
    if (b == std::string::npos) return {};
    return Inst.substr(a + 1, b - a - 1);
  }

  void picture() {
    PictureData p = std::move(Pict);
    Pict = PictureData{};
    if (p.TooLarge) {
      Warn |= rvfwInvalidPicture;
      return;
    }
    if (st().Destination != Dest::Text) return;  // e.g. the copy for old readers
    if (p.Kind != "png" && p.Kind != "jpeg") {
      Warn |= rvfwUnknownPicture;
      return;
    }
    QByteArray bytes = p.Binary.isEmpty() ? QByteArray::fromHex(QByteArray::fromStdString(p.Hex)) : p.Binary;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, p.Kind == "png" ? "png" : "jpeg");
    const QSize s = r.size();
    QImage img;
    // The size is asked for before decoding, so an oversized picture is refused before its pixels
    // are read. 16384 by 4096 is exactly the allowed 64 * 2^20 pixels; one more row is too many.
    if (!s.isValid() || s.width() > MaxRichDocPictureSide || s.height() > MaxRichDocPictureSide ||
        int64_t(s.width()) * s.height() > (64LL << 20) || !r.read(&img) || img.isNull()) {
      Warn |= rvfwInvalidPicture;
      return;
    }
    flushText();
    const QString name = "picture" + QString::number(++PictureCount);
    OutDoc.addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.merge(formatFor(st().Char, st().Link));
    f.setName(name);
    if (p.GoalW > 0 && p.GoalH > 0) {
      // A goal of 2880 twips is 192 pixels, and a scale of 50 makes it 96. Unless both goals are
      // given, no size is set.
      f.setWidth(std::min(1e5, p.GoalW / 15.0 * p.ScaleX / 100.0));
      f.setHeight(std::min(1e5, p.GoalH / 15.0 * p.ScaleY / 100.0));
    }
    Cursor.insertImage(f);
  }
  int PictureCount = 0;

  // ---- control words
  size_t controlWord(size_t I, bool SkippingOnly) {
    const size_t n = Data.size();
    size_t i = I + 1;
    if (i >= n) return n;
    const char c = Data[i];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++i;
      if (SkippingOnly) return i;
      symbol(c, i);
      // symbol() reads the two hex digits but cannot move the position, so they are stepped over
      // here. Characters that are not two hex digits stay and are read as text.
      if (c == '\'' && i + 2 <= n && std::isxdigit(static_cast<unsigned char>(Data[i])) &&
          std::isxdigit(static_cast<unsigned char>(Data[i + 1])))
        i += 2;
      return i;
    }
    const size_t start = i;
    while (i < n && std::isalpha(static_cast<unsigned char>(Data[i])) && i - start < 32) ++i;
    const std::string word = Data.substr(start, i - start);
    bool hasParam = false;
    int64_t param = 0;
    bool negative = false;
    if (i < n && Data[i] == '-') {
      negative = true;
      ++i;
    }
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(Data[i]))) {
      // Digits after the tenth are consumed but not added, which keeps the 64-bit value from
      // overflowing; 9999999999 is then held to INT_MAX.
      if (digits < 10) param = param * 10 + (Data[i] - '0');
      ++digits;
      ++i;
      hasParam = true;
    }
    if (negative) param = -param;
    param = std::clamp<int64_t>(param, INT_MIN, INT_MAX);
    // One space ends a control word and belongs to it; a second one is text.
    if (i < n && Data[i] == ' ') ++i;
    if (word == "bin") {
      // Raw bytes: taken for a picture, skipped otherwise; never beyond the data.
      const int64_t count = std::max<int64_t>(0, param);
      const size_t take = size_t(std::min<int64_t>(count, int64_t(n - i)));
      if (!SkippingOnly && st().Destination == Dest::Picture) {
        if (take > size_t(MaxRichDocPictureBytes))
          Pict.TooLarge = true;
        else
          Pict.Binary.append(Data.data() + i, qsizetype(take));
      }
      return i + take;
    }
    if (SkippingOnly) return i;
    if (UnicodeSkip > 0) {  // a control word counts as one skipped character
      --UnicodeSkip;
      return i;
    }
    word_(word, hasParam, int(param));
    return i;
  }

  void symbol(char C, size_t I) {
    switch (C) {
      case '\\': case '{': case '}': text(C); break;
      case '~': appendText(QString(QChar(0xA0))); break;
      case '_': appendText(QString(QChar(0x2011))); break;
      case '-': break;
      case '*': PendingStar = true; break;
      // A backslash before a line end acts as \par, while Run passes over a bare line end.
      case '\n': case '\r': if (st().Destination == Dest::Text) paragraph(); break;
      case '\'': {
        if (I + 2 > Data.size()) return;
        const std::string h = Data.substr(I, 2);
        if (!std::isxdigit(static_cast<unsigned char>(h[0])) || !std::isxdigit(static_cast<unsigned char>(h[1]))) return;
        const char b = char(std::stoi(h, nullptr, 16));
        if (UnicodeSkip > 0) {
          --UnicodeSkip;
          return;
        }
        if (st().Destination == Dest::Picture) return;
        if (static_cast<unsigned char>(b) < 0x80)
          appendText(QString(QChar::fromLatin1(b)));
        else
          appendText(QString::fromStdString(Windows1252ToUtf8(std::string_view(&b, 1))));
        break;
      }
      default: break;
    }
  }
  bool PendingStar = false;

  void word_(const std::string& W, bool HasParam, int P) {
    State& s = st();
    const bool on = !HasParam || P != 0;
    const bool star = PendingStar;
    PendingStar = false;
    // Destinations
    if (W == "rtf") {
      s.Destination = Dest::Text;
      return;
    }
    if (W == "fonttbl") { s.Destination = Dest::FontTable; return; }
    if (W == "colortbl") { s.Destination = Dest::ColourTable; return; }
    if (W == "pict") {
      s.Destination = Dest::Picture;
      Pict = PictureData{};
      return;
    }
    if (W == "shppict") { s.Destination = Dest::Text; return; }
    if (W == "fldinst") { s.Destination = Dest::FieldInst; FieldInst.clear(); return; }
    if (W == "fldrslt") {
      s.Destination = Dest::Text;
      s.IsFieldResult = true;
      // The state below is the \field group's, where endGroup left the address. Groups nested in
      // the result inherit the link by the copy of the state.
      if (Stack.size() >= 2) s.Link = Stack[Stack.size() - 2].FieldUrl;
      return;
    }
    if (W == "field") { s.IsField = true; return; }
    static const char* const skipped[] = {"stylesheet", "info", "header", "footer", "headerl", "headerr", "headerf",
                                          "footerl", "footerr", "footerf", "footnote", "annotation", "listtable",
                                          "listoverridetable", "rsidtbl", "themedata", "colorschememapping",
                                          "latentstyles", "datastore", "xmlnstbl", "generator", "nonshppict",
                                          "object", "objdata", "filetbl", "revtbl", "pgdsctbl", "bkmkstart",
                                          "bkmkend", "mmathPr", "pntext", "pntxta", "pntxtb", "fldtype"};
    // Tested before the star, so a known group such as \*\generator is dropped without the warning
    // that SkippedAny leads to.
    for (const char* k : skipped)
      if (W == k) {
        s.Destination = Dest::Skip;
        return;
      }
    if (star) {  // an ignorable destination we do not know
      s.Destination = Dest::Skip;
      SkippedAny = true;
      return;
    }
    if (s.Destination == Dest::FontTable) {
      if (W == "f") {
        s.FontNo = P;
        FontName.clear();
      }
      return;
    }
    if (s.Destination == Dest::ColourTable) {
      // A control word marks the entry as given, so \red0\green0\blue0; is black and not clNone.
      ColourStarted = true;
      if (W == "red") Red = std::clamp(P, 0, 255);
      if (W == "green") Green = std::clamp(P, 0, 255);
      if (W == "blue") Blue = std::clamp(P, 0, 255);
      return;
    }
    if (s.Destination == Dest::Picture) {
      if (W == "pngblip") Pict.Kind = "png";
      else if (W == "jpegblip") Pict.Kind = "jpeg";
      else if (W == "wmetafile" || W == "emfblip" || W == "dibitmap" || W == "wbitmap" || W == "macpict")
        Pict.Kind = W;
      else if (W == "picwgoal") Pict.GoalW = std::clamp(P, 0, 1 << 24);
      else if (W == "pichgoal") Pict.GoalH = std::clamp(P, 0, 1 << 24);
      else if (W == "picscalex") Pict.ScaleX = std::clamp(P, 1, 1000);
      else if (W == "picscaley") Pict.ScaleY = std::clamp(P, 1, 1000);
      return;
    }
    if (s.Destination == Dest::FieldInst) return;
    // Character formatting
    if (W == "plain") { s.Char = CharProps{}; return; }
    if (W == "b") { setStyle(fsBold, on); return; }
    if (W == "i") { setStyle(fsItalic, on); return; }
    if (W == "ul") { setStyle(fsUnderline, on); return; }
    if (W == "ulnone") { setStyle(fsUnderline, false); return; }
    if (W == "strike") { setStyle(fsStrikeOut, on); return; }
    // Hidden text gathered so far is settled before the flag changes, while the underscores it
    // belongs to are still the last text read.
    if (W == "v") { if (s.Destination == Dest::Text) { flushHidden(); } s.Char.Hidden = on; return; }
    if (W == "f") { s.Char.Font = P; return; }
    if (W == "fs") { s.Char.HalfPoints = std::clamp(HasParam ? P : 24, 2, 2000); return; }
    if (W == "cf") { s.Char.Fore = std::max(0, P); return; }
    if (W == "cb" || W == "chcbpat" || W == "highlight") { s.Char.Back = std::max(0, P); return; }
    if (W == "uc") { s.SkipAfterUnicode = std::clamp(P, 0, 10); return; }
    if (W == "u") {
      // The parameter may be a signed 16-bit number: -3913 becomes 61623, which is U+F0B7.
      int code = P < 0 ? P + 65536 : P;
      if (code < 0 || code > 0xFFFF) code = 0xFFFD;
      const QChar q(char16_t(code & 0xFFFF));
      // U+FFFC would pose as an inline object and U+2029 would split the paragraph in insertText,
      // so both are left out, as is code 0. Their fallback characters are skipped all the same.
      if (q != QChar::ObjectReplacementCharacter && q != QChar::ParagraphSeparator && code != 0)
        appendText(QString(q));
      UnicodeSkip = s.SkipAfterUnicode;
      return;
    }
    // Paragraph formatting
    if (W == "pard") { s.Para = ParaProps{}; return; }
    if (W == "ql") { s.Para.Alignment = rvaLeft; return; }
    if (W == "qr") { s.Para.Alignment = rvaRight; return; }
    if (W == "qc") { s.Para.Alignment = rvaCenter; return; }
    if (W == "qj") { s.Para.Alignment = rvaJustify; return; }
    if (W == "li") { s.Para.Left = clampTwips(P); return; }
    if (W == "ri") { s.Para.Right = clampTwips(P); return; }
    if (W == "fi") { s.Para.First = clampTwips(P); return; }
    if (W == "sb") { s.Para.Before = clampTwips(P); return; }
    if (W == "sa") { s.Para.After = clampTwips(P); return; }
    if (W == "sl") { s.Para.LineSpacing = clampTwips(P); return; }
    if (W == "slmult") { s.Para.LineMultiple = on; return; }
    // Breaks and special characters
    if (s.Destination != Dest::Text) return;
    if (W == "par") { paragraph(); return; }
    if (W == "line") { appendText(QString(QChar(QChar::LineSeparator))); return; }
    if (W == "tab") { appendText(QStringLiteral("\t")); return; }
    if (W == "emdash") { appendText(QString(QChar(0x2014))); return; }
    if (W == "endash") { appendText(QString(QChar(0x2013))); return; }
    if (W == "bullet") { appendText(QString(QChar(0x2022))); return; }
    if (W == "lquote") { appendText(QString(QChar(0x2018))); return; }
    if (W == "rquote") { appendText(QString(QChar(0x2019))); return; }
    if (W == "ldblquote") { appendText(QString(QChar(0x201C))); return; }
    if (W == "rdblquote") { appendText(QString(QChar(0x201D))); return; }
  }

  // The bound also keeps later arithmetic, such as line spacing times 100, within an int.
  static int clampTwips(int P) { return std::clamp(P, -1000000, 1000000); }

  void setStyle(TFontStyles Bit, bool On) {
    TFontStyles& s = st().Char.Style;
    s = On ? TFontStyles(s | Bit) : TFontStyles(s & ~Bit);
  }
};

}  // namespace

bool LooksLikeRTF(const std::string& Data) {
  size_t i = 0;
  while (i < Data.size() && std::isspace(static_cast<unsigned char>(Data[i]))) ++i;
  // compare may start at the very end of the string and then finds no match, so empty or blank
  // input gives false.
  return Data.compare(i, 5, "{\\rtf") == 0;
}

bool LoadRichDocumentFromRTF(const std::string& Data, QTextDocument& Doc, TRVStyle& Style, TRVReadWarnings& Warnings) {
  Warnings = 0;
  if (!LooksLikeRTF(Data) || int64_t(Data.size()) > MaxRtfInputBytes) return false;
  const TUndoOff undo(Doc);
  try {
    // New styles are appended to the table passed in. If the read throws, the document is emptied
    // but the table keeps them.
    Reader(Data, Doc, Style, Warnings).Run();
  } catch (...) {
    // Stopped (an abort): what was read is no document.
    clearDocument(Doc);
    throw;
  }
  return true;
}

bool LoadRichDocumentFromRTF(const std::string& Data, TRichDocument& Out, TRVReadWarnings& Warnings) {
  return LoadRichDocumentFromRTF(Data, Out.Document(), Out.Style(), Warnings);
}

bool LoadRichEditFromRTF(const std::string& Data, TQRichViewEdit& Editor, TRVStyle Style, TRVReadWarnings& Warnings) {
  Warnings = 0;
  // The call below makes these tests too; here they keep refused input from touching the editor's
  // document or undo state, and the result of that call needs no check.
  if (!LooksLikeRTF(Data) || int64_t(Data.size()) > MaxRtfInputBytes) return false;
  QTextDocument& doc = *Editor.document();
  // One change that is no step to undo, laid out once at the end.
  const TUndoOff undo(doc);
  const TDocumentFill fill(doc);
  LoadRichDocumentFromRTF(Data, doc, Style, Warnings);
  // Style is this function's own copy, so an abort during reading leaves the editor's table as it
  // was. Format comes after the move because the document's indices refer to the new table.
  Editor.Style() = std::move(Style);
  Editor.Format();
  return true;
}

}  // namespace kelo
