/*
 * Carries curves from one graph to another as a single memory stream. PasteCurves drives the
 * reading side: it fetches the clipboard block, parses it under a progress job, may ask for side
 * and colour, numbers the curves and inserts them. Parsing fills a separate TParsedCurves, which
 * adoptCurves moves into the object only after the whole curves part was read, so a damaged stream
 * adds no curve. The stream must stay loaded until InsertCurves, which reads the source graph's
 * settings from it when the target is empty. Curves_ lists the curves, and Owned_ frees those that
 * were read.
 */
#include "graph_curves/clipboard/clip_curves.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <random>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/abort.h"
#include "foundation/core/global.h"
#include "foundation/ui/progress_job.h"
#include "graph/base/graph_startup.h"
#include "graph_curves/clipboard/paste_dialog.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

uint32_t ProcessWriterId() {
  static const uint32_t id = [] {
    std::random_device rd;
    uint32_t v = 0;
    while (v == 0) v = rd();
    return v;
  }();
  return id;
}

// ====================================================================== base

TClipCurvesBase::TClipCurvesBase() : WriterId(ProcessWriterId()), Streamer_(TQStreamer::CreateInMemory()) {}

TClipCurvesBase::~TClipCurvesBase() { Clear(); }

// Header, Cut and WriterId stay as they were; parseCurves starts from Header, so values set before
// a load can still matter.
void TClipCurvesBase::Reset() {
  Clear();
  Streamer_.Clear();
  PositionSlot_ = 0;
}

void TClipCurvesBase::Clear() {
  Curves_.clear();
  Owned_.clear();
}

void TClipCurvesBase::AddCurve(TCurveDataGraph* Curve) {
  if (Curve == nullptr) return;
  Owned_.clear();
  Curves_.push_back(Curve);
}

// The two flags look at the listed curves only, so an empty list sets neither, while formats and
// types of both axes are taken even for a side without a listed curve.
void FillHeader(TQGraph_Curves& Graph, const std::vector<TCurveDataGraph*>& Curves, TClipCurvesHeader& Header) {
  Header.HasLeft = std::any_of(Curves.begin(), Curves.end(), [](const TCurveDataGraph* c) { return c->AxisSide == 0; });
  Header.HasRight = std::any_of(Curves.begin(), Curves.end(), [](const TCurveDataGraph* c) { return c->AxisSide == 1; });
  Graph.GetLegendFormat(ai_Left, false, Header.LeftFormat);
  Graph.GetLegendFormat(ai_Right, false, Header.RightFormat);
  Header.LeftBodeType = Graph.GetZBodeType(0);
  Header.RightBodeType = Graph.GetZBodeType(1);
  Header.LeftAxisType = Graph.GetZAxisType(0);
  Header.RightAxisType = Graph.GetZAxisType(1);
}

// Writes the listed curves and Source's settings over whatever the stream held. parseCurves reads
// the same fields in the same order, so a change here needs its twin there.
void TClipCurvesBase::WriteToStream(TQGraph_Curves& Source) {
  TGlobalLockGuard lock;
  Streamer_.Clear();
  FillHeader(Source, Curves_, Header);
  Streamer_.WriteIdentifier(CurvesStreamIdentifier);
  PositionSlot_ = Streamer_.GetPosition();
  // The start of the curves part is unknown until the settings are written, so a zero holds its
  // place. With the 29-character identifier after a 4-byte length, the slot sits at 33 and the
  // settings begin at 41.
  Streamer_.WriteInt64(0);
  Streamer_.WriteBlockBegin(CurvesSettingsPartVersion);
  Source.SaveSettingsToStream(Streamer_);
  Streamer_.WriteBlockEnd();
  const int64_t curvesPos = Streamer_.GetPosition();
  Streamer_.SetPosition(PositionSlot_);
  Streamer_.WriteInt64(curvesPos);
  // Back to the end, or the curves part would overwrite the settings.
  Streamer_.SetPosition(curvesPos);

  Streamer_.WriteBlockBegin(CurvesPartBlockVersion);
  Streamer_.WriteBlockBegin(CurvesHeaderBlockVersion);
  Streamer_.WriteCardinal(WriterId);
  Streamer_.WriteBoolean(Cut);
  Streamer_.WriteBoolean(Header.HasLeft);
  Streamer_.WriteBoolean(Header.HasRight);
  Streamer_.WriteInteger(Header.LeftFormat.UnitType);
  Streamer_.WriteInteger(Header.RightFormat.UnitType);
  Streamer_.WriteString(Header.LeftFormat.LegendText);
  Streamer_.WriteString(Header.RightFormat.LegendText);
  Streamer_.WriteInteger(Header.LeftBodeType);
  Streamer_.WriteInteger(Header.RightBodeType);
  Streamer_.WriteBlockBegin(CurvesHeaderExtBlockVersion);
  Streamer_.WriteInteger(Header.LeftFormat.Decimals);
  Streamer_.WriteInteger(Header.RightFormat.Decimals);
  Streamer_.WriteInteger(Header.LeftAxisType);
  Streamer_.WriteInteger(Header.RightAxisType);
  Streamer_.WriteBlockEnd();
  Streamer_.WriteBlockEnd();
  Streamer_.WriteBlockBegin(CurvesListBlockVersion);
  Streamer_.WriteInteger(GetCount());
  for (TCurveDataGraph* c : Curves_) c->SaveToStream(Streamer_);
  Streamer_.WriteBlockEnd();
  Streamer_.WriteBlockEnd();
}

