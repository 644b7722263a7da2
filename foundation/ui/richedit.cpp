#include "foundation/ui/richedit.h"

#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <tuple>

#include "foundation/core/abort.h"
#include "foundation/core/layout.h"
#include "foundation/ui/procs.h"
#include "platform/dispatcher.h"

namespace kelo {

static_assert(TQRichViewEdit::ParaStyleNoProperty == QTextFormat::UserProperty + 1);
static_assert(TQRichViewEdit::TextStyleNoProperty == QTextFormat::UserProperty + 2);

namespace {

QColor toQColor(TColor C) {
  const TColor rgb = ColorToRGB(C);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

Qt::Alignment toQtAlignment(uint8_t A) {
  switch (A) {
    case rvaRight: return Qt::AlignRight;
    case rvaCenter: return Qt::AlignHCenter;
    case rvaJustify: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

// The char-format properties a text style owns; all others of a run are kept by Format.
QTextCharFormat restyled(QTextCharFormat F, const QTextCharFormat& StyleFormat) {
  for (int p : {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPointSize),
                int(QTextFormat::FontPixelSize), int(QTextFormat::FontWeight), int(QTextFormat::FontItalic),
                int(QTextFormat::FontUnderline), int(QTextFormat::TextUnderlineStyle),
                int(QTextFormat::ForegroundBrush), int(QTextFormat::BackgroundBrush)})
    F.clearProperty(p);
  F.merge(StyleFormat);
  return F;
}

// From this many changed blocks and runs on, a document is laid out anew
// rather than where it changed (Qt lays a document out lazily in steps of 1000 blocks).
constexpr size_t kManyChanges = 1000;

constexpr QTextOption::Flags kMarkFlags = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;

}  // namespace

// ---------------------------------------------------------------- TDocumentEditBlock

TDocumentEditBlock::TDocumentEditBlock(QTextDocument& Doc) : FCursor(new QTextCursor(&Doc)) { FCursor->beginEditBlock(); }

TDocumentEditBlock::~TDocumentEditBlock() {
  FCursor->endEditBlock();
  delete FCursor;
}

// ---------------------------------------------------------------- TDocumentFill

// A null page size makes Qt's document layout skip its work on every change;
// setting the real one back starts a layout of the whole document, lazily.
TDocumentFill::TDocumentFill(QTextDocument& Doc)
    : FDoc(Doc), FPageSize(Doc.pageSize()), FResting(!FPageSize.isNull()), FCursor(new QTextCursor(&Doc)) {
  if (FResting) FDoc.setPageSize(QSizeF(0, 0));
  FCursor->beginEditBlock();
}

TDocumentFill::~TDocumentFill() {
  // The change ends while the layout still rests, then the layout starts over.
  FCursor->endEditBlock();
  delete FCursor;
  // An editor that set its own page size meanwhile (a resize while a progress dialog
  // was served) keeps it.
  if (FResting && FDoc.pageSize().isNull()) FDoc.setPageSize(FPageSize);
}

// ---------------------------------------------------------------- TQRichViewEdit

QVariant TRVDocument::loadResource(int /*Type*/, const QUrl& /*Name*/) { return QVariant(); }

TQRichViewEdit::TQRichViewEdit(QWidget* Owner) : QTextEdit(Owner), FStyle(std::make_unique<TRVStyle>()) {
  setDocument(new TRVDocument(this));
  RichViewEditServer().Register(this);
  if (StyleManagerExists()) FEditorStyle = EditorStyleHooks().CreateCurrentEditorStyle();
  if (!FEditorStyle) {
    FEditorStyle = std::make_unique<TEditorStyleValue>();
    FEditorStyle->Reset();
  }
  Format();
  document()->clearUndoRedoStacks();  // a new editor has nothing to undo
}

TQRichViewEdit::~TQRichViewEdit() {
  FEditorStyle.reset();
  RichViewEditServer().Unregister(this);
}

TQRichViewEdit::TClipboardHooks& TQRichViewEdit::ClipboardHooks() {
  static TClipboardHooks hooks;
  return hooks;
}

QMimeData* TQRichViewEdit::createMimeDataFromSelection() const {
  if (ClipboardHooks().Create)
    if (QMimeData* m = ClipboardHooks().Create(*this)) return m;
  return QTextEdit::createMimeDataFromSelection();
}

bool TQRichViewEdit::canInsertFromMimeData(const QMimeData* Source) const {
  if (ClipboardHooks().CanInsert && ClipboardHooks().CanInsert(*this, Source)) return true;
  return QTextEdit::canInsertFromMimeData(Source);
}

void TQRichViewEdit::insertFromMimeData(const QMimeData* Source) {
  // Data of no format at all (an empty clipboard) would end the program inside Qt's own insertion.
  if (!Source || Source->formats().isEmpty()) return;
  if (ClipboardHooks().Insert && ClipboardHooks().Insert(*this, Source)) return;
  QTextEdit::insertFromMimeData(Source);
}

void TQRichViewEdit::SetShowFormattingMarks(bool Show) {
  QTextOption opt = document()->defaultTextOption();
  QTextOption::Flags flags = opt.flags();
  if (Show)
    flags |= kMarkFlags;
  else
    flags &= ~kMarkFlags;
  opt.setFlags(flags);
  document()->setDefaultTextOption(opt);
}

bool TQRichViewEdit::ShowFormattingMarks() const {
  return (document()->defaultTextOption().flags() & kMarkFlags) == kMarkFlags;
}

intptr_t TQRichViewEdit::Perform(uint32_t Msg, intptr_t /*WParam*/, intptr_t LParam) {
  if (Msg != CM_RichEditStyleManager) return 0;
  if (LParam == 2) {
    // A copy: the modal dialog may free this editor.
    const std::string name = FEditorStyle->StyleName();
    ShowStyleManager(true, TEditorStyleValue::StyleKind, name);
  }
  return 1;
}

int32_t TQRichViewEdit::validPara(int32_t No) const {
  return No >= 0 && size_t(No) < FStyle->ParaStyles.size() ? No : 0;
}

int32_t TQRichViewEdit::validText(int32_t No) const {
  return No >= 0 && size_t(No) < FStyle->TextStyles.size() ? No : 0;
}

QTextBlockFormat TQRichViewEdit::BlockFormatOf(const TRVParaStyle& S, int32_t ParaStyleNo) {
  QTextBlockFormat f;
  f.setProperty(ParaStyleNoProperty, ParaStyleNo);
  f.setAlignment(toQtAlignment(S.Alignment));
  f.setLeftMargin(S.LeftIndent);
  f.setRightMargin(S.RightIndent);
  f.setTextIndent(S.FirstIndent);
  f.setTopMargin(S.SpaceBefore);
  f.setBottomMargin(S.SpaceAfter);
  if (S.LineSpacingType == rvlsPercent && S.LineSpacing > 0)
    f.setLineHeight(S.LineSpacing, QTextBlockFormat::ProportionalHeight);
  return f;
}

QTextCharFormat TQRichViewEdit::RestyledCharFormat(QTextCharFormat Format, const QTextCharFormat& StyleFormat) {
  return restyled(std::move(Format), StyleFormat);
}

QTextCharFormat TQRichViewEdit::CharFormatOf(const TRVTextStyle& S, int32_t TextStyleNo) {
  QTextCharFormat f;
  f.setProperty(TextStyleNoProperty, TextStyleNo);
  f.setFontFamilies(QStringList{QString::fromStdString(S.FontName)});
  f.setFontPointSize(S.Size > 0 ? S.Size : 10);
  f.setFontWeight((S.Style & fsBold) ? QFont::Bold : QFont::Normal);
  f.setFontItalic(S.Style & fsItalic);
  f.setFontUnderline(S.Style & fsUnderline);
  if (S.Color != clNone) f.setForeground(toQColor(S.Color));
  if (S.BackColor != clNone) f.setBackground(toQColor(S.BackColor));
  return f;
}

void TQRichViewEdit::FormatDocument(QTextDocument& Doc, const TRVStyle& Style) {
  auto valid = [](int32_t No, size_t Count) { return No >= 0 && size_t(No) < Count ? No : 0; };
  const size_t nPara = Style.ParaStyles.size(), nText = Style.TextStyles.size();
  // Each distinct format of the document is looked at once: what it becomes,
  // or null when it stays. Only what differs is set, so that a document
  // formatted before stays untouched.
  struct ParaFormat {
    std::optional<QTextBlockFormat> New;
    int DefText = 0;
  };
  std::unordered_map<int, ParaFormat> paraFormats;
  std::unordered_map<int64_t, std::optional<QTextCharFormat>> charFormats;  // by format and default text style
  std::vector<std::optional<QTextCharFormat>> textFormats(nText);
  auto textFormat = [&](int T) -> const QTextCharFormat& {
    if (!textFormats[size_t(T)]) textFormats[size_t(T)] = CharFormatOf(Style.TextStyles[size_t(T)], T);
    return *textFormats[size_t(T)];
  };
  auto paraFormat = [&](const QTextBlock& B) -> const ParaFormat& {
    auto [it, added] = paraFormats.try_emplace(B.blockFormatIndex());
    if (added) {
      const QTextBlockFormat old = B.blockFormat();
      const int p = valid(old.intProperty(ParaStyleNoProperty), nPara);
      it->second.DefText = valid(Style.ParaStyles[size_t(p)].DefStyleNo, nText);
      QTextBlockFormat f = BlockFormatOf(Style.ParaStyles[size_t(p)], p);
      if (f != old) it->second.New = std::move(f);
    }
    return it->second;
  };
  // Format() gives the format of Index, asked for only the first time.
  auto newCharFormat = [&](int Index, int DefText, auto&& Format) -> const QTextCharFormat* {
    auto [it, added] = charFormats.try_emplace(int64_t(Index) << 32 | uint32_t(DefText));
    if (added) {
      const QTextCharFormat old = Format();
      const int t = old.hasProperty(TextStyleNoProperty) ? valid(old.intProperty(TextStyleNoProperty), nText) : DefText;
      QTextCharFormat f = restyled(old, textFormat(t));
      if (f != old) it->second = std::move(f);
    }
    return it->second ? &*it->second : nullptr;
  };
  // Collect first: setting formats merges and splits fragments under an iterator.
  struct Change {
    int Pos, Len;  // Len 0: the block at Pos
    const QTextBlockFormat* Block;
    const QTextCharFormat* Char;
  };
  std::vector<Change> changes;
  // (a block takes up to some microseconds: a poll every few thousand answers within milliseconds)
  constexpr int64_t kPollBlocks = int64_t{1} << 12;
  int64_t polls = 0;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    if ((polls++ & (kPollBlocks - 1)) == 0) PollAbort();
    const ParaFormat& pf = paraFormat(b);
    const int defText = pf.DefText;
    const QTextBlockFormat* nbf = pf.New ? &*pf.New : nullptr;
    const QTextCharFormat* nbcf = newCharFormat(b.charFormatIndex(), defText, [&] { return b.charFormat(); });
    if (nbf || nbcf) changes.push_back({b.position(), 0, nbf, nbcf});
    if (b.length() <= 1) continue;  // no text
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!fr.isValid()) continue;
      const QTextCharFormat* ncf = newCharFormat(fr.charFormatIndex(), defText, [&] { return fr.charFormat(); });
      if (ncf) changes.push_back({fr.position(), fr.length(), nullptr, ncf});
    }
  }
  if (changes.empty()) return;
  // Many changes are laid out anew from the start; a few where they are.
  std::optional<TDocumentFill> fill;
  std::optional<TDocumentEditBlock> edit;
  if (changes.size() >= kManyChanges)
    fill.emplace(Doc);
  else
    edit.emplace(Doc);
  QTextCursor c(&Doc);
  // Blocks first, then runs, as their positions stay.
  for (int pass = 0; pass < 2; ++pass)
    for (const Change& ch : changes) {
      if ((ch.Len == 0) != (pass == 0)) continue;
      if ((polls++ & (kPollBlocks - 1)) == 0) PollAbort();
      c.setPosition(ch.Pos);
      if (ch.Len == 0) {
        if (ch.Block) c.setBlockFormat(*ch.Block);
        if (ch.Char) c.setBlockCharFormat(*ch.Char);
      } else {
        c.setPosition(ch.Pos + ch.Len, QTextCursor::KeepAnchor);
        c.setCharFormat(*ch.Char);
      }
    }
}

