#pragma once
// The document part of the editor window's stream block: the file name, the
// graph-sizing choice, the identifier and the whole document (graph items
// included) in our document format, nested as a block of counted bytes; and
// loading it into the editor with the reading warnings the project load shows.
#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

class TQRichViewEdit;
class TQStreamer;

extern const char* const SEditorDocumentIdentifier;  // "Tumlex KeloEditor 000 1.000"
constexpr int64_t MaxEditorDocumentBytes = 256LL << 20;

struct TEditorDocumentFields {
  std::string FileName;
  int32_t GraphSizing = 2;
  std::string Identifier;
  std::vector<uint8_t> Document;
};

// Fields 1 to 4 into the open editor block: file name, graph sizing, the
// identifier, a version-1 block of int32 n and the n document bytes.
void WriteEditorDocumentFields(TQStreamer& S, const std::string& FileName, int32_t GraphSizing,
                               const TQRichViewEdit& Editor);
// The same fields from the open editor block (the document bounded in size).
void ReadEditorDocumentFields(TQStreamer& S, TEditorDocumentFields& Fields);
// Loads Fields' document into Editor. Reading warnings become one streamer
// warning "On reading editor file "<caption>" " with a line per warning; an
// unknown identifier or data not in our format give the warning ending in
// " Unknown format" and an empty document. Answers whether it was read.
bool LoadEditorDocument(const TEditorDocumentFields& Fields, const std::string& Caption, TQRichViewEdit& Editor,
                        TQStreamer& S);

}  // namespace kelo
