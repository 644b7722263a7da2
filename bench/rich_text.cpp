// Long rich texts: an RTF file of N empty paragraphs read into a document of its
// own and handed to an editor (BM_RtfLoadAndPaint, as annotation texts are), or
// read straight into an editor (BM_RtfImportAndPaint, as the editor's import
// does), and the editor's first page painted. The time grows with N (Complexity
// reports the fit); the import runs under a progress dialog with Cancel in the
// program. A paste of such an RTF runs under one too (BM_RtfPaste).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <string>

#include "foundation/ui/progress_job.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/rich_clipboard.h"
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

// The RTF of N empty paragraphs pasted into an editor that holds a line, as Ctrl+V pastes it
// from another program: under a progress dialog (shown at once here) whose Cancel is answered at
// the next poll. Counters: max_poll_gap_ms, the longest stretch between two polls (what a Cancel
// waits at most; goal <= 100 ms), and cancel_ms, from a Cancel halfway through the insertion
// until the editor is back as it was.
void BM_RtfPaste(benchmark::State& state) {
  OffscreenApp();
  InstallRichTextClipboard();
  const std::string rtf = emptyParagraphs(state.range(0));
  const bool cancel = state.range(1) != 0;
  TProgressJobTestScope scope;
  SetProgressJobDelay(0);
  double maxGap = 0, cancelMs = 0;
  for (auto _ : state) {
    TQRichViewEdit editor;
    editor.resize(800, 600);
    editor.AddParagraph("Hello", 0, 0);
    editor.moveCursor(QTextCursor::End);
    auto* m = new QMimeData;
    m->setData("text/rtf", QByteArray::fromStdString(rtf));
    QGuiApplication::clipboard()->setMimeData(m);
    auto last = std::chrono::steady_clock::now(), cancelled = last;
    bool asked = false;
    SetProgressJobPollHook([&](TProgressJobControl& Job) {
      const auto now = std::chrono::steady_clock::now();
      maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      if (cancel && !asked && editor.document()->blockCount() > state.range(0) / 2) {
        asked = true;
        cancelled = now;
        Job.Cancel();
      }
    });
    editor.paste();
    if (asked)
      cancelMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cancelled).count();
    SetProgressJobPollHook(nullptr);
    state.counters["blocks"] = editor.document()->blockCount();
  }
  state.counters["max_poll_gap_ms"] = maxGap;
  if (cancel) state.counters["cancel_ms"] = cancelMs;
}
BENCHMARK(BM_RtfPaste)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
