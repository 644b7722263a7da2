// Long rich texts: an RTF file of N empty paragraphs read into a document of its
// own and handed to an editor (BM_RtfLoadAndPaint, as annotation texts are), or
// read straight into an editor (BM_RtfImportAndPaint, as the editor's import
// does), and the editor's first page painted. The time grows with N (Complexity
// reports the fit); the import runs under a progress dialog with Cancel in the
// program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <string>

#include "foundation/ui/richedit.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rtf_reader.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {

std::string emptyParagraphs(int64_t N) {
  std::string rtf = "{\\rtf1\\ansi ";
  rtf.reserve(static_cast<size_t>(N) * 5 + 32);
  for (int64_t i = 0; i < N; ++i) rtf += "\\par ";
  return rtf + "}";
}

void BM_RtfLoadAndPaint(benchmark::State& state) {
  OffscreenApp();
  const std::string rtf = emptyParagraphs(state.range(0));
  QImage page(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    TRichDocument doc;
    TRVReadWarnings w = 0;
    LoadRichDocumentFromRTF(rtf, doc, w);
    TQRichViewEdit editor;
    editor.resize(800, 600);
    doc.AssignTo(editor);
    editor.render(&page);
    benchmark::DoNotOptimize(page.bits());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfLoadAndPaint)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RtfImportAndPaint(benchmark::State& state) {
  OffscreenApp();
  const std::string rtf = emptyParagraphs(state.range(0));
  QImage page(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    TQRichViewEdit editor;
    editor.resize(800, 600);
    TRVReadWarnings w = 0;
    LoadRichEditFromRTF(rtf, editor, TRVStyle{}, w);
    editor.render(&page);
    benchmark::DoNotOptimize(page.bits());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfImportAndPaint)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
