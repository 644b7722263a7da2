/*
 * Stores an editor's document in a project stream and loads it back. Writing nests the serialized
 * document as counted bytes; reading is split in two, first the raw fields with bounds checks,
 * then the parsing into the editor. Because of that split, a damaged document turns into a stream
 * warning and an empty editor.
 */
#include "app/editor/graph_item_document.h"

#include <QTextDocument>
#include <exception>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/richtext/rich_document.h"

namespace kelo {

const char* const SEditorDocumentIdentifier = "Tumlex KeloEditor 000 1.000";

namespace {

bool sameText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

std::string prefixOf(const std::string& Caption) { return "On reading editor file \"" + Caption + "\" "; }

}  // namespace

void WriteEditorDocumentFields(TQStreamer& S, const std::string& FileName, int32_t GraphSizing,
                               const TQRichViewEdit& Editor) {
  S.WriteString(FileName);
  S.WriteInteger(GraphSizing);
  S.WriteString(SEditorDocumentIdentifier);
  // Serialized to memory first, since the byte count precedes the bytes.
  TQStreamer doc = TQStreamer::CreateInMemory();
  SaveRichDocument(*Editor.document(), Editor.Style(), doc);
  S.WriteBlockBegin(1);
  S.WriteInteger(int32_t(doc.GetSize()));
  if (doc.GetSize() > 0) S.WriteBuffer(doc.GetMemory(), doc.GetSize());
  S.WriteBlockEnd();
}

void ReadEditorDocumentFields(TQStreamer& S, TEditorDocumentFields& Fields) {
  // Filled as a local, so Fields stays unchanged if a read throws.
  TEditorDocumentFields f;
  S.ReadString(f.FileName, 1);
  S.ReadInteger(f.GraphSizing, 1);
  S.ReadString(f.Identifier, 1, 0, 1000);
  S.ReadBlockBegin(1);
  int32_t n = 0;
  S.ReadInteger(n);
  if (n < 0 || n > MaxEditorDocumentBytes) RaiseStreamReadError();
  // Confirms that the bytes are there before memory is allocated for them.
  S.CheckReadable(n);
  f.Document.resize(size_t(n));
  if (n > 0) S.ReadBuffer(f.Document.data(), n);
  S.ReadBlockEnd();
  // An out-of-range choice falls back to 2, the struct's default.
  if (f.GraphSizing < 0 || f.GraphSizing > 2) f.GraphSizing = 2;
  Fields = std::move(f);
}

bool LoadEditorDocument(const TEditorDocumentFields& Fields, const std::string& Caption, TQRichViewEdit& Editor,
                        TQStreamer& S) {
  QTextDocument& doc = *Editor.document();
  // Both the identifier, compared ignoring case, and the data itself must match.
  if (sameText(Fields.Identifier, SEditorDocumentIdentifier) && IsRichDocumentData(Fields.Document)) {
    TRVReadWarnings w = 0;
    try {
      TQStreamer in = TQStreamer::CreateInMemory(Fields.Document);
      if (LoadRichDocument(in, doc, Editor.Style(), w)) {
        if (w != 0) S.AddWarning(ReadingWarningsText(w, prefixOf(Caption)));
        return true;
      }
    } catch (const EMemoryLimit&) {
      // Running into the memory limit says nothing about the format, so the caller gets it.
      throw;
    } catch (const std::exception&) {
      // Damaged: reported as an unknown format below.
    }
  }
  // A failed load may have filled the document partly.
  doc.clear();
  S.AddWarning(prefixOf(Caption) + " Unknown format");
  return false;
}

}  // namespace kelo
