/*
 * Carries graph items to and from the system clipboard as a block-structured stream, with plain
 * and rich text beside it. Two vectors run in parallel: one holds the item pointers, the other
 * holds ownership for items the list itself made, so borrowed and owned items can share one list.
 * Copying renders the items to memory and then fills the clipboard; pasting goes through the
 * stream reader, which builds items by kind and type code and publishes them only once the whole
 * stream has been read. The style operations then work on the list in place.
 */
#include "graph/clipboard/graph_items_clipboard.h"

#include <QWidget>
#include <algorithm>

#include "foundation/stream/streamer.h"
#include "foundation/ui/clipboard.h"
#include "foundation/ui/richeditstyles.h"
#include "graph/annot/annot_text.h"
#include "graph/annot/graph_annot.h"
#include "graph/base/graph_startup.h"
#include "graph/marker/marker_items.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_base.h"
#include "graph/richtext/rtf_writer.h"
#include "graph/style/graph_style_factory.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

namespace {

constexpr int32_t ListBlockVersion = 1;
constexpr int32_t ItemBlockVersion = 1;
// The smallest record: block header and trailer, kind and type code.
constexpr int64_t MinRecordBytes = 12 + 4 + 4 + 4;

// Only blocks that know their end: a block without one could not be bounded.
void requireBoundedBlock(TQStreamer& Streamer) {
  // The version word is only peeked at: the position is put back so that ReadBlockBegin can read
  // the same word again. A stored value below 100 marks a block without a known end and is
  // refused.
  if (Streamer.Remaining() < 12) throw EIncompatibleItems();
  const int64_t at = Streamer.GetPosition();
  int32_t stored = 0;
  if (Streamer.Stream().Read(&stored, sizeof stored) != sizeof stored) throw EIncompatibleItems();
  Streamer.SetPosition(at);
  if (stored < 100) throw EIncompatibleItems();
}

// Must yield the code that newItem expects for the same kind, or a written record cannot be read
// back.
int32_t typeCodeOf(const TGraphItemBase& Item) {
  if (Item.Kind() == gik_Style) return static_cast<const TGraphStyle_Base&>(Item).StyleKind();
  return Item.GetTypeCode();
}

}  // namespace

TGraphItemsClipboardList::TGraphItemsClipboardList(QWidget* Owner)
    : Graph_(dynamic_cast<TQGraph_Marker*>(Owner)) {}

TGraphItemsClipboardList::~TGraphItemsClipboardList() { FreeItems(); }

void TGraphItemsClipboardList::Add(TGraphItemBase* Item) {
  Items_.push_back(Item);
  // The empty owner keeps both vectors the same length and marks the item as borrowed, so
  // FreeItems does not delete it.
  Owned_.emplace_back();
}

std::unique_ptr<TGraphItemBase> TGraphItemsClipboardList::Take(int32_t Index) {
  const auto i = static_cast<size_t>(Index);
  // An index out of range throws here, before anything changes. Count() stays the same afterwards,
  // and for a borrowed item the result is null although its place is cleared.
  Items_.at(i) = nullptr;
  return std::move(Owned_.at(i));
}

void TGraphItemsClipboardList::FreeItems() {
  Items_.clear();
  Owned_.clear();
}

// ====================================================================== stream

void TGraphItemsClipboardList::WriteToStream(TQStreamer& Streamer) const {
  // Taken places are dropped before the count is written, so count and records agree: three places
  // with one taken give a count of 2.
  std::vector<const TGraphItemBase*> items;
  for (const TGraphItemBase* it : Items_)
    if (it != nullptr) items.push_back(it);
  Streamer.WriteIdentifier(GraphItemsStreamIdentifier);
  Streamer.WriteBlockBegin(ListBlockVersion);
  Streamer.WriteInteger(static_cast<int32_t>(items.size()));
  for (const TGraphItemBase* it : items) {
    Streamer.WriteBlockBegin(ItemBlockVersion);
    Streamer.WriteInteger(it->Kind());
    Streamer.WriteInteger(typeCodeOf(*it));
    it->SaveToStream(Streamer);
    Streamer.WriteBlockEnd();
  }
  Streamer.WriteBlockEnd();
}

// Answers null for a kind or type it cannot build, which ReadFromStream turns into
// EIncompatibleItems.
std::unique_ptr<TGraphItemBase> TGraphItemsClipboardList::newItem(int32_t Kind, int32_t TypeCode) const {
  switch (Kind) {
    case gik_Marker: return CreateMarkerOfType(TypeCode, Graph_);
    case gik_Annot:
      if (TypeCode != 0) return nullptr;
      return std::make_unique<TGraphAnnot>(Graph_);
    case gik_Style:
      try {
        return NewStyleOfKind(TypeCode);
      } catch (const EYDSystem&) {
        return nullptr;  // a style kind this program does not keep
      }
    default: return nullptr;
  }
}

