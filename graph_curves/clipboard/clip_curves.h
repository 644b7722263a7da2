#pragma once
// The curves stream: how curves travel between curves graphs, through the
// clipboard (format "YDLib Curves") or a drag from a legend list. It carries the
// source graph's settings, a header with the legend and scaling settings of
// both value axes, and the curves. Pasting merges them into a target graph.
//
// Stream layout: identifier string, int64 position of the curves part, the
// graph settings, then the curves part block (header block with its extension
// block, curves block with the count and each curve's own block).
#include <QByteArray>
#include <QMimeData>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"

class QWidget;

namespace kelo {

class TCurveDataGraph;
class TQGraph_Curves;

inline constexpr const char* CurvesStreamIdentifier = "Tumlex Graph Curves 000 1.000";
inline constexpr const char* SIncompatiblePaste = "Incompatible copy/paste operation";
// The MIME type of "YDLib Curves".
inline constexpr const char* CurvesMimeType = "application/x-ydlib-curves";
// A clipboard stream names at most this many curves.
inline constexpr int32_t MaxStreamCurves = 100000;

constexpr int32_t CurvesPartBlockVersion = 1;
constexpr int32_t CurvesHeaderBlockVersion = 2;
constexpr int32_t CurvesHeaderExtBlockVersion = 1;
constexpr int32_t CurvesListBlockVersion = 1;
constexpr int32_t CurvesSettingsPartVersion = 1;

// A stream that is not a curves stream.
class EIncompatiblePaste : public Exception {
 public:
  EIncompatiblePaste() : Exception(SIncompatiblePaste) {}
};

// The user cancelled a paste: nothing happened and nobody is told.
class EPasteCancelled : public Exception {
 public:
  EPasteCancelled() : Exception("") {}
};

struct TClipCurvesHeader {
  bool HasLeft = false, HasRight = false;
  TGraphLegendFormatRec LeftFormat, RightFormat;
  int32_t LeftBodeType = 0, RightBodeType = 0;
  int32_t LeftAxisType = 0, RightAxisType = 0;
};

// This process' writer mark: random, never 0, the same for the whole run. A cut
// pasted back into the process that wrote it keeps the curves' identities.
uint32_t ProcessWriterId();

class TClipCurvesBase {
 public:
  TClipCurvesBase();
  virtual ~TClipCurvesBase();
  TClipCurvesBase(const TClipCurvesBase&) = delete;
  TClipCurvesBase& operator=(const TClipCurvesBase&) = delete;

  virtual void Reset();
  // Frees the curves read (not those added); empties the list.
  void Clear();
  // Lists a curve to write (not owned).
  void AddCurve(TCurveDataGraph* Curve);
  int32_t GetCount() const { return static_cast<int32_t>(Curves_.size()); }
  const std::vector<TCurveDataGraph*>& Curves() const { return Curves_; }

  void WriteToStream(TQGraph_Curves& Source);
  // Reads the curves part; the curves belong to this object until inserted.
  void ReadCurves(TQGraph_Curves& Target);
  // The same from Size bytes at Data (copied first), the long part under a
  // progress job over Parent: false when cancelled (this object is then empty).
  bool ReadCurvesWithProgress(QWidget* Parent, TQGraph_Curves& Target, const void* Data, int64_t Size);
  // The source graph's settings into Target; a damaged block changes nothing.
  void ReadGraphSettings(TQGraph_Curves& Target);
  // Side 0 left, 1 right, 2 as stored. The graph takes the curves over.
  void InsertCurves(TQGraph_Curves& Target, int32_t Side);
  // Source's listed curves written and read back as new curves of Target.
  void CopyThrough(TQGraph_Curves& Source, TQGraph_Curves& Target);

  // The clipboard's "YDLib Curves" data into the stream; false without such data.
  bool LoadFromClipboard();
  // The clipboard's "YDLib Curves" block as it is (a null array without one).
  static QByteArray ClipboardBlock();
  bool LoadFromMimeData(const QMimeData* Data);
  void LoadFromBytes(const std::vector<uint8_t>& Bytes);
  std::vector<uint8_t> StreamBytes();

  // False only for a cut pasted back into the process that made it.
  bool RenewIdentities() const;

  uint32_t WriterId;
  bool Cut = false;
  TClipCurvesHeader Header;
  TQStreamer& Streamer() { return Streamer_; }

 protected:
  // Rewinds, checks the identifier and reads the curves position (which must
  // lie inside the stream); with Skip moves there.
  void checkIdentifier(bool Skip);
  // The curves part read into Read, touching nothing else: ReadCurves and its
  // worker-thread twin. Curves are made without owner (a worker must not reach
  // the graph); Done reports the stream position after each curve.
  struct TParsedCurves {
    TClipCurvesHeader Header;
    uint32_t WriterId = 0;
    bool Cut = false;
    std::vector<std::unique_ptr<TCurveDataGraph>> Read;
  };
  void parseCurves(TParsedCurves& Parsed, const std::function<void(int64_t Position)>& Done);
  void adoptCurves(TQGraph_Curves& Target, TParsedCurves& Parsed);

  TQStreamer Streamer_;
  std::vector<TCurveDataGraph*> Curves_;
  std::vector<std::unique_ptr<TCurveDataGraph>> Owned_;
  int64_t PositionSlot_ = 0;
  bool Busy_ = false;
};

// The reading side.
class TClipCurvesPaste : public TClipCurvesBase {};

// Header from the graph's value axes; sides from the listed curves.
void FillHeader(TQGraph_Curves& Graph, const std::vector<TCurveDataGraph*>& Curves, TClipCurvesHeader& Header);
// The stored side's legend format, display type and axis type become the target side's.
void ApplyAxisSettings(TQGraph_Curves& Graph, int32_t TargetSide, int32_t SourceSide, const TClipCurvesHeader& Header);
// Identifiers, legend order numbers and (ColourNumber >= 0) colours for curves
// joining Graph; with Renew they are marked as copies.
void PrepareCurves(TQGraph_Curves& Graph, bool Renew, int32_t ColourNumber, const std::vector<TCurveDataGraph*>& Curves);

// The "Paste Curves" question: axis side and colour of curves of one side.
// Answers false when the user cancels. Replaceable (tests answer it).
using TPasteQuestion = std::function<bool(TQGraph_Curves& Graph, int32_t Count, int32_t& ColourNumber, int32_t& Side)>;
TPasteQuestion& PasteCurvesQuestion();
bool ShowPasteDialog(TQGraph_Curves& Graph, int32_t Count, int32_t& ColourNumber, int32_t& Side);

// Pastes the clipboard's curves (Paste null) or those of Paste into Graph.
// ClickArea is the graph's drop area of the paste point (3: upper right, 6: none).
// Answers whether there were curves to paste; a cancelled question raises EPasteCancelled.
bool PasteCurves(TQGraph_Curves& Graph, bool Ask, TClipCurvesPaste* Paste, int32_t ClickArea);

}  // namespace kelo