void TQRichViewEdit::Format() {
  FormatDocument(*document(), *FStyle);
  // Text typed next follows the style at the caret, now with its new look.
  // With a selection Qt would apply the format to the selected items and wipe
  // what they hold (tags, pictures, objects); typing replaces them anyway.
  QTextCursor tc = textCursor();
  if (tc.hasSelection()) return;
  const QTextCharFormat cur = tc.charFormat();
  const int t = cur.hasProperty(TextStyleNoProperty) ? validText(cur.intProperty(TextStyleNoProperty)) : 0;
  setCurrentCharFormat(CharFormatOf(FStyle->TextStyles[t], t));
}

void TQRichViewEdit::AddParagraph(const std::string& Text, int32_t TextStyleNo, int32_t ParaStyleNo) {
  const int32_t p = validPara(ParaStyleNo);
  const int32_t t = validText(TextStyleNo);
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  const bool useFirst = document()->isEmpty() && document()->blockCount() == 1;
  if (useFirst)
    c.setBlockFormat(BlockFormatOf(FStyle->ParaStyles[p], p));
  else
    c.insertBlock(BlockFormatOf(FStyle->ParaStyles[p], p));
  const QTextCharFormat cf = CharFormatOf(FStyle->TextStyles[t], t);
  c.setBlockCharFormat(cf);
  c.insertText(QString::fromStdString(Text), cf);
}

