#pragma once
// TGraphItemsClipboardList: markers, annotations and styles travelling between
// graphs, windows and program instances as one stream on the clipboard
// ("YDLib Graph Items"), beside a plain-text and a rich-text rendering.
//
// Stream: identifier, block version 1 { int32 count; count records }, each
// record a block version 1 { int32 item kind; int32 type code (marker type,
// annotation type, style kind); the item's own block }.
//
// The stream comes from outside the program: the count and every block are
// bounded by the stream, and a record of a kind or type this program has no
// item for rejects the whole paste.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "graph/items/graph_item.h"

class QWidget;

namespace kelo {

class TQGraph_Marker;
class TQStreamer;
class TGraphStyle_Base;

inline constexpr const char* GraphItemsStreamIdentifier = "Tumlex Graph Items 000 1.000";
inline constexpr const char* IncompatiblePasteText = "Incompatible copy/paste operation";
inline constexpr const char* CopyItemsFailedText = "Problem with copying items to clipboard";
// More items than anybody selects on graphs; a larger count is a damaged stream.
inline constexpr int32_t MaxClipboardItems = 100000;

class EIncompatibleItems : public Exception {
 public:
  EIncompatibleItems() : Exception(IncompatiblePasteText) {}
};

class TGraphItemsClipboardList {
 public:
  // Graph := Owner when it is a marker graph (pasted markers and annotations
  // are made for it), else none.
  explicit TGraphItemsClipboardList(QWidget* Owner = nullptr);
  ~TGraphItemsClipboardList();
  TGraphItemsClipboardList(const TGraphItemsClipboardList&) = delete;
  TGraphItemsClipboardList& operator=(const TGraphItemsClipboardList&) = delete;

  TQGraph_Marker* Graph() const { return Graph_; }

  // An item to write; it stays its owner's.
  void Add(TGraphItemBase* Item);
  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  // Null where an item was taken.
  TGraphItemBase* Item(int32_t Index) const { return Items_.at(static_cast<size_t>(Index)); }
  // Hands a read item over to the caller; its place in the list becomes null.
  std::unique_ptr<TGraphItemBase> Take(int32_t Index);
  // Frees the items read that were not taken and empties the list.
  void FreeItems();

  void WriteToStream(TQStreamer& Streamer) const;
  // Replaces the list by the stream's items. A wrong identifier, an unknown
  // kind or type, or a count or block beyond the stream raise
  // EIncompatibleItems; damage inside an item's block raises the stream's
  // error. Either way the list stays empty.
  void ReadFromStream(TQStreamer& Streamer);
  std::vector<uint8_t> StreamBytes() const;
  void ReadFromBytes(const std::vector<uint8_t>& Bytes);

  // The three renderings on the clipboard; any failure raises CopyItemsFailedText.
  void CopyToClipboard() const;
  // False (the list empty) when the clipboard holds no items stream; else reads
  // it and answers whether an item was read.
  bool PasteFromClipboard();

  // Every annotation becomes an annotation style of its parameters, named by its style name.
  void AnnotationsToStyles();
  // Every style takes a new stamp.
  void RenewStyleStamps();
  // One line per item: its text.
  void GetTexts(std::vector<std::string>& Lines) const;
  // The rich text of the first annotation; empty when there is none.
  std::string GetRichText() const;

 private:
  std::unique_ptr<TGraphItemBase> newItem(int32_t Kind, int32_t TypeCode) const;
  TQGraph_Marker* Graph_ = nullptr;
  std::vector<TGraphItemBase*> Items_;
  std::vector<std::unique_ptr<TGraphItemBase>> Owned_;  // the items read, by their place
};

// One style on the clipboard as a graph-items list.
void CopyStyleToClipboard(TGraphStyle_Base& Style);

}  // namespace kelo
