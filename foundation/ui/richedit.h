#pragma once
// The rich-text editor of the program's documents, on QTextEdit.
//
// Document model: every block (paragraph) of the QTextDocument carries the
// index of its paragraph style in the block-format property ParaStyleNoProperty,
// every run of text the index of its text style in the char-format property
// TextStyleNoProperty. The styles themselves live in the editor's TRVStyle
// table (richeditstyles.h); Format() rewrites the visible block and char
// formats from the table, so a change of a style reaches every paragraph and
// run that names it. Missing or out-of-range indices count as 0 (the base).
//
// Every editor holds its own copy of an editor style (editorstyle.h);
// ApplyEditorStyle turns it into the base styles and carries the change into
// the derived styles. The server lists all live editors.
//
// Building on it: add styles to Style(), put text in with AddParagraph /
// AddText or the selection operations, and call Format() after changing a
// style of the table so the document shows it.
#include <QSizeF>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/editorstyle.h"
#include "foundation/ui/richeditstyles.h"

class QMimeData;
class QTextBlockFormat;
class QTextCursor;
class QTextCharFormat;

namespace kelo {

// The QTextDocument of every rich-text editor and document: resources come only
// from what was added to the document (embedded pictures); nothing is loaded
// from files or other URLs named by a document or by pasted HTML.
class TRVDocument : public QTextDocument {
 public:
  explicit TRVDocument(QObject* Parent = nullptr) : QTextDocument(Parent) {}

 protected:
  QVariant loadResource(int Type, const QUrl& Name) override;
};

// Gathers the changes made while it lives into one change of Doc: a document
// filled block by block is then laid out once, not once for every block (which
// takes time growing with the square of the blocks). Ends also when unwinding.
class TDocumentEditBlock {
 public:
  explicit TDocumentEditBlock(QTextDocument& Doc);
  ~TDocumentEditBlock();
  TDocumentEditBlock(const TDocumentEditBlock&) = delete;
  TDocumentEditBlock& operator=(const TDocumentEditBlock&) = delete;

 private:
  QTextCursor* FCursor;
};

// Undo and redo off while it lives (what was recorded goes), as they were afterwards.
class TUndoOff {
 public:
  explicit TUndoOff(QTextDocument& Doc) : FDoc(Doc), FWas(Doc.isUndoRedoEnabled()) { Doc.setUndoRedoEnabled(false); }
  ~TUndoOff() { FDoc.setUndoRedoEnabled(FWas); }
  TUndoOff(const TUndoOff&) = delete;
  TUndoOff& operator=(const TUndoOff&) = delete;

 private:
  QTextDocument& FDoc;
  bool FWas;
};

// For filling or reformatting much of a document: the changes gather into one
// (as TDocumentEditBlock) and the document's layout rests meanwhile. At the
// end the document is laid out anew from its start, which an editor does only
// as far as it shows and the rest step by step while idle; one change over the
// whole document would instead be laid out at once, which takes seconds from
// some 10^5 paragraphs on. Nested fills of one document rest with the
// outermost. Undo recording is left as it is.
class TDocumentFill {
 public:
  explicit TDocumentFill(QTextDocument& Doc);
  ~TDocumentFill();
  TDocumentFill(const TDocumentFill&) = delete;
  TDocumentFill& operator=(const TDocumentFill&) = delete;

 private:
  QTextDocument& FDoc;
  QSizeF FPageSize;
  bool FResting;
  QTextCursor* FCursor;
};

// Sent to an editor: with LParam 2 it opens the style manager on its editor style.
constexpr uint32_t CM_RichEditStyleManager = 36866;
// Sent to the main form when an editor style was assigned to an editor.
constexpr uint32_t CM_EditorStyleAssigned = 36867;

class TQRichViewEdit : public QTextEdit {
 public:
  // Block- and char-format properties holding the style indices.
  static constexpr int ParaStyleNoProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1
  static constexpr int TextStyleNoProperty = 0x100000 + 2;

  // Registers with the server; the editor style is the style manager's
  // current editor style when there is a manager, else a reset unnamed style.
  explicit TQRichViewEdit(QWidget* Owner = nullptr);
  ~TQRichViewEdit() override;