void TQRichViewEdit::AddText(const std::string& Text, int32_t TextStyleNo) {
  const int32_t t = validText(TextStyleNo);
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  c.insertText(QString::fromStdString(Text), CharFormatOf(FStyle->TextStyles[t], t));
}

void TQRichViewEdit::ApplyParaStyleNo(int32_t ParaStyleNo) {
  const int32_t p = validPara(ParaStyleNo);
  QTextCursor c = textCursor();
  c.setBlockFormat(BlockFormatOf(FStyle->ParaStyles[p], p));
}

void TQRichViewEdit::ApplyTextStyleNo(int32_t TextStyleNo) {
  const int32_t t = validText(TextStyleNo);
  const QTextCharFormat cf = CharFormatOf(FStyle->TextStyles[t], t);
  QTextCursor c = textCursor();
  if (c.hasSelection()) c.setCharFormat(cf);
  setCurrentCharFormat(cf);
}

int32_t TQRichViewEdit::ParagraphCount() const { return document()->blockCount(); }

int32_t TQRichViewEdit::ParaStyleNoOf(int32_t Paragraph) const {
  const QTextBlock b = document()->findBlockByNumber(Paragraph);
  return b.isValid() ? validPara(b.blockFormat().intProperty(ParaStyleNoProperty)) : -1;
}