void TGraphItemsClipboardList::ReadFromStream(TQStreamer& Streamer) {
  FreeItems();
  // Items collect here first; if the third record fails, the first two are freed with this vector
  // and the list stays empty.
  std::vector<std::unique_ptr<TGraphItemBase>> read;
  try {
    if (!Streamer.CheckIdentifier(GraphItemsStreamIdentifier, true)) throw EIncompatibleItems();
    requireBoundedBlock(Streamer);
    Streamer.ReadBlockBegin(ListBlockVersion);
    int32_t n = 0;
    Streamer.ReadInteger(n);
    // Checked before any item is built: a count of 10 needs at least 240 bytes left in the stream.
    if (n < 0 || n > MaxClipboardItems || int64_t(n) * MinRecordBytes > Streamer.Remaining())
      throw EIncompatibleItems();
    for (int32_t i = 0; i < n; ++i) {
      requireBoundedBlock(Streamer);
      Streamer.ReadBlockBegin(ItemBlockVersion);
      int32_t kind = 0, code = 0;
      Streamer.ReadInteger(kind);
      Streamer.ReadInteger(code);
      std::unique_ptr<TGraphItemBase> item = newItem(kind, code);
      if (item == nullptr) throw EIncompatibleItems();
      item->LoadFromStream(Streamer);
      item->UpdateView();
      Streamer.ReadBlockEnd();
      read.push_back(std::move(item));
    }
    Streamer.ReadBlockEnd();
  } catch (const EYDSystem&) {
    // A block structure out of step with the stream is damage as well.
    throw EIncompatibleItems();
  }
  for (auto& item : read) {
    // The raw pointer must be stored before the move, which leaves item null; the object itself
    // stays at the same address.
    Items_.push_back(item.get());
    Owned_.push_back(std::move(item));
  }
}

std::vector<uint8_t> TGraphItemsClipboardList::StreamBytes() const {
  TQStreamer s = TQStreamer::CreateInMemory();
  WriteToStream(s);
  const uint8_t* p = s.GetMemory();
  return p != nullptr ? std::vector<uint8_t>(p, p + s.GetSize()) : std::vector<uint8_t>();
}

void TGraphItemsClipboardList::ReadFromBytes(const std::vector<uint8_t>& Bytes) {
  TQStreamer s = TQStreamer::CreateInMemory(Bytes);
  ReadFromStream(s);
}

// ====================================================================== clipboard

void TGraphItemsClipboardList::GetTexts(std::vector<std::string>& Lines) const {
  // Appends to Lines without clearing it.
  for (const TGraphItemBase* it : Items_) {
    if (it == nullptr) continue;
    std::string t;
    it->GetText(t);
    Lines.push_back(t);
  }
}

std::string TGraphItemsClipboardList::GetRichText() const {
  // The cast gives null for a taken place as well as for other kinds, so both are passed over.
  for (TGraphItemBase* it : Items_)
    if (auto* a = dynamic_cast<TGraphAnnot*>(it)) return SaveRichDocumentAsRTF(a->View().Document(), TRVStyle());
  return {};
}

void TGraphItemsClipboardList::CopyToClipboard() const {
  try {
    std::vector<std::string> lines;
    GetTexts(lines);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
    const std::string rtf = GetRichText();
    // All three renderings are finished before the clipboard is opened, so a failure while making
    // them leaves its old content alone.
    TQStreamer stream = TQStreamer::CreateInMemory();
    WriteToStream(stream);
    if (CF_YDLibGraphItems == 0) throw Exception(CopyItemsFailedText);
    if (!platform::OpenClipboard()) throw Exception(CopyItemsFailedText);
    // Closes the clipboard on every way out of the block, including the throws below.
    struct Close {
      ~Close() { platform::CloseClipboard(); }
    } close;
    platform::EmptyClipboard();
    const uint32_t rtfFormat = platform::RegisterClipboardFormat("Rich Text Format");
    // Written even when empty: a marker-only copy still names the format.
    if (!platform::SetClipboardBytes(rtfFormat, rtf.data(), rtf.size())) throw Exception(CopyItemsFailedText);
    TextToClipboard(text);
    StreamToClipboard(CF_YDLibGraphItems, stream.Stream());
  } catch (const std::exception&) {
    throw Exception(CopyItemsFailedText);
  }
}

bool TGraphItemsClipboardList::PasteFromClipboard() {
  // Emptied first, so a false answer never leaves items of an earlier paste behind.
  FreeItems();
  TQStreamer s = TQStreamer::CreateInMemory();
  if (CF_YDLibGraphItems == 0 || !ClipboardToStream(CF_YDLibGraphItems, s.Stream())) return false;
  ReadFromStream(s);
  return Count() > 0;
}

// ====================================================================== styles

void TGraphItemsClipboardList::AnnotationsToStyles() {
  for (size_t i = 0; i < Items_.size(); ++i) {
    const auto* a = dynamic_cast<const TGraphAnnot*>(Items_[i]);
    if (a == nullptr) continue;
    // The parameters are copied while the annotation still exists; replacing the owner below
    // destroys it if it was read here, and the pointer must not be used after that.
    auto style = std::make_unique<TGraphStyle_Annot>(a->Param().StyleName);
    style->Params().Assign(a->Param());
    // An annotation that was only added stays its owner's; one read here is freed.
    Items_[i] = style.get();
    Owned_[i] = std::move(style);
  }
}

void TGraphItemsClipboardList::RenewStyleStamps() {
  // Borrowed styles are restamped too, which changes their owner's object.
  for (TGraphItemBase* it : Items_)
    if (it != nullptr && it->Kind() == gik_Style) static_cast<TGraphStyle_Base*>(it)->NewStamp();
}

void CopyStyleToClipboard(TGraphStyle_Base& Style) {
  TGraphItemsClipboardList list;
  // The list only borrows the style, so its destruction at the end leaves the caller's object
  // intact.
  list.Add(&Style);
  list.CopyToClipboard();
}

}  // namespace kelo