void TClipCurvesBase::checkIdentifier(bool Skip) {
  Streamer_.Rewind();
  // Length prefix, identifier text and the int64 slot make 4 + 29 + 8, so a stream under 41 bytes
  // is refused before anything is read.
  const int64_t idSize = 4 + static_cast<int64_t>(std::string(CurvesStreamIdentifier).size());
  if (Streamer_.GetSize() < idSize + 8) throw EIncompatiblePaste();
  if (!Streamer_.CheckIdentifier(CurvesStreamIdentifier, false)) throw EIncompatiblePaste();
  int64_t pos = 0;
  if (Streamer_.Stream().Read(&pos, sizeof pos) != sizeof pos) throw EIncompatiblePaste();
  const int64_t afterSlot = Streamer_.GetPosition();
  // The curves part cannot start before the end of the slot, nor at the very end of the stream,
  // where no block could follow. In a 500-byte stream positions 41 to 499 pass.
  if (pos < afterSlot || pos >= Streamer_.GetSize()) throw EIncompatiblePaste();
  if (Skip) Streamer_.SetPosition(pos);
}

void TClipCurvesBase::parseCurves(TParsedCurves& Parsed, const std::function<void(int64_t)>& Done) {
  checkIdentifier(true);
  TClipCurvesHeader& h = Parsed.Header;
  // Starting from the present Header gives fields that a version 1 header lacks, the decimals and
  // axis types, their values from there.
  h = Header;
  Streamer_.ReadBlockBegin(CurvesPartBlockVersion);
  const int32_t headerVersion = Streamer_.ReadBlockBegin(CurvesHeaderBlockVersion);
  Streamer_.ReadCardinal(Parsed.WriterId);
  Streamer_.ReadBoolean(Parsed.Cut);
  Streamer_.ReadBoolean(h.HasLeft);
  Streamer_.ReadBoolean(h.HasRight);
  Streamer_.ReadInteger(h.LeftFormat.UnitType);
  Streamer_.ReadInteger(h.RightFormat.UnitType);
  Streamer_.ReadString(h.LeftFormat.LegendText);
  Streamer_.ReadString(h.RightFormat.LegendText);
  Streamer_.ReadInteger(h.LeftBodeType);
  Streamer_.ReadInteger(h.RightBodeType);
  if (headerVersion > 1) {
    Streamer_.ReadBlockBegin(CurvesHeaderExtBlockVersion);
    Streamer_.ReadInteger(h.LeftFormat.Decimals);
    Streamer_.ReadInteger(h.RightFormat.Decimals);
    Streamer_.ReadInteger(h.LeftAxisType);
    Streamer_.ReadInteger(h.RightAxisType);
    Streamer_.ReadBlockEnd();
  }
  Streamer_.ReadBlockEnd();
  Streamer_.ReadBlockBegin(CurvesListBlockVersion);
  int32_t count = 0;
  Streamer_.ReadInteger(count);
  if (count < 0 || count > MaxStreamCurves) RaiseStreamReadError();
  // Only a modest reserve: a damaged count of 90000 passes the limit, but costs room for 1024
  // pointers until curves really arrive.
  Parsed.Read.reserve(static_cast<size_t>(std::min(count, 1024)));
  for (int32_t i = 0; i < count; ++i) {
    PollAbort();
    auto c = std::make_unique<TCurveDataGraph>(nullptr);
    c->LoadFromStream(Streamer_, false);
    // Every side but 1 becomes left, so InsertCurves meets only 0 and 1 as stored sides.
    if (c->AxisSide != 1) c->AxisSide = 0;
    Parsed.Read.push_back(std::move(c));
    if (Done) Done(Streamer_.GetPosition());
  }
  Streamer_.ReadBlockEnd();
  Streamer_.ReadBlockEnd();
}

