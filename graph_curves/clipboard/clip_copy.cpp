/*
 * Places curves on the clipboard in several formats with one copy. Prepare binds the source graph;
 * Copy writes the curves to a stream, renders rich text and legend lines, gathers the bytes under
 * a progress job and hands them over in a TCurvesClipboardData; Finish lets the source go. That
 * data object owns its bytes, so the exports can be rendered later from a scratch graph without
 * the source. The export hooks are consulted at each request, so the formats on offer follow what
 * is installed at that time.
 */
#include "graph_curves/clipboard/clip_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/progress_job.h"
#include "graph/richtext/rtf_writer.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

// Created on first use, so a hook can be installed from another file's static initialisation
// without depending on the order of files.
TCurvesTextExport& CurvesTextExport() {
  static TCurvesTextExport hook;
  return hook;
}

TCurvesStreamExport& CurvesStreamExport() {
  static TCurvesStreamExport hook;
  return hook;
}

namespace {

// A rendering of the data export for curves read back from a stream: over a scratch graph.
template <typename Result, typename Render>
Result exported(const std::vector<uint8_t>& Stream, const Render& Export) {
  // Any standard exception, from reading the stream or from the export itself, becomes an empty
  // result, because the request arrives through Qt's clipboard code. Callers treat empty as no
  // data.
  try {
    TQGraph_Curves scratch;
    TClipCurvesPaste paste;
    paste.LoadFromBytes(Stream);
    paste.ReadCurves(scratch);
    // A stream with neither a left nor a right side inserts nothing, and the export then runs on
    // an empty graph.
    if (paste.Header.HasLeft || paste.Header.HasRight) {
      PrepareCurves(scratch, true, -1, paste.Curves());
      paste.InsertCurves(scratch, 0);
    }
    return Export(scratch);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// ====================================================================== clipboard data

TCurvesClipboardData::TCurvesClipboardData(std::vector<uint8_t> Stream, std::string LegendText, std::string RichText,
                                           int32_t TextMode)
    : Stream_(std::move(Stream)), Legends_(std::move(LegendText)), Rtf_(std::move(RichText)), TextMode_(TextMode) {}

QStringList TCurvesClipboardData::formats() const {
  QStringList list;
  if (!Stream_.empty()) list << CurvesMimeType;
  if (!Rtf_.empty()) list << RichTextMimeType;
  // Mode 1 never falls back to the legend lines: without the export hook it offers no plain text
  // at all.
  if (TextMode_ == 1 ? bool(CurvesTextExport()) : !Legends_.empty()) list << QStringLiteral("text/plain");
  if (!Stream_.empty() && CurvesStreamExport()) list << CurvesStreamExport().MimeType;
  return list;
}

bool TCurvesClipboardData::hasFormat(const QString& MimeType) const { return formats().contains(MimeType); }

std::string TCurvesClipboardData::PlainText() const {
  if (TextMode_ != 1) return Legends_;
  if (!CurvesTextExport()) return {};
  return exported<std::string>(Stream_, CurvesTextExport());
}

std::vector<uint8_t> TCurvesClipboardData::ExportStream() const {
  if (Stream_.empty() || !CurvesStreamExport()) return {};
  return exported<std::vector<uint8_t>>(Stream_, CurvesStreamExport().Render);
}

// Text is returned as a QString and the other formats as byte arrays that copy the data. An empty
// rendering gives an invalid QVariant, as does an unknown format.
QVariant TCurvesClipboardData::retrieveData(const QString& MimeType, QMetaType Type) const {
  (void)Type;
  if (MimeType == CurvesMimeType)
    return QByteArray(reinterpret_cast<const char*>(Stream_.data()), static_cast<qsizetype>(Stream_.size()));
  if (MimeType == RichTextMimeType) return QByteArray(Rtf_.data(), static_cast<qsizetype>(Rtf_.size()));
  if (MimeType == QLatin1String("text/plain")) {
    const std::string text = PlainText();
    if (text.empty()) return {};
    return QString::fromStdString(text);
  }
  if (CurvesStreamExport() && MimeType == CurvesStreamExport().MimeType) {
    const std::vector<uint8_t> data = ExportStream();
    if (data.empty()) return {};
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  }
  return {};
}

// ====================================================================== copy object

TClipCurvesCopy& CurvesCopyObject() {
  static TClipCurvesCopy copy;
  return copy;
}

void TClipCurvesCopy::Reset() {
  TClipCurvesPaste::Reset();
  Rtf_.clear();
  TextLines_.clear();
}

void TClipCurvesCopy::Prepare(TQGraph_Base& Source, bool ACut) {
  // Runs before the type check, so a refused source still leaves no remains of the previous copy.
  Reset();
  auto* graph = dynamic_cast<TQGraph_Curves*>(&Source);
  if (graph == nullptr) throw EYDSystem(245);
  Cut = ACut;
  WriterId = ProcessWriterId();
  Source_ = graph;
}

void TClipCurvesCopy::buildRenderings() {
  Rtf_.clear();
  TextLines_.clear();
  TQGraph_Curves* graph = Source_.data();
  // Without a legend list both renderings stay empty, and the clipboard data then offers neither
  // rich text nor legend lines.
  if (graph == nullptr || !graph->HasLegendListbox(false)) return;
  TGlobalLockGuard lock;
  const bool bothSides = graph->HasLeftData(false) && graph->HasRightData(false);
  std::string font;
  graph->GetFontName(font);
  if (font.empty()) font = "Verdana";
  std::string colours;
  for (TCurveDataGraph* c : Curves_) {
    const QColor q = ToQColor(graph->GetCurveColor(c->Pen.Number).Colour);
    colours += "\\red" + std::to_string(q.red()) + "\\green" + std::to_string(q.green()) + "\\blue" +
               std::to_string(q.blue()) + ";";
  }
  // RTF counts font sizes in half points: size 9 gives 18, and a size of 0 or less falls back to
  // 8, which gives 16.
  const int32_t halfPoints = 2 * std::max(1, graph->GetFontSize(4) > 0 ? graph->GetFontSize(4) : 8);
  std::string body;
  // Starts at 1 because the lone semicolon opening the colour table takes entry 0. Both loops must
  // visit the curves in the same order for each number to meet its colour.
  int32_t n = 1;
  for (TCurveDataGraph* c : Curves_) {
    std::string line;
    c->GetLegendLine(bothSides, graph->ShowIdentifiers, graph->PlainLegends, line);
    TextLines_.push_back(line);
    char tag[64];
    // Goes into the paragraph as hidden text, so an Id of 42 is carried as CDID=42 without being
    // seen.
    std::snprintf(tag, sizeof tag, "%s=%lld", "CDID", static_cast<long long>(c->Id));
    body += "\\pard\\s0\\plain\\f0\\fs" + std::to_string(halfPoints) + "{\\cf" + std::to_string(n) +
            "\\b _____}{\\v " + tag + "} " + RtfEscape(line) + "\\par\n";
    ++n;
  }
  Rtf_ = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss " + RtfEscape(font) + ";}}{\\colortbl ;" + colours +
         "}{\\stylesheet{\\s0 YDAnnot;}}\n" + body + "}";
}

std::unique_ptr<TCurvesClipboardData> TClipCurvesCopy::MakeClipboardData(std::vector<uint8_t> Stream) {
  std::string legends;
  // Every line gets an ending, the last one too: "a" and "b" become "a\r\nb\r\n".
  for (const std::string& l : TextLines_) legends += l + "\r\n";
  return std::make_unique<TCurvesClipboardData>(std::move(Stream), legends, Rtf_, CurveDefaults().CopyCurveTextModus);
}

bool TClipCurvesCopy::Copy() {
  TQGraph_Curves* graph = Source_.data();
  if (graph == nullptr) throw EYDSystem(245);
  // The stream takes the samples by reference; gathering them into the
  // clipboard block is the long part and runs under a progress job. The modal
  // dialog keeps the curves unchanged meanwhile.
  std::vector<uint8_t> block;
  bool finished = false;
  try {
    // Must be off again on every way out, hence the second reset in the catch block.
    Streamer_.WriteByReference = true;
    WriteToStream(*graph);
    Streamer_.WriteByReference = false;
    buildRenderings();
    // Cleared only now, since the renderings above still read the list.
    Curves_.clear();
    finished = RunProgressJob(graph, "Copying curves", "Copying the curves to the clipboard", {},
                              [&](TProgressJobControl& Job) {
                                // Pieces of at most 8 MiB keep cancelling responsive: a part of 20
                                // MiB is copied as 8, 8 and 4, with a check before each.
                                constexpr int64_t kPart = int64_t{8} << 20;
                                Job.SetTotal(Streamer_.GetSize());
                                block.reserve(static_cast<size_t>(Streamer_.GetSize()));
                                Streamer_.ForEachPart([&](const uint8_t* P, int64_t N) {
                                  for (int64_t at = 0; at < N;) {
                                    Job.Check();
                                    const int64_t n = std::min(kPart, N - at);
                                    block.insert(block.end(), P + at, P + at + n);
                                    at += n;
                                    Job.AddDone(n);
                                  }
                                });
                                // Catches a cancel that arrives during the last piece.
                                Job.Check();
                              });
  } catch (...) {
    Streamer_.WriteByReference = false;
    Reset();
    throw;
  }
  // Its references point into the curves, which a cut is about to delete.
  Streamer_.Clear();
  // A cancelled job leaves here before the clipboard is touched.
  if (!finished) {
    Reset();
    return false;
  }
  Busy_ = true;
  // Lowers the busy flag on leaving the function, even if handing over the data throws.
  struct Done {
    bool& busy;
    ~Done() { busy = false; }
  } done{Busy_};
  // The clipboard takes ownership of the released object. Without an application the step is
  // skipped and the copy still reports success.
  if (QGuiApplication::instance() != nullptr)
    QGuiApplication::clipboard()->setMimeData(MakeClipboardData(std::move(block)).release());
  return true;
}

// Can run while the data is still on the clipboard, which holds its own bytes and strings.
void TClipCurvesCopy::Finish() {
  Cut = false;
  Source_ = nullptr;
  Clear();
}

}  // namespace kelo
