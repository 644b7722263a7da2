#pragma once
// The program's one curves copy object: copy and cut of a curves graph put the
// selected curves on the clipboard as the curves stream ("YDLib Curves"), as
// rich text (one paragraph per curve), as plain text (by the preference
// "CopyCurveTextModus": the legend lines, or the curves as exported text) and,
// when the data export is installed, as the export's stream data.
// Plain text and stream data are rendered only when a program asks for them.
#include <QMimeData>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "graph_curves/clipboard/clip_curves.h"

namespace kelo {

class TQGraph_Base;

inline constexpr const char* RichTextMimeType = "text/rtf";

// The data export's text of a graph's curves (the plain text of preference 1).
// Installed by the data export; unset, that preference places no text.
using TCurvesTextExport = std::function<std::string(TQGraph_Curves& Graph)>;
TCurvesTextExport& CurvesTextExport();

// The data export's stream data of a graph's curves, under its own MIME type.
// Installed by the data export; unset, copies offer no stream data.
struct TCurvesStreamExport {
  QString MimeType;
  std::function<std::vector<uint8_t>(TQGraph_Curves& Graph)> Render;
  explicit operator bool() const { return !MimeType.isEmpty() && bool(Render); }
};
TCurvesStreamExport& CurvesStreamExport();

// The clipboard data of one copy: the curves stream as it was copied, the rest on request.
class TCurvesClipboardData : public QMimeData {
 public:
  TCurvesClipboardData(std::vector<uint8_t> Stream, std::string LegendText, std::string RichText, int32_t TextMode);
  QStringList formats() const override;
  bool hasFormat(const QString& MimeType) const override;
  // The plain text of the copy ("" when there is none).
  std::string PlainText() const;
  // The export's stream data of the copied curves (empty when there is none).
  std::vector<uint8_t> ExportStream() const;

 protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  std::vector<uint8_t> Stream_;
  std::string Legends_;
  std::string Rtf_;
  int32_t TextMode_;
};

class TClipCurvesCopy : public TClipCurvesPaste {
 public:
  void Reset() override;
  // EYDSystem 245 for a graph that is no curves graph.
  void Prepare(TQGraph_Base& Source, bool Cut);
  // Writes the listed curves and puts them on the clipboard, the long part under
  // a progress job: false when cancelled (the clipboard stays as it was).
  bool Copy();
  void Finish();
  // The clipboard data of the curves stream Stream with the renderings of the last Copy.
  std::unique_ptr<TCurvesClipboardData> MakeClipboardData(std::vector<uint8_t> Stream);
  const std::string& RichText() const { return Rtf_; }
  const std::vector<std::string>& TextLines() const { return TextLines_; }

 private:
  void buildRenderings();
  QPointer<TQGraph_Curves> Source_;
  std::string Rtf_;
  std::vector<std::string> TextLines_;
};

TClipCurvesCopy& CurvesCopyObject();

}  // namespace kelo
