/*
 * Embeds live objects in a text document, each as one object replacement character whose char
 * format holds a shared pointer to the item. A handler object, child of the document and found
 * again by its name, answers the layout's calls for size and drawing by passing them to the item.
 * The same handler stores the reader that turns stored records back into items, so both live as
 * long as the document. Items are found again by walking the text and testing the formats.
 */
#include "graph/richtext/control_items.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QVariant>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"

// Lets a QVariant carry the shared pointer. The macro has to stand outside the namespace and
// before the first fromValue or value call below.
Q_DECLARE_METATYPE(kelo::TRichControlItemPtr)

namespace kelo {

namespace {

constexpr int kItemProperty = 0x100000 + 6;  // QTextFormat::UserProperty + 6
constexpr const char* kHandlerName = "kelo-control-item-handler";

class ControlItemHandler : public QObject, public QTextObjectInterface {
 public:
  explicit ControlItemHandler(QObject* Parent) : QObject(Parent) { setObjectName(kHandlerName); }
  TControlItemReader Reader;

  // The class has no Q_OBJECT, so without this override qobject_cast to the interface would fail
  // and the layout could not use the handler. The cast matters too, as the interface part has its
  // own address inside the object.
  void* qt_metacast(const char* Name) override {
    if (Name && std::strcmp(Name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(Name);
  }

  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& Format) override {
    const TRichControlItemPtr item = ControlItemOf(Format);
    // A format without an item takes no room in the line.
    return item ? item->Extent() : QSizeF(0, 0);
  }

  void drawObject(QPainter* P, const QRectF& R, QTextDocument*, int, const QTextFormat& Format) override {
    const TRichControlItemPtr item = ControlItemOf(Format);
    if (!item || P == nullptr) return;
    const QPaintDevice* d = P->device();
    // Only a painter that works directly on a widget counts as screen; printers, pictures and
    // images count as output.
    const bool screen = d != nullptr && d->devType() == QInternal::Widget;
    // Keeps pens, fonts and transforms set by the item from leaking into the text drawn after it.
    P->save();
    item->Draw(*P, R, screen);
    P->restore();
  }
};

ControlItemHandler* handlerOf(const QTextDocument& Doc) {
  return dynamic_cast<ControlItemHandler*>(Doc.findChild<QObject*>(kHandlerName, Qt::FindDirectChildrenOnly));
}

}  // namespace

void InstallControlItemHandler(QTextDocument& Doc) {
  ControlItemHandler* h = handlerOf(Doc);
  if (!h) h = new ControlItemHandler(&Doc);
  Doc.documentLayout()->registerHandler(ControlItemObjectType, h);
}

void SetControlItemReader(QTextDocument& Doc, TControlItemReader Reader) {
  InstallControlItemHandler(Doc);
  // The install call above guarantees that a handler exists here. An empty Reader switches reading
  // off, since ControlItemReaderOf reports it as none.
  handlerOf(Doc)->Reader = std::move(Reader);
}

// The pointer leads into the handler, so it is valid only while the document lives, and a later
// SetControlItemReader changes what it points to.
const TControlItemReader* ControlItemReaderOf(const QTextDocument& Doc) {
  const ControlItemHandler* h = handlerOf(Doc);
  return h && h->Reader ? &h->Reader : nullptr;
}

TRichControlItemPtr ReadControlItem(const QTextDocument& Doc, const std::vector<uint8_t>& Record) {
  const TControlItemReader* r = ControlItemReaderOf(Doc);
  if (r == nullptr) return nullptr;
  // An embedded graph keeps its widgets and its off-screen image (about 1.2 MB): a document of
  // tens of thousands of them ends with the memory message, not with the program killed.
  CheckMemoryLimit(kControlItemMemory);
  try {
    // The memory error is caught first and passed on; in the general handler it would look like a
    // refused record.
    return (*r)(Record);
  } catch (const EMemoryLimit&) {
    throw;
  } catch (const std::exception&) {
    return nullptr;
  }
}

QTextCharFormat ControlItemFormat(const QTextCharFormat& Base, TRichControlItemPtr Item) {
  QTextCharFormat f = Base;
  f.setObjectType(ControlItemObjectType);
  f.setProperty(kItemProperty, QVariant::fromValue(std::move(Item)));
  // Base can come from a tagged neighbour such as a curve link; its tag must not stick to the
  // item.
  f.clearProperty(TagProperty);
  return f;
}

bool IsControlItemFormat(const QTextFormat& Format) {
  return Format.objectType() == ControlItemObjectType && Format.hasProperty(kItemProperty);
}

TRichControlItemPtr ControlItemOf(const QTextFormat& Format) {
  if (Format.objectType() != ControlItemObjectType) return nullptr;
  // A missing property gives a null pointer, so callers have to test the result.
  return Format.property(kItemProperty).value<TRichControlItemPtr>();
}

void InsertControlItem(QTextCursor& Cursor, TRichControlItemPtr Item) {
  if (!Item || Cursor.document() == nullptr) return;
  InstallControlItemHandler(*Cursor.document());
  Cursor.insertText(QString(QChar::ObjectReplacementCharacter), ControlItemFormat(Cursor.charFormat(), std::move(Item)));
}

std::vector<TControlItemRef> ControlItems(const QTextDocument& Doc, int From, int To) {
  std::vector<TControlItemRef> out;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    if (To >= 0 && b.position() >= To) break;
    if (b.position() + b.length() <= From) continue;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      if (!IsControlItemFormat(f)) continue;
      TRichControlItemPtr item = ControlItemOf(f);
      // Neighbouring characters with equal formats share one fragment, as when the same item is
      // inserted twice in a row. A fragment at 7 with length 2 gives two entries, 7 and 8, with
      // the same item.
      for (int k = 0; k < fr.length(); ++k) {
        const int pos = fr.position() + k;
        // The block tests above are coarse; a block that straddles From or To still needs this
        // check per character.
        if (pos < From || (To >= 0 && pos >= To)) continue;
        out.push_back({pos, item});
      }
    }
  }
  return out;
}

}  // namespace kelo
