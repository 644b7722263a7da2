#pragma once
// The output of one export run, collected line by line before it is written: key
// lines, separators and number lines, and (binary format) whole abscissa and data
// blocks attached to lines. Written out as a text file, as stream data, as text
// for viewing or onto the clipboard. Also the number text of the text formats.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/prefs.h"
#include "transfer/core/stream_file.h"

namespace kelo {

constexpr int32_t ef_Text = 0, ef_Stream = 1, ef_MatLab = 2, ef_Plain = 3;

// Where the list goes when copied: the program installs one (Qt); tests install fakes.
class TExportClipboard {
 public:
  virtual ~TExportClipboard() = default;
  virtual void SetStreamData(const TWekBytes& Data) = 0;  // added, the rest kept
  virtual void SetText(const std::string& Text) = 0;      // replaces the content
};
void SetExportClipboard(TExportClipboard* Clipboard);
TExportClipboard* ExportClipboard();

class TWekExportList {
 public:
  void Clear() { FLines.clear(); }
  // Room for N more lines (writers of many number lines).
  void Reserve(size_t N) { FLines.reserve(FLines.size() + N); }
  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  const TWekLineObj& Line(int32_t I) const { return FLines.at(static_cast<size_t>(I)); }

  // Without Force, no second separator right after one.
  void AddSeparator(bool Force);
  void AddIdentifier();
  void AddHeaderLine(const std::string& Text);
  void AddSetLine(std::string Text, int32_t SetNo);
  void AddAbscissaLine(std::string Text, int32_t SetNo, std::unique_ptr<TWekBytes> Block = nullptr);
  void AddDataLine(std::string Text, int32_t SetNo, std::unique_ptr<TWekBytes> Block = nullptr);
  // A block line whose bytes Writer makes when the list is written (what it reads must outlive the list's use).
  void AddBlockWriter(int32_t Kind, int32_t SetNo, TWekBlockWriter Writer);

  int32_t MaxSetNumber() const;
  std::string IdentifierText() const;
  std::string HeaderText() const;
  // False when the set has no key lines.
  bool SetText(int32_t SetNo, std::string& Text) const;
  const TWekBytes* FindAbscissaBlock(int32_t SetNo) const { return FindBlock(SetNo, lk_Abscissa); }
  const TWekBytes* FindDataBlock(int32_t SetNo) const { return FindBlock(SetNo, lk_Data); }  // nullptr for a writer

  // The stream-data form; separators never appear in it.
  void WriteToStream(TWekBytes& Out) const;
  // The same form as consecutive pieces, large blocks where they are stored or as their writers make them.
  void ForEachStreamPart(const std::function<void(const uint8_t*, size_t)>& Part) const;
  TWekBytes StreamBytes() const {
    TWekBytes b;
    WriteToStream(b);
    return b;
  }
  // Every line without a block, each followed by CR LF.
  std::string GetText() const;
  void SaveTextFile(const std::string& FileName) const;
  void SaveStreamFile(const std::string& FileName) const;
  // The binary or text form onto the clipboard (the clipboard installed with SetExportClipboard).
  void CopyToClipboard(bool AsStream) const;
  // Into a clipboard request being answered: the chosen form, handed to Sink; an empty
  // result hands nothing.
  void RenderTo(bool AsStream, TExportClipboard& Sink) const;

 private:
  void Add(std::string Text, int32_t Kind, int32_t SetNo, std::unique_ptr<TWekBytes> Block);
  const TWekBytes* FindBlock(int32_t SetNo, int32_t Kind) const;
  std::vector<TWekLineObj> FLines;
};

// ---------------------------------------------------------------- number text

// " ", TAB or "," by the preference ColSep; empty for other values.
std::string ExportSeparator();
// Value by the export preferences: general (0) or normalised (1) notation, NumPrec
// significant digits, an upper-case E with at least three exponent digits, padded left
// with blanks to NumWidth. "xxx" when the preferences make the format impossible.
std::string ExportNumberText(double Value);
// Appends the number text to Out (the writers' fast path).
void AppendExportNumber(std::string& Out, double Value);
std::string ExportPairText(double A, double B);
std::string ExportTripleText(double A, double B, double C);
// Number text with explicit settings (the preview of the preferences dialog).
void AppendNumberText(std::string& Out, double Value, int32_t NumFormat, int32_t Width, int32_t Prec);

// Int32 little-endian byte count of Count numbers (4 or 8 bytes each by Precision 0 / 1;
// nothing for other precisions). EIntOverflow beyond the signed 32-bit range.
void WriteByteCount(int32_t Precision, int64_t Count, TWekBytes& Out);

// The name of a format in the format list, and its file filter with the current extension
// ("Kelo text format (*.txt)|*.txt"); empty outside 0..3.
std::string ExportFormatCaption(int32_t Format);
std::string ExportFormatFilter(int32_t Format);
// The captions of the formats whose bit in HiddenMask is clear, with their format index.
std::vector<std::pair<int32_t, std::string>> ExportFormatList(uint32_t HiddenMask);

}  // namespace kelo
