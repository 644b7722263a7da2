#pragma once
// Stream-data containers: the program's own binary layout for measurement data,
// used by "wuxs" files, the private clipboard format, the work buffer of import
// plug-ins and byte arrays handed over by outside programs. A header of general
// settings (key=value text) is followed by blocks, each with its settings text and
// its abscissa and data arrays (single or double, little- or big-endian).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/data_set.h"

namespace kelo {

using TWekBytes = std::vector<uint8_t>;

constexpr const char* StreamDataIdentLE = "KELO StreamData 000 1.000";
constexpr const char* StreamDataIdentBE = "KELO StreamData 001 1.000";
// Largest settings text of a header or block.
constexpr int32_t MaxStreamTextLength = 1000000;

// Line kinds of the line records.
enum : int32_t { lk_Separator = 0, lk_Identifier = 1, lk_HeaderKey = 2, lk_BlockText = 3, lk_Abscissa = 4, lk_Data = 5 };

// Hands a block's bytes to Part piece by piece, in order.
using TWekBlockPart = std::function<void(const uint8_t* Data, size_t Size)>;
using TWekBlockWriter = std::function<void(const TWekBlockPart& Part)>;

struct TWekLineObj {
  TWekLineObj(std::string Text, std::unique_ptr<TWekBytes> Block, int32_t SetNo, int32_t Kind)
      : LineText(std::move(Text)), LineKind(Kind), LineBlock(std::move(Block)), SetNo(SetNo) {}
  bool IsSeparator() const { return LineKind == lk_Separator; }
  bool HasBlock() const { return LineBlock != nullptr || bool(LineWriter); }
  // The block's bytes: the stored block, or those the writer produces.
  void WriteBlock(const TWekBlockPart& Part) const {
    if (LineBlock) {
      if (!LineBlock->empty()) Part(LineBlock->data(), LineBlock->size());
    } else if (LineWriter) {
      LineWriter(Part);
    }
  }

  std::string LineText;
  int32_t LineKind = lk_Separator;
  std::unique_ptr<TWekBytes> LineBlock;
  // A block made only when it is written (large number blocks are never held whole).
  TWekBlockWriter LineWriter;
  int32_t SetNo = -1;
};

class TWekStreamFile {
 public:
  TWekStreamFile(const TWekImportCtrlFiles* Files, bool ParamsOnly);
  ~TWekStreamFile();

  // Reads the whole file (its size checked against the memory limit first).
  void LoadFromFile(const std::string& FileName);
  // A plug-in's work buffer for FileName, already converted.
  void LoadFromBuffer(const std::string& FileName, TWekBytes&& Buffer);
  void LoadFromClipboard(TWekBytes&& Stream);
  void LoadFromStream(TWekBytes&& Stream);

  std::string BlockText(int32_t Index) const;
  const TWekBytes* AbscissaStream(int32_t Index) const;
  const TWekBytes* DataStream(int32_t Index) const;

  std::unique_ptr<TWekCtrlImport> Settings;
  std::vector<TWekLineObj> Items;  // in block order
  int32_t BlockCount = 0;
  bool BigEndian = false;

 private:
  void Parse(const TWekBytes& Source);
  const TWekLineObj* Find(int32_t Index, int32_t Kind) const;
};

// True for a readable file of at least 29 bytes that starts with a stream-data identifier.
bool IsStreamDataFile(const std::string& FileName);

class TWekDataSetStream : public TWekDataSetBase {
 public:
  TWekDataSetStream(const TWekImportCtrlFiles* Files, int32_t BlockNo);

  void ParseSettings(const std::string& Text);
  void DecodeAbscissa(const TWekBytes* Stream, bool BigEndian);
  void DecodeData(const TWekBytes* Stream, bool BigEndian);
};

// The data sets of every block of a loaded container, read, cleaned and completed.
std::vector<std::unique_ptr<TWekDataSetStream>> ReadStreamDataSets(TWekStreamFile& File);

// Appending the container's items (writers and tests).
void AppendStreamString(TWekBytes& Out, const std::string& S, bool BigEndian);
void AppendStreamInt32(TWekBytes& Out, int32_t V, bool BigEndian);
void AppendStreamNumbers(TWekBytes& Out, const std::vector<double>& V, bool Single, bool BigEndian);

// The private clipboard format, reached through an interface the program installs.
class TWekStreamClipboard {
 public:
  virtual ~TWekStreamClipboard() = default;
  virtual bool HasStreamData() const = 0;
  virtual TWekBytes StreamData() const = 0;
  virtual void SetStreamData(const TWekBytes& Data) = 0;
};
void SetStreamClipboard(TWekStreamClipboard* Clipboard);
// True when the clipboard held stream data; Stream gets all of it.
bool ReadClipboardStream(TWekBytes& Stream);
// Nothing for an empty stream.
void CopyStreamToClipboard(const TWekBytes& Stream);

}  // namespace kelo
