#pragma once
// Rich-text documents of annotations, copied curves and the document editor.
//
// A document is a QTextDocument (TRVDocument: no outside resources) whose
// formats carry style indices into a TRVStyle table, as in TQRichViewEdit:
//  - every block names its paragraph style (TQRichViewEdit::ParaStyleNoProperty);
//  - every run names its text style (TQRichViewEdit::TextStyleNoProperty) and may
//    carry a tag (TagProperty: a link target, or a curve link "CDID=<stamp>");
//  - a picture is an image format whose name is a resource of the document;
//  - a curve-legend link is an inline object (curve_links.h);
//  - a line break inside a paragraph is U+2028.
//
// Stored form (SaveRichDocument / LoadRichDocument): the identifier
// SRichDocIdentifier, then a version-1 block of the style tables, the embedded
// pictures as PNG bytes and the paragraphs with their items. The reader checks
// every count and size against what remains and bounds pictures; what it
// cannot place is reported through the reading-warning bits (rvfw*) and left
// out, damaged data raises the file-reading error.
#include <QRectF>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/richedit.h"
#include "foundation/ui/richeditstyles.h"

class QPainter;
class QTextDocument;

namespace kelo {

class TQStreamer;

// Identifier under which containers (annotations, the document editor's block)
// store documents of this form; the stored bytes begin with it as well.
extern const char* const SRichDocIdentifier;

// Char-format property holding an item's tag text.
constexpr int TagProperty = 0x100000 + 3;  // QTextFormat::UserProperty + 3

// Reading warnings, one bit each, in the order of ReadingWarningsText.
using TRVReadWarnings = uint8_t;
constexpr TRVReadWarnings rvfwUnknownPicture = 1 << 0;  // picture of a format we do not read
constexpr TRVReadWarnings rvfwUnknownGraph = 1 << 1;    // an inline object (control) not read
constexpr TRVReadWarnings rvfwUnknownStyle = 1 << 2;    // style index out of range
constexpr TRVReadWarnings rvfwUnknownSymbol = 1 << 3;   // picture index out of range
constexpr TRVReadWarnings rvfwCharToUnicode = 1 << 4;   // character problem (text to Unicode)
constexpr TRVReadWarnings rvfwCharFromUnicode = 1 << 5; // character problem (the other direction)
constexpr TRVReadWarnings rvfwInvalidPicture = 1 << 6;  // picture data that does not decode
constexpr TRVReadWarnings rvfwUnknownStyleProps = 1 << 7;

// Limits of the reader.
constexpr int32_t MaxRichDocStyles = 10000;
constexpr int64_t MaxRichDocPictureBytes = 64LL << 20;
constexpr int32_t MaxRichDocPictureSide = 16384;

// True when Bytes begin with SRichDocIdentifier.
bool IsRichDocumentData(const std::vector<uint8_t>& Bytes);

// Writes Doc with Style at the streamer's position.
void SaveRichDocument(const QTextDocument& Doc, const TRVStyle& Style, TQStreamer& Streamer);
// Replaces Doc and Style by the stored document. A stream that does not begin
// with the identifier returns false and leaves both unchanged; damaged data
// raises the file-reading error (Doc and Style then unchanged as well).
bool LoadRichDocument(TQStreamer& Streamer, QTextDocument& Doc, TRVStyle& Style, TRVReadWarnings& Warnings);

// The document's text: paragraphs joined by "\n", line breaks as "\n",
// curve links as "_____", pictures left out.
std::string RichDocumentPlainText(const QTextDocument& Doc);
// Replaces the document by Text (lines split at "\n", "\r\n" or "\r") in
// paragraph style 0 and TextStyleNo; Style is used for the formats.
void SetRichDocumentPlainText(QTextDocument& Doc, const TRVStyle& Style, const std::string& Text,
                              int32_t TextStyleNo = 0);

// A document with its style table, for documents outside an editor
// (annotations, clipboard renderings). Curve links are drawn by its handler.
class TRichDocument {
 public:
  TRichDocument();
  ~TRichDocument();
  TRichDocument(const TRichDocument&) = delete;
  TRichDocument& operator=(const TRichDocument&) = delete;

  QTextDocument& Document() { return *FDoc; }
  const QTextDocument& Document() const { return *FDoc; }
  TRVStyle& Style() { return FStyle; }
  const TRVStyle& Style() const { return FStyle; }

  // Empty document; the style table keeps its styles.
  void Clear();
  // Rewrites the formats from the style table (after a style was changed).
  void Format();
  bool IsEmpty() const;

  std::string PlainText() const { return RichDocumentPlainText(*FDoc); }
  void SetPlainText(const std::string& Text, int32_t TextStyleNo = 0) {
    SetRichDocumentPlainText(*FDoc, FStyle, Text, TextStyleNo);
  }

  void SaveToStream(TQStreamer& Streamer) const { SaveRichDocument(*FDoc, FStyle, Streamer); }
  bool LoadFromStream(TQStreamer& Streamer, TRVReadWarnings& Warnings) {
    return LoadRichDocument(Streamer, *FDoc, FStyle, Warnings);
  }
  std::vector<uint8_t> SaveToBytes() const;
  // Loads stored bytes; false (document unchanged) when they are not of this
  // form. Damaged data raises the file-reading error.
  bool LoadFromBytes(const std::vector<uint8_t>& Bytes, TRVReadWarnings& Warnings);
  // Loads Bytes; when they are empty, not of this form or damaged, the
  // document becomes FallbackText in text style 0 instead. Unknown is set when
  // non-empty bytes could not be read at all.
  void LoadOrFallBack(const std::vector<uint8_t>& Bytes, const std::string& FallbackText,
                      TRVReadWarnings& Warnings, bool& Unknown);

  // Copies the document and its style table into / from an editor.
  void AssignTo(TQRichViewEdit& Editor) const;
  void AssignFrom(const TQRichViewEdit& Editor);
  void Assign(const TRichDocument& Source);

  // For a document that is only copied from (a paste on its way, the text an editor gets back
  // when opening another is cancelled): it is not laid out until HeightForWidth or Paint asks.
  // Qt lays a document out a step at a time on a timer, and a long change serving its progress
  // dialog would serve that layout too: a million paragraphs pasted did not end in ten minutes.
  void LeaveUnlaid();

  // The height the document needs when laid out Width wide (in document units).
  double HeightForWidth(double Width) const;
  // Lays the document out Rect.width() / Scale wide and paints it into Rect,
  // clipped to it, with every length multiplied by Scale. VAlign: 0 top,
  // 1 centre, 2 bottom of Rect. Text without a colour of its own is black.
  void Paint(QPainter& Painter, const QRectF& Rect, double Scale = 1.0, int VAlign = 0) const;

 private:
  std::unique_ptr<TRVDocument> FDoc;
  TRVStyle FStyle;
};

// Removes the text styles no run, paragraph mark or paragraph style names
// (style 0 always stays), renumbers the rest in Doc and formats it again.
// Not undoable: for documents without undo (annotations, renderings).
void DeleteUnusedTextStyles(QTextDocument& Doc, TRVStyle& Style);

// Copies Source's content and resources into Target (same formats and style indices).
void CopyRichDocument(const QTextDocument& Source, QTextDocument& Target);
// The same for the positions [Start, End) of Source, with the formats of the paragraphs they touch.
void CopyRichDocumentRange(const QTextDocument& Source, int Start, int End, QTextDocument& Target);

}  // namespace kelo
