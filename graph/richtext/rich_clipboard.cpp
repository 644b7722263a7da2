#include "graph/richtext/rich_clipboard.h"

#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/control_items.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rich_edit_job.h"
#include "graph/richtext/rtf_reader.h"
#include "graph/richtext/rtf_writer.h"

namespace kelo {

const char* const SRichTextMimeType = "application/x-kelo-rich-text";

namespace {

template <class T>
int32_t findOrAdd(std::vector<T>& Table, const T& Style) {
  auto it = std::find(Table.begin(), Table.end(), Style);
  if (it != Table.end()) return int32_t(it - Table.begin());
  Table.push_back(Style);
  return int32_t(Table.size()) - 1;
}

// Source blocks inserted between two polls for an abort: each takes 5 to 15 microseconds.
constexpr int64_t kInsertPollBlocks = int64_t{1} << 10;

// Pasted data from this size on goes in under a progress dialog (some 0.1 s of empty paragraphs).
constexpr int64_t kLongPasteBytes = int64_t{64} << 10;

// RTF offered by another program, within the reader's size limit.
std::string rtfOf(const QMimeData* M) {
  for (const char* type : {"text/rtf", "application/rtf", "text/richtext"})
    if (M->hasFormat(type)) {
      const QByteArray b = M->data(type);
      if (b.size() <= MaxRtfInputBytes && LooksLikeRTF(b.toStdString())) return b.toStdString();
    }
  return {};
}

bool sameImage(const QVariant& A, const QVariant& B) {
  return A.value<QImage>() == B.value<QImage>();
}

// A picture alone (a graph copied as a picture, say): pasted as a picture of the document.
bool onlyPicture(const QMimeData* M) { return M->hasImage() && !M->hasText() && !M->hasHtml(); }

}  // namespace

void CopySelection(const TQRichViewEdit& Editor, TRichDocument& Out) {
  const QTextCursor c = Editor.textCursor();
  Out.Style() = Editor.Style();
  CopyRichDocumentRange(*Editor.document(), c.selectionStart(), c.selectionEnd(), Out.Document());
}

QMimeData* RichDocumentMimeData(const TRichDocument& Doc, const TCurveLinkHost* Host) {
  auto* m = new QMimeData;
  const std::vector<uint8_t> bytes = Doc.SaveToBytes();
  m->setData(SRichTextMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  const std::string rtf = SaveRichDocumentAsRTF(Doc.Document(), Doc.Style(), Host);
  m->setData("text/rtf", QByteArray::fromStdString(rtf));
  m->setData("application/rtf", QByteArray::fromStdString(rtf));
  m->setText(QString::fromStdString(Doc.PlainText()));
  return m;
}

void InsertRichDocument(TQRichViewEdit& Editor, const TRichDocument& Source) {
  TRVStyle& target = Editor.Style();
  const TRVStyle kept = target;
  const TRVStyle& src = Source.Style();
  std::vector<int32_t> textMap(src.TextStyles.size()), paraMap(src.ParaStyles.size());
  for (size_t i = 0; i < src.TextStyles.size(); ++i) textMap[i] = findOrAdd(target.TextStyles, src.TextStyles[i]);
  for (size_t i = 0; i < src.ParaStyles.size(); ++i) {
    TRVParaStyle p = src.ParaStyles[i];
    if (p.DefStyleNo >= 0 && size_t(p.DefStyleNo) < textMap.size()) p.DefStyleNo = textMap[size_t(p.DefStyleNo)];
    paraMap[i] = findOrAdd(target.ParaStyles, p);
  }
  auto mapText = [&](int32_t T) { return T >= 0 && size_t(T) < textMap.size() ? textMap[size_t(T)] : 0; };

  QTextDocument& doc = *Editor.document();
  const QTextDocument& from = Source.Document();
  // A paste larger than what the editor holds is laid out anew as a whole (lazily), not where it
  // went in, which would be laid out at once.
  std::optional<TDocumentFill> fill;
  if (from.blockCount() > doc.blockCount()) fill.emplace(doc);
  QTextCursor c = Editor.textCursor();
  const int steps = doc.availableUndoSteps();
  c.beginEditBlock();
  c.removeSelectedText();
  // What went in lies between start and the text after the caret (tail characters to the end).
  const int start = c.position(), tail = doc.characterCount() - start;
  try {
    int64_t blocks = 0;
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next()) {
      if ((++blocks & (kInsertPollBlocks - 1)) == 0) PollAbort();
      if (b != from.begin()) {
        const int32_t p = b.blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty);
        const int32_t mp = p >= 0 && size_t(p) < paraMap.size() ? paraMap[size_t(p)] : 0;
        c.insertBlock(TQRichViewEdit::BlockFormatOf(target.ParaStyles[size_t(mp)], mp));
      }
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        QTextCharFormat f = fr.charFormat();
        f.setProperty(TQRichViewEdit::TextStyleNoProperty, mapText(f.intProperty(TQRichViewEdit::TextStyleNoProperty)));
        if (f.isImageFormat()) {
          QTextImageFormat img = f.toImageFormat();
          const QString base = img.name();
          const QVariant data = from.resource(QTextDocument::ImageResource, QUrl(base));
          QString name = base;
          for (int n = 2;; ++n) {
            const QVariant there = doc.resource(QTextDocument::ImageResource, QUrl(name));
            if (!there.isValid()) {
              doc.addResource(QTextDocument::ImageResource, QUrl(name), data);
              break;
            }
            if (sameImage(there, data)) break;
            name = base + "-" + QString::number(n);
          }
          img.setName(name);
          f = img;
        }
        c.insertText(fr.text(), f);
      }
    }
    // The pasted runs take the look of the styles they now name.
    TQRichViewEdit::FormatDocument(doc, target);
  } catch (...) {
    // Stopped: the editor as it was, with nothing to redo.
    const TAbortPause pause;
    c.endEditBlock();
    fill.reset();
    if (doc.isUndoRedoEnabled()) {
      if (doc.availableUndoSteps() > steps) doc.undo();
      doc.clearUndoRedoStacks(QTextDocument::RedoStack);
    } else {
      // (a selection it replaced stays gone: there is no record of it)
      c.setPosition(start);
      c.setPosition(std::max(start, doc.characterCount() - tail), QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    target = kept;
    throw;
  }
  c.endEditBlock();
  Editor.setTextCursor(c);
}

void InstallRichTextClipboard() {
  TQRichViewEdit::TClipboardHooks& h = TQRichViewEdit::ClipboardHooks();
  h.Create = [](const TQRichViewEdit& E) -> QMimeData* {
    if (!E.textCursor().hasSelection()) return nullptr;
    TRichDocument d;
    CopySelection(E, d);
    return RichDocumentMimeData(d, CurveLinkHost(*E.document()));
  };
  h.CanInsert = [](const TQRichViewEdit& E, const QMimeData* M) {
    return M && (M->hasFormat(SRichTextMimeType) || !rtfOf(M).empty() || (!E.isReadOnly() && onlyPicture(M)));
  };
  h.Insert = [](TQRichViewEdit& E, const QMimeData* M) {
    if (!M) return false;
    const QByteArray own = M->hasFormat(SRichTextMimeType) ? M->data(SRichTextMimeType) : QByteArray();
    std::string rtf = own.isEmpty() ? rtfOf(M) : std::string();
    bool read = false;
    const auto paste = [&] {
      TRichDocument d;
      d.LeaveUnlaid();
      // Control items (graphs) are made again by the editor's own reader.
      if (const TControlItemReader* r = ControlItemReaderOf(*E.document())) SetControlItemReader(d.Document(), *r);
      TRVReadWarnings w = 0;
      if (!own.isEmpty()) {
        try {
          read = d.LoadFromBytes(std::vector<uint8_t>(own.begin(), own.end()), w);
        } catch (const EMemoryLimit&) {
          throw;
        } catch (const Exception& e) {
          if (e.Message == SProcessAborted) throw;
          read = false;  // damaged: the other forms are tried
        }
      }
      if (!read) {
        if (rtf.empty()) rtf = rtfOf(M);
        read = !rtf.empty() && LoadRichDocumentFromRTF(rtf, d, w);
      }
      if (read) InsertRichDocument(E, d);
    };
    try {
      // A long text is pasted as a document is opened: under a progress dialog with Cancel, which
      // leaves the editor as it was (a million empty paragraphs took seconds without either).
      const int64_t bytes = std::max<int64_t>(own.size(), static_cast<int64_t>(rtf.size()));
      if (bytes > 0 && bytes < kLongPasteBytes) {
        paste();
      } else if (bytes > 0 && !ChangeRichEditWithProgress(&E, E, "Pasting", "Inserting the pasted text", std::string(),
                                                          nullptr, paste, nullptr)) {
        return true;
      }
    } catch (const EMemoryLimit& e) {
      // Its graphs do not fit under the memory limit: the text form would paste the text without
      // them as if nothing had been left out. Nothing is pasted, and the user is told why.
      ShowErrorMessage(e.Message);
      return true;
    }
    if (!read && !E.isReadOnly() && onlyPicture(M)) {
      // Taken also when it is too large to insert: nothing else could be made of it.
      InsertPictureImage(E, qvariant_cast<QImage>(M->imageData()), QStringLiteral("picture"));
      return true;
    }
    return read;
  };
}

}  // namespace kelo