// Kept apart from parseCurves, which may run on a worker. Owner only names the target graph;
// Owned_ still frees the curves until InsertCurves.
void TClipCurvesBase::adoptCurves(TQGraph_Curves& Target, TParsedCurves& Parsed) {
  // Everything was read: now it counts.
  Header = Parsed.Header;
  WriterId = Parsed.WriterId;
  Cut = Parsed.Cut;
  for (auto& c : Parsed.Read) {
    c->Owner = static_cast<ICurveGraph*>(&Target);
    Curves_.push_back(c.get());
    Owned_.push_back(std::move(c));
  }
  Parsed.Read.clear();
}

void TClipCurvesBase::ReadCurves(TQGraph_Curves& Target) {
  Clear();
  TParsedCurves parsed;
  parseCurves(parsed, nullptr);
  adoptCurves(Target, parsed);
}

// Copying and parsing run in the job; adoptCurves follows on the calling thread, since it sets
// Target as the curves' owner. Data has to stay valid until the job ends. A failure or cancel
// empties the stream too.
bool TClipCurvesBase::ReadCurvesWithProgress(QWidget* Parent, TQGraph_Curves& Target, const void* Data, int64_t Size) {
  Reset();
  // Lives here, not on the worker: curves left over by a failure or Cancel are
  // freed on this thread.
  TParsedCurves parsed;
  bool finished = false;
  try {
    finished = RunProgressJob(Parent, "Pasting curves", "Reading the curves from the clipboard", {},
                              [&](TProgressJobControl& Job) {
                                // Copying the block and reading it count one half each.
                                Job.SetTotal(2 * Size);
                                Streamer_.SetSize(Size);
                                uint8_t* to = Streamer_.GetMemory();
                                const auto* from = static_cast<const uint8_t*>(Data);
                                constexpr int64_t kPart = int64_t{8} << 20;
                                for (int64_t at = 0; at < Size;) {
                                  Job.Check();
                                  // Parts of 8 MiB give the job a check and a progress step
                                  // between them: 20 MiB goes as 8, 8 and 4.
                                  const int64_t n = std::min(kPart, Size - at);
                                  std::memcpy(to + at, from + at, static_cast<size_t>(n));
                                  at += n;
                                  Job.SetDone(at);
                                }
                                Streamer_.Rewind();
                                // The position runs on from the copied half: with Size 1000, a
                                // curve ending at 600 reports 1600 of 2000.
                                parseCurves(parsed, [&](int64_t Position) { Job.SetDone(Size + Position); });
                                Job.Check();
                              });
  } catch (...) {
    Reset();
    throw;
  }
  if (!finished) {
    Reset();
    return false;
  }
  adoptCurves(Target, parsed);
  return true;
}

void TClipCurvesBase::ReadGraphSettings(TQGraph_Curves& Target) {
  // Read into a scratch graph first: a damaged block leaves Target as it was.
  {
    TQGraph_Curves scratch;
    scratch.SetGraphKind(Target.GetGraphKind());
    checkIdentifier(false);
    Streamer_.ReadBlockBegin(CurvesSettingsPartVersion);
    scratch.LoadSettingsFromStream(Streamer_);
    Streamer_.ReadBlockEnd();
  }
  // The trial moved the stream, so it is rewound and the same block is read again, now for the
  // target.
  checkIdentifier(false);
  Streamer_.ReadBlockBegin(CurvesSettingsPartVersion);
  Target.LoadSettingsFromStream(Streamer_);
  Streamer_.ReadBlockEnd();
}

