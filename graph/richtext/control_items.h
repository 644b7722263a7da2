#pragma once
// Control items in rich text: an inline object that stands for a live control
// of the program (a graph panel in a document). The char format holds the item
// itself (shared, so copies of a range and the undo history keep it alive); a
// document lays it out at the item's extent and draws it as a picture. The
// stored document format keeps an item as the record it writes; a document
// reads such records back through the reader its owner installs, and without
// a reader (or when the reader refuses) the item is dropped with the warning
// rvfwUnknownGraph.
#include <QImage>
#include <QSizeF>
#include <QTextCharFormat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/richtext/rich_document.h"

class QPainter;
class QTextCursor;
class QTextDocument;

namespace kelo {

constexpr int ControlItemObjectType = 0x1000 + 2;  // QTextFormat::UserObject + 2
// Largest record a stored document may hold for one item.
constexpr int64_t MaxControlItemRecordBytes = 64LL << 20;

class TRichControlItem {
 public:
  virtual ~TRichControlItem() = default;
  // The item's name (shown where the item cannot be).
  virtual std::string Name() const = 0;
  // The size the item takes in the text, spacing included (document units).
  virtual QSizeF Extent() const = 0;
  // Draws the item into R (its extent). Screen: drawn on an editor's viewport,
  // where a live control may cover it; otherwise output (print, preview, picture).
  virtual void Draw(QPainter& Painter, const QRectF& R, bool Screen) = 0;
  // The item as a picture, Scale times its size in pixels (exports).
  virtual QImage Picture(double Scale) = 0;
  // The record the stored document keeps; false: the item is not stored.
  virtual bool WriteRecord(std::vector<uint8_t>& Record) = 0;
};
using TRichControlItemPtr = std::shared_ptr<TRichControlItem>;

// Makes Record an item (nullptr: not read; the document notes rvfwUnknownGraph).
// Errors raised by the reader count as not read, all but EMemoryLimit.
using TControlItemReader = std::function<TRichControlItemPtr(const std::vector<uint8_t>& Record)>;
void SetControlItemReader(QTextDocument& Doc, TControlItemReader Reader);
// The reader of Doc (nullptr: none).
const TControlItemReader* ControlItemReaderOf(const QTextDocument& Doc);
// Reads Record with Doc's reader; nullptr when there is none or it refuses. Only while the memory
// limit of the preferences leaves kControlItemMemory: else EMemoryLimit, as from the reader.
constexpr uint64_t kControlItemMemory = uint64_t{2} << 20;
TRichControlItemPtr ReadControlItem(const QTextDocument& Doc, const std::vector<uint8_t>& Record);

// Makes Doc lay out and draw control items (the document readers and the
// document editor call it).
void InstallControlItemHandler(QTextDocument& Doc);

QTextCharFormat ControlItemFormat(const QTextCharFormat& Base, TRichControlItemPtr Item);
bool IsControlItemFormat(const QTextFormat& Format);
TRichControlItemPtr ControlItemOf(const QTextFormat& Format);
// Inserts the item at the cursor in the cursor's char format.
void InsertControlItem(QTextCursor& Cursor, TRichControlItemPtr Item);

struct TControlItemRef {
  int Position = 0;
  TRichControlItemPtr Item;
};
// The items of Doc in document order whose position lies in [From, To) (To < 0: to the end).
std::vector<TControlItemRef> ControlItems(const QTextDocument& Doc, int From = 0, int To = -1);

}  // namespace kelo