int32_t TQRichViewEdit::TextStyleNoAt(int32_t Pos) const {
  const QTextBlock b = document()->findBlock(Pos);
  if (!b.isValid()) return -1;
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment fr = it.fragment();
    if (fr.isValid() && Pos >= fr.position() && Pos < fr.position() + fr.length())
      return validText(fr.charFormat().intProperty(TextStyleNoProperty));
  }
  return validText(b.charFormat().intProperty(TextStyleNoProperty));
}

// ---------------------------------------------------------------- free routines

void ApplyEditorStyle(TQRichViewEdit& Editor) {
  TRVStyle& s = Editor.Style();
  const TEditorParaParamClass& E = Editor.EditorStyle().ParaParam();
  // The derived styles are compared with the base before the base changes.
  for (size_t i = 1; i < s.ParaStyles.size(); ++i) E.ApplyToDerivedParaStyle(s.ParaStyles[0], s.ParaStyles[i]);
  E.ApplyToParaStyle(s.ParaStyles[0]);
  for (size_t i = 1; i < s.TextStyles.size(); ++i) E.ApplyToDerivedTextStyle(s.TextStyles[0], s.TextStyles[i]);
  E.ApplyToTextStyle(s.TextStyles[0]);
  s.ParaStyles[0].DefStyleNo = 0;
  Editor.Format();
}

std::string GetEditorStyleName(const TQRichViewEdit& Editor) { return Editor.EditorStyle().StyleName(); }

void PostToEditor(TQRichViewEdit* Editor, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  if (!Editor) return;
  QPointer<TQRichViewEdit> guard(Editor);
  platform::QueueMainThreadCall([guard, Msg, WParam, LParam] {
    if (guard) guard->Perform(Msg, WParam, LParam);
  });
}

void AssignEditorStyleDialog(TQRichViewEdit& Editor) {
  if (!StyleManagerExists()) return;
  if (ShowAssignEditorStyles(&Editor) != 0) SendToMainForm(0);
}

// ---------------------------------------------------------------- server

void TQRichViewEdit_Server::Register(TQRichViewEdit* Editor) {
  if (Editor && std::find(FEditors.begin(), FEditors.end(), Editor) == FEditors.end()) FEditors.push_back(Editor);
}

void TQRichViewEdit_Server::Unregister(TQRichViewEdit* Editor) {
  FEditors.erase(std::remove(FEditors.begin(), FEditors.end(), Editor), FEditors.end());
}

void TQRichViewEdit_Server::ApplyEditorStyleToAll() {
  // A copy: applying a style may create or free editors (e.g. through a repaint handler).
  const std::vector<TQRichViewEdit*> editors = FEditors;
  for (TQRichViewEdit* e : editors)
    if (std::find(FEditors.begin(), FEditors.end(), e) != FEditors.end()) ApplyEditorStyle(*e);
}

TQRichViewEdit_Server& RichViewEditServer() {
  static TQRichViewEdit_Server server;
  return server;
}

}  // namespace kelo