  TRVStyle& Style() { return *FStyle; }
  const TRVStyle& Style() const { return *FStyle; }
  TEditorStyleValue& EditorStyle() { return *FEditorStyle; }
  const TEditorStyleValue& EditorStyle() const { return *FEditorStyle; }
  // Takes a copy of Style (apply it with ApplyEditorStyle).
  void SetEditorStyle(const TEditorStyleValue& Style) { *FEditorStyle = Style; }

  // Tabs, blanks and paragraph ends shown as marks.
  void SetShowFormattingMarks(bool Show);
  bool ShowFormattingMarks() const;

  // The editor's private messages; answers the message result (0 for unknown messages).
  intptr_t Perform(uint32_t Msg, intptr_t WParam, intptr_t LParam);

  // ---- document building and inspection
  // Appends a paragraph of ParaStyleNo holding Text in TextStyleNo (an empty
  // document's first paragraph is used for the first call).
  void AddParagraph(const std::string& Text, int32_t TextStyleNo, int32_t ParaStyleNo);
  // Appends Text in TextStyleNo to the last paragraph.
  void AddText(const std::string& Text, int32_t TextStyleNo);
  // Paragraph style of the paragraphs touched by the selection (or the caret's).
  void ApplyParaStyleNo(int32_t ParaStyleNo);
  // Text style of the selection (or of text typed next at the caret).
  void ApplyTextStyleNo(int32_t TextStyleNo);
  int32_t ParagraphCount() const;
  int32_t ParaStyleNoOf(int32_t Paragraph) const;
  // Text style of the character at document position Pos.
  int32_t TextStyleNoAt(int32_t Pos) const;
  // Rewrites all block and char formats from the style table.
  void Format();
  // The same for any document whose formats carry style indices: the font and
  // paragraph properties of each block and run are replaced by its style's;
  // other properties (pictures, inline objects, tags) stay.
  static void FormatDocument(QTextDocument& Doc, const TRVStyle& Style);

  // The formats a style turns into.
  static QTextBlockFormat BlockFormatOf(const TRVParaStyle& Style, int32_t ParaStyleNo);
  static QTextCharFormat CharFormatOf(const TRVTextStyle& Style, int32_t TextStyleNo);
  // Format with the look of StyleFormat (made by CharFormatOf), its other properties kept,
  // as FormatDocument makes it.
  static QTextCharFormat RestyledCharFormat(QTextCharFormat Format, const QTextCharFormat& StyleFormat);

  // The clipboard forms of the editors' documents (the rich-text layer
  // installs them; without them QTextEdit's own forms are used).
  struct TClipboardHooks {
    std::function<QMimeData*(const TQRichViewEdit&)> Create;
    std::function<bool(const TQRichViewEdit&, const QMimeData*)> CanInsert;
    // True when the data was taken.
    std::function<bool(TQRichViewEdit&, const QMimeData*)> Insert;
  };
  static TClipboardHooks& ClipboardHooks();

 protected:
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* Source) const override;
  void insertFromMimeData(const QMimeData* Source) override;

 private:
  int32_t validPara(int32_t No) const;
  int32_t validText(int32_t No) const;
  std::unique_ptr<TRVStyle> FStyle;
  std::unique_ptr<TEditorStyleValue> FEditorStyle;
};

// Applies the editor's editor style to its style table (derived styles first,
// then the base styles) and formats the document again.
void ApplyEditorStyle(TQRichViewEdit& Editor);
std::string GetEditorStyleName(const TQRichViewEdit& Editor);
// Leaves Msg for Editor to handle later on the main thread (Perform); nothing
// happens when the editor is gone by then. The style dialogs post
// CM_RichEditStyleManager with LParam 2 this way.
void PostToEditor(TQRichViewEdit* Editor, uint32_t Msg, intptr_t WParam, intptr_t LParam);
// Opens the style-assignment dialog (with a style manager only) and tells the
// main form (code 0) when a style was assigned.
void AssignEditorStyleDialog(TQRichViewEdit& Editor);

// All live editors, in the order they were created.
class TQRichViewEdit_Server {
 public:
  void Register(TQRichViewEdit* Editor);
  void Unregister(TQRichViewEdit* Editor);
  int32_t GetEditorCount() const { return static_cast<int32_t>(FEditors.size()); }
  const std::vector<TQRichViewEdit*>& Editors() const { return FEditors; }
  void ApplyEditorStyleToAll();

 private:
  std::vector<TQRichViewEdit*> FEditors;
};
TQRichViewEdit_Server& RichViewEditServer();

}  // namespace kelo
