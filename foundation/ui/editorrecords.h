#pragma once
// The font, graph and page records of documents and editor styles, their
// stream blocks and three-way merges. A merge gives Target a field of New
// wherever Target still holds Old's value of it (the field was not changed
// on its own).
#include <cstdint>
#include <string>

#include "foundation/core/types.h"

class QFont;

namespace kelo {

class TQStreamer;

// The graph set-up of documents: unit (0 millimetre, 1 inch, 2 pixel) and the
// layout style given to graphs inserted into documents.
struct TEditorGraphSetupRec {
  int32_t Unit = lu_Millimeter;
  std::string LayoutStyleName;
  friend bool operator==(const TEditorGraphSetupRec&, const TEditorGraphSetupRec&) = default;
};

// The page set-up of documents. The meaning of Options, the texts and Flags
// belongs to the editor style dialog and document printing.
struct TEditorPrintSetupRec {
  int32_t Unit = lu_Millimeter;
  double LeftMargin = 25, RightMargin = 25, TopMargin = 25, BottomMargin = 25;
  uint8_t Options = 0x7F;  // 7 bits
  TEditorFontRec HeaderFont;
  TEditorFontRec FooterFont;
  std::string Text1;       // printer name
  int32_t PaperSize = 9;   // printer paper code (9 A4, 1 letter)
  int32_t Orientation = 1; // 1 portrait, 2 landscape
  std::string Text2, Text3, Text4;
  uint16_t Flags = 543;  // 10 bits
  friend bool operator==(const TEditorPrintSetupRec&, const TEditorPrintSetupRec&) = default;
};

constexpr uint8_t EditorOptionMask = 0x7F;
constexpr uint16_t EditorFlagMask = 0x3FF;

// ---- font records
// Name, size, bold, italic, underline and colour onto Font (not the background).
void ApplyFontRecToFont(const TEditorFontRec& Rec, QFont& Font, TColor* Color = nullptr);
void CopyFontRec(const TEditorFontRec& Source, TEditorFontRec& Target);
// Name compared ignoring case; size, style set, colour and background exactly.
void MergeFontRec(const TEditorFontRec& New, const TEditorFontRec& Old, TEditorFontRec& Target);

// ---- blocks
// Version 1: name; int32 size; font-style block (strike-out written false); colour; background.
void WriteFontRec(TQStreamer& S, const TEditorFontRec& Rec);
void ReadFontRec(TQStreamer& S, TEditorFontRec& Rec);
// Version 1: int32 bit count, then one Boolean per bit. A reader finding
// another count skips that many bytes and leaves the set empty.
void WriteOptionSet7(TQStreamer& S, uint8_t Options);
void ReadOptionSet7(TQStreamer& S, uint8_t& Options);
void WriteFlagSet10(TQStreamer& S, uint16_t Flags);
void ReadFlagSet10(TQStreamer& S, uint16_t& Flags);
// Version 1: int32 unit; 4 and 48 reserved bytes; layout style name.
void WriteEditorGraphSetup(TQStreamer& S, const TEditorGraphSetupRec& Rec);
void ReadEditorGraphSetup(TQStreamer& S, TEditorGraphSetupRec& Rec);
// Version 2: unit; margins; option block; header and footer font blocks;
// Text1; orientation; paper size; Text2..Text4; flag block (from version 2).
// The fields from the unit to the paper size, shared by the editor style's block and the page set-up block of
// documents.
void WritePrintSetupFields(TQStreamer& S, const TEditorPrintSetupRec& Rec);
void ReadPrintSetupFields(TQStreamer& S, TEditorPrintSetupRec& Rec);
void WriteEditorPrintSetup(TQStreamer& S, const TEditorPrintSetupRec& Rec);
void ReadEditorPrintSetup(TQStreamer& S, TEditorPrintSetupRec& Rec);

// ---- merges
// Margins exactly, the option set as a whole, both fonts field by field, the
// texts ignoring case, paper size and orientation, and flag bits 2, 3, 4 and 9
// each on their own. The unit is not merged.
void MergeEditorPrintSetup(const TEditorPrintSetupRec& New, const TEditorPrintSetupRec& Old,
                           TEditorPrintSetupRec& Target);

}  // namespace kelo