void ApplyAxisSettings(TQGraph_Curves& Graph, int32_t TargetSide, int32_t SourceSide, const TClipCurvesHeader& Header) {
  const bool right = SourceSide == 1;
  TGraphLegendFormatRec format = right ? Header.RightFormat : Header.LeftFormat;
  TGraphLegendFormatRec current;
  Graph.GetLegendFormat(TargetSide == 1 ? ai_Right : ai_Left, false, current);
  // ShowAlways does not travel in the stream, so the target keeps its own.
  format.ShowAlways = current.ShowAlways;
  Graph.SetLegendFormat(TargetSide == 1 ? ai_Right : ai_Left, format);
  // The display type first: each value axis keeps one axis type per display type.
  Graph.SetZBodeType(TargetSide, right ? Header.RightBodeType : Header.LeftBodeType);
  Graph.SetZAxisType(TargetSide, right ? Header.RightAxisType : Header.LeftAxisType);
}

// Needs the stream still loaded when Target is empty, because the source's settings are read from
// it before the axis settings go on top. A side that already has data keeps its settings. Only
// curves read by this object are inserted; those listed with AddCurve are merely dropped from the
// list.
void TClipCurvesBase::InsertCurves(TQGraph_Curves& Target, int32_t Side) {
  TGlobalLockGuard lock;
  const bool leftHas = Target.HasLeftData(false);
  const bool rightHas = Target.HasRightData(false);
  if (!leftHas && !rightHas) ReadGraphSettings(Target);
  if (Side == 0) {
    if (!leftHas) {
      // PasteCurves passes 0 or 1 only when one flag is set, so just one of these two calls runs
      // for it.
      if (Header.HasLeft) ApplyAxisSettings(Target, 0, 0, Header);
      if (Header.HasRight) ApplyAxisSettings(Target, 0, 1, Header);
    }
  } else if (Side == 1) {
    if (!rightHas) {
      if (Header.HasRight) ApplyAxisSettings(Target, 1, 1, Header);
      if (Header.HasLeft) ApplyAxisSettings(Target, 1, 0, Header);
    }
  } else {
    if (!leftHas) ApplyAxisSettings(Target, 0, 0, Header);
    if (!rightHas) ApplyAxisSettings(Target, 1, 1, Header);
  }
  // The lists take the curves over one by one; what is left is freed with this object.
  std::vector<std::unique_ptr<TCurveDataGraph>> owned = std::move(Owned_);
  Owned_.clear();
  Curves_.clear();
  for (auto& c : owned) {
    // Side 2 keeps the stored side, which parseCurves limited to 0 or 1.
    if (Side == 0 || Side == 1) c->AxisSide = Side;
    TCurveDataListGraph& list = c->AxisSide == 1 ? Target.GetCurvesZR() : Target.GetCurvesZL();
    list.Add(std::move(c));
  }
}

void TClipCurvesBase::CopyThrough(TQGraph_Curves& Source, TQGraph_Curves& Target) {
  try {
    Streamer_.Clear();
    WriteToStream(Source);
    Streamer_.Rewind();
    Curves_.clear();
    ReadCurves(Target);
  } catch (...) {
    Reset();
    throw;
  }
}

bool TClipCurvesBase::LoadFromMimeData(const QMimeData* Data) {
  Reset();
  if (Data == nullptr || !Data->hasFormat(CurvesMimeType)) return false;
  const QByteArray bytes = Data->data(CurvesMimeType);
  Streamer_.WriteBuffer(bytes.constData(), bytes.size());
  Streamer_.Rewind();
  return true;
}

bool TClipCurvesBase::LoadFromClipboard() {
  Reset();
  if (!QGuiApplication::instance()) return false;
  return LoadFromMimeData(QGuiApplication::clipboard()->mimeData());
}

QByteArray TClipCurvesBase::ClipboardBlock() {
  if (!QGuiApplication::instance()) return {};
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasFormat(CurvesMimeType)) return {};
  QByteArray bytes = data->data(CurvesMimeType);
  // An empty block still is one: the reader calls it incompatible.
  if (bytes.isNull()) bytes = QByteArray("");
  return bytes;
}

void TClipCurvesBase::LoadFromBytes(const std::vector<uint8_t>& Bytes) {
  Reset();
  if (!Bytes.empty()) Streamer_.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Streamer_.Rewind();
}

std::vector<uint8_t> TClipCurvesBase::StreamBytes() {
  const uint8_t* p = Streamer_.GetMemory();
  return p ? std::vector<uint8_t>(p, p + Streamer_.GetSize()) : std::vector<uint8_t>();
}

