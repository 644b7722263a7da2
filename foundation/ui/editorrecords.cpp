/*
 * Stores the font, graph and page records as versioned stream blocks and merges changes to them
 * field by field. Each writer has a reader that takes the same fields in the same order, so the
 * two must be changed together. Blocks nest: the page block contains an option block, two font
 * blocks and a flag block, each with its own begin and end. The merges keep a target's own values
 * and replace those that still match the old record.
 */
#include "foundation/ui/editorrecords.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

// The strings are taken as UTF-8 and compared as Unicode, so É and é match as well.
bool sameText(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

// With Old 25 and New 20, a Target of 25 becomes 20 and one of 30 stays. The test is exact for
// doubles too, so 25.001 counts as the target's own value.
template <class T>
void merge(const T& New, const T& Old, T& Target) {
  if (Target == Old) Target = New;
}

void mergeText(const std::string& New, const std::string& Old, std::string& Target) {
  // A Target of VERDANA still counts as unchanged against Verdana, and takes New's text with its
  // spelling.
  if (sameText(Target, Old)) Target = New;
}

// int32 count, then Count Booleans; another count is skipped and gives the empty set.
template <class T>
void writeBits(TQStreamer& S, T Bits, int32_t Count) {
  S.WriteBlockBegin(1);
  S.WriteInteger(Count);
  // Bit 0 goes first: Bits 5 with Count 7 gives true, false, true and then four times false.
  for (int32_t i = 0; i < Count; ++i) S.WriteBoolean((Bits >> i) & 1);
  S.WriteBlockEnd();
}

template <class T>
void readBits(TQStreamer& S, T& Bits, int32_t Count) {
  // Cleared up front, so a differing count yields the empty set and not the caller's earlier bits.
  Bits = 0;
  S.ReadBlockBegin(1);
  int32_t n = 0;
  S.ReadInteger(n);
  if (n == Count) {
    for (int32_t i = 0; i < Count; ++i) {
      bool on = false;
      S.ReadBoolean(on);
      if (on) Bits = T(Bits | (T(1) << i));
    }
  } else {
    // A negative count cannot be a length to skip, so it is reported as a read error. A positive
    // one is skipped as that many bytes, which brings the stream to the end of the block's data.
    if (n < 0) RaiseStreamReadError();
    S.SkipReserved(n);
  }
  S.ReadBlockEnd();
}

}  // namespace

void ApplyFontRecToFont(const TEditorFontRec& Rec, QFont& Font, TColor* Color) {
  Font.setFamilies(QStringList{QString::fromStdString(Rec.Name)});
  // Qt does not accept a point size of zero or less, so Font then keeps its own size.
  if (Rec.Size > 0) Font.setPointSize(Rec.Size);
  Font.setBold(Rec.Style & fsBold);
  Font.setItalic(Rec.Style & fsItalic);
  Font.setUnderline(Rec.Style & fsUnderline);
  // A QFont holds no colour, so it is handed out separately to callers that pass a pointer.
  if (Color) *Color = Rec.Color;
}

void CopyFontRec(const TEditorFontRec& Source, TEditorFontRec& Target) { Target = Source; }

void MergeFontRec(const TEditorFontRec& New, const TEditorFontRec& Old, TEditorFontRec& Target) {
  mergeText(New.Name, Old.Name, Target.Name);
  merge(New.Size, Old.Size, Target.Size);
  // The style set is compared as one value: if Target alone gained bold, it does not take a new
  // italic either.
  merge(New.Style, Old.Style, Target.Style);
  merge(New.Color, Old.Color, Target.Color);
  merge(New.BkColor, Old.BkColor, Target.BkColor);
}

void WriteFontRec(TQStreamer& S, const TEditorFontRec& Rec) {
  S.WriteBlockBegin(1);
  S.WriteString(Rec.Name);
  S.WriteInteger(Rec.Size);
  WriteFontStyles(TFontStyles(Rec.Style & (fsBold | fsItalic | fsUnderline)), S);
  S.WriteColor(Rec.Color);
  S.WriteColor(Rec.BkColor);
  S.WriteBlockEnd();
}

void ReadFontRec(TQStreamer& S, TEditorFontRec& Rec) {
  S.ReadBlockBegin(1);
  S.ReadString(Rec.Name);
  S.ReadInteger(Rec.Size);
  TFontStyles st = 0;
  ReadFontStyles(S, st);
  // The same mask as in WriteFontRec, so other style bits found in a stream do not enter the
  // record.
  Rec.Style = TFontStyles(st & (fsBold | fsItalic | fsUnderline));
  S.ReadColor(Rec.Color);
  S.ReadColor(Rec.BkColor);
  S.ReadBlockEnd();
}

// Mask and count belong together: 0x7F covers 7 bits and 0x3FF covers 10.
void WriteOptionSet7(TQStreamer& S, uint8_t Options) { writeBits(S, uint8_t(Options & EditorOptionMask), 7); }
void ReadOptionSet7(TQStreamer& S, uint8_t& Options) { readBits(S, Options, 7); }
void WriteFlagSet10(TQStreamer& S, uint16_t Flags) { writeBits(S, uint16_t(Flags & EditorFlagMask), 10); }
void ReadFlagSet10(TQStreamer& S, uint16_t& Flags) { readBits(S, Flags, 10); }