// Cut and WriterId hold the stream's values after a read, so a cut written by another process is
// renewed like a plain copy.
bool TClipCurvesBase::RenewIdentities() const { return !(Cut && WriterId == ProcessWriterId()); }

// ====================================================================== pasting

void PrepareCurves(TQGraph_Curves& Graph, bool Renew, int32_t ColourNumber, const std::vector<TCurveDataGraph*>& Curves) {
  // Taken once, because the curves are not in Graph yet and it does not count them. In a graph of
  // two curves, one named C9, two new ones become C10 and C11 with legend orders 3 and 4.
  const int32_t n = Graph.NextIdentifierNumber();
  const int32_t m = Graph.NextLegendOrder(false);
  int32_t i = 0;
  for (TCurveDataGraph* c : Curves) {
    if (Renew) c->MarkAsCopy();
    if (ColourNumber >= 0) c->SetNumber(ColourNumber);
    c->SetIdentifierNumber(n + i);
    c->LegendOrder = m + i;
    ++i;
  }
}

TPasteQuestion& PasteCurvesQuestion() {
  static TPasteQuestion question = [](TQGraph_Curves& Graph, int32_t Count, int32_t& ColourNumber, int32_t& Side) {
    TForm_PasteCurves dialog(&Graph);
    if (Graph.rect().contains(Graph.mapFromGlobal(QCursor::pos())))
      dialog.move(QCursor::pos());
    else
      dialog.move(Graph.mapToGlobal(QPoint(Graph.width(), 0)));
    dialog.Setup(Graph, Count, Side);
    if (dialog.exec() != QDialog::Accepted) return false;
    Side = dialog.GetSide();
    ColourNumber = dialog.GetColorNumber();
    return true;
  };
  return question;
}

bool ShowPasteDialog(TQGraph_Curves& Graph, int32_t Count, int32_t& ColourNumber, int32_t& Side) {
  return PasteCurvesQuestion() && PasteCurvesQuestion()(Graph, Count, ColourNumber, Side);
}

// A given Paste must already have its curves read: only the clipboard is read here.
bool PasteCurves(TQGraph_Curves& Graph, bool Ask, TClipCurvesPaste* Paste, int32_t ClickArea) {
  // Long curves take a moment to read and to place: the hourglass says so (not over the paste dialog).
  struct TWait {
    bool On = QGuiApplication::instance() != nullptr;
    TWait() {
      if (On) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWait() { Off(); }
    void Off() {
      if (On) QGuiApplication::restoreOverrideCursor();
      On = false;
    }
  };
  auto wait = std::make_unique<TWait>();
  std::unique_ptr<TClipCurvesPaste> created;
  TClipCurvesPaste* p = Paste;
  if (p == nullptr) {
    const QByteArray block = TClipCurvesBase::ClipboardBlock();
    // Null means no curves format at all; the false lets PasteIntoGraph try the base class's
    // paste.
    if (block.isNull()) return false;
    created = std::make_unique<TClipCurvesPaste>();
    if (!created->ReadCurvesWithProgress(&Graph, Graph, block.constData(), block.size())) throw EPasteCancelled();
    p = created.get();
  }
  // Every way out below, a throw included, empties a given Paste; an object made here frees its
  // own curves.
  struct Finally {
    TClipCurvesPaste* given;
    ~Finally() {
      if (given) given->Reset();
    }
  } finally{Paste};
  if (!p->Header.HasLeft && !p->Header.HasRight) return true;
  int32_t colour = -1, side = 2;
  // Curves of both sides keep their sides and colours unasked; curves of one side can go to either
  // axis.
  if (Ask && p->Header.HasLeft != p->Header.HasRight) {
    side = ClickArea == 3 ? 1 : 0;
    wait->Off();
    if (!ShowPasteDialog(Graph, p->GetCount(), colour, side)) throw EPasteCancelled();
    if (side != 1) side = 0;
    wait = std::make_unique<TWait>();
  }
  // Has to come before InsertCurves: that empties the list, and the new numbers must continue from
  // the graph as it was.
  PrepareCurves(Graph, p->RenewIdentities(), colour, p->Curves());
  TGlobalLockGuard lock;
  p->InsertCurves(Graph, side);
  return true;
}

}  // namespace kelo