void WriteEditorGraphSetup(TQStreamer& S, const TEditorGraphSetupRec& Rec) {
  S.WriteBlockBegin(1);
  S.WriteInteger(Rec.Unit);
  // ReadEditorGraphSetup skips the same two lengths. A change on one side alone would shift the
  // layout style name.
  S.WriteReserved(4);
  S.WriteReserved(48);
  S.WriteString(Rec.LayoutStyleName);
  S.WriteBlockEnd();
}

void ReadEditorGraphSetup(TQStreamer& S, TEditorGraphSetupRec& Rec) {
  S.ReadBlockBegin(1);
  S.ReadInteger(Rec.Unit);
  S.SkipReserved(4);
  S.SkipReserved(48);
  S.ReadString(Rec.LayoutStyleName);
  S.ReadBlockEnd();
}

// Opens no block: the caller does, and can add its own fields behind these, as
// WriteEditorPrintSetup does.
void WritePrintSetupFields(TQStreamer& S, const TEditorPrintSetupRec& Rec) {
  S.WriteInteger(Rec.Unit);
  S.WriteDouble(Rec.LeftMargin);
  S.WriteDouble(Rec.RightMargin);
  S.WriteDouble(Rec.TopMargin);
  S.WriteDouble(Rec.BottomMargin);
  WriteOptionSet7(S, Rec.Options);
  WriteFontRec(S, Rec.HeaderFont);
  WriteFontRec(S, Rec.FooterFont);
  S.WriteString(Rec.Text1);
  // Orientation precedes the paper size in the stream, the reverse of their order in the struct.
  S.WriteInteger(Rec.Orientation);
  S.WriteInteger(Rec.PaperSize);
}

void ReadPrintSetupFields(TQStreamer& S, TEditorPrintSetupRec& Rec) {
  S.ReadInteger(Rec.Unit);
  S.ReadDouble(Rec.LeftMargin);
  S.ReadDouble(Rec.RightMargin);
  S.ReadDouble(Rec.TopMargin);
  S.ReadDouble(Rec.BottomMargin);
  ReadOptionSet7(S, Rec.Options);
  ReadFontRec(S, Rec.HeaderFont);
  ReadFontRec(S, Rec.FooterFont);
  S.ReadString(Rec.Text1);
  S.ReadInteger(Rec.Orientation);
  S.ReadInteger(Rec.PaperSize);
}

void WriteEditorPrintSetup(TQStreamer& S, const TEditorPrintSetupRec& Rec) {
  S.WriteBlockBegin(2);
  WritePrintSetupFields(S, Rec);
  S.WriteString(Rec.Text2);
  S.WriteString(Rec.Text3);
  S.WriteString(Rec.Text4);
  WriteFlagSet10(S, Rec.Flags);
  S.WriteBlockEnd();
}

void ReadEditorPrintSetup(TQStreamer& S, TEditorPrintSetupRec& Rec) {
  const int32_t v = S.ReadBlockBegin(2);
  ReadPrintSetupFields(S, Rec);
  S.ReadString(Rec.Text2);
  S.ReadString(Rec.Text3);
  S.ReadString(Rec.Text4);
  // In a version 1 block Flags is not read and keeps the value Rec came with, 543 in a fresh
  // record.
  if (v >= 2) ReadFlagSet10(S, Rec.Flags);
  S.ReadBlockEnd();
}

void MergeEditorPrintSetup(const TEditorPrintSetupRec& New, const TEditorPrintSetupRec& Old,
                           TEditorPrintSetupRec& Target) {
  merge(New.LeftMargin, Old.LeftMargin, Target.LeftMargin);
  merge(New.RightMargin, Old.RightMargin, Target.RightMargin);
  merge(New.TopMargin, Old.TopMargin, Target.TopMargin);
  merge(New.BottomMargin, Old.BottomMargin, Target.BottomMargin);
  merge(New.Options, Old.Options, Target.Options);
  MergeFontRec(New.HeaderFont, Old.HeaderFont, Target.HeaderFont);
  MergeFontRec(New.FooterFont, Old.FooterFont, Target.FooterFont);
  mergeText(New.Text1, Old.Text1, Target.Text1);
  merge(New.PaperSize, Old.PaperSize, Target.PaperSize);
  merge(New.Orientation, Old.Orientation, Target.Orientation);
  mergeText(New.Text2, Old.Text2, Target.Text2);
  mergeText(New.Text3, Old.Text3, Target.Text3);
  mergeText(New.Text4, Old.Text4, Target.Text4);
  // Each listed bit is decided alone, and Target's other bits stay. With Old 543, Target 539 (bit
  // 2 cleared) and New 535 (bit 3 cleared), bit 2 stays as Target has it and bit 3 follows New,
  // which gives 531.
  for (int bit : {2, 3, 4, 9}) {
    const uint16_t m = uint16_t(1u << bit);
    if ((Target.Flags & m) == (Old.Flags & m)) Target.Flags = uint16_t((Target.Flags & ~m) | (New.Flags & m));
  }
}

}  // namespace kelo
