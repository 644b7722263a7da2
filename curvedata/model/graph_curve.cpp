/*
 * Gives a curve its place in a graph: an owner, a pen, an axis side, texts and a status, on top of
 * the points and scaling of TCurveDataBase. The owner's processing window enters through GetPoint
 * and GetValueAt, so the base's scaled and display values already carry its weight, while the
 * range methods turn its edges into abscissae and indices. Saving and loading share one field
 * order, and Clone copies through the same stream form. Methods that replace the points call
 * resetDerived before the base does its work. Legend and info texts are built on request; the
 * marker text is stored by UpdateMarkerText and shown with the legend.
 */
#include "curvedata/model/graph_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

#include "curvedata/model/quantities.h"
#include "curvedata/model/window_edges.h"
#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/math/complex.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

namespace {

// The index is the status number; StatusLetter gives no letter for a number outside 0 to 4 instead
// of reading past the table.
const char* const StatusLetters[5] = {"", "s", "i", "g", "x"};

std::string StatusLetter(int32_t Status) {
  return Status >= 0 && Status < 5 ? StatusLetters[Status] : std::string();
}

std::string DomainLetter(int32_t Domain) {
  switch (Domain) {
    case dom_Other: return "O";
    case dom_Time: return "T";
    case dom_Frequency: return "F";
    default: return std::string();
  }
}

std::string Fmt(int32_t Digits, int32_t Unit, double V) { return FormatValueWithUnit(Digits, Unit, V); }

// The phase of the ratio B / A: the difference of the two phases folded into -180..180
// (170 and -170 deg differ by 20 deg, not -340).
double phaseOfRatio(double PhaseA, double PhaseB) {
  const double D = PhaseB - PhaseA;
  return std::fabs(D) > 180.0 ? WrapAngle(D, 180.0) : D;
}

// Lines break at "\r\n" only; a lone "\n" stays inside its line. A break at the very end adds no
// empty line, so "a\r\nb\r\n" gives a and b, while an empty line in the middle is kept.
void AddLines(const std::string& Text, TStringVector& Strings) {
  if (Text.empty()) return;
  size_t Start = 0;
  while (true) {
    size_t p = Text.find("\r\n", Start);
    if (p == std::string::npos) {
      Strings.push_back(Text.substr(Start));
      return;
    }
    Strings.push_back(Text.substr(Start, p - Start));
    Start = p + 2;
    if (Start >= Text.size()) return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

// The base has just asked for the time (the curve's date): a list of many
// curves read from a stream asks once a curve, not twice.
TCurveDataGraph::TCurveDataGraph(ICurveOwnerGraph* AOwner) : TCurveDataBase(0, false), Owner(AOwner) {
  Created = ExtParams.Date;
}

TCurveDataGraph::TCurveDataGraph(ICurveOwnerGraph* AOwner, TCurveMadeAt MadeAt)
    : TCurveDataBase(MadeAt), Owner(AOwner) {
  Created = ExtParams.Date;
}

TCurveDataGraph::TCurveDataGraph(ICurveOwnerGraph* AOwner, int32_t ACount, bool AIsComplex,
                                 const std::string& ALegend)
    : TCurveDataBase(ACount, AIsComplex), Owner(AOwner) {
  Created = ExtParams.Date;
  SetLegendDefault(ALegend);
}

TCurveDataGraph::TCurveDataGraph(ICurveOwnerGraph* AOwner, const TCurveArrayRec& SharedAbscissa,
                                 bool AIsComplex)
    : TCurveDataBase(0, false), Owner(AOwner) {
  Created = ExtParams.Date;
  // The base is built empty and gets its points together with the abscissa here. Called from a
  // constructor, this runs the override of this class, never that of a class derived further.
  SetAbscissa(SharedAbscissa, AIsComplex, false);
}

TCurveDataGraph::~TCurveDataGraph() {
  // OnDestroy runs first, while the members are whole and ForgetCurve has not yet been called.
  // Owner is a plain pointer used here, so the owner has to be alive still or Owner has to be
  // null.
  if (OnDestroy) OnDestroy(this);
  if (Owner != nullptr) Owner->ForgetCurve(this);
}

// ---------------------------------------------------------------------------
// Virtual operations

void TCurveDataGraph::SaveToStream(TQStreamer& S) const {
  // The base part goes first, then this block, and readGraphBlock must read the fields in exactly
  // this order. A field added on one side only would break saved curves and clones alike.
  TCurveDataBase::SaveToStream(S);
  S.WriteBlockBegin(GraphCurveBlockVersion);
  S.WriteBoolean(IsCopy);
  S.WriteEnum(AxisSide);
  S.WriteEnum(Status);
  WriteCurvePen(Pen, S);
  S.WriteString(Legend);
  S.WriteString(History);
  S.WriteString(Identifier);
  S.WriteString(SourceFile);
  S.WriteString(Info);
  S.WriteDateTime(Created);
  S.WriteInteger(SourceIndex);
  S.WriteStamp(static_cast<uint64_t>(SourceId));
  S.WriteString(Note);
  S.WriteBlockEnd();
}

void TCurveDataGraph::LoadFromStream(TQStreamer& S, bool KeepId) {
  TCurveDataBase::LoadFromStream(S, KeepId);
  readGraphBlock(S, KeepId);
}

void TCurveDataGraph::readGraphBlock(TQStreamer& S, bool KeepId) {
  const int32_t v = S.ReadBlockBegin(GraphCurveBlockVersion);
  int32_t Side = AxisSide, St = Status;
  ReadFieldRun(S, v, [&](auto& R) {
    R.Read(IsCopy);
    R.Read(Side);
    R.Read(St);
  });
  // Both numbers are checked before the members change. The texts treat a side other than 1 as
  // left, so a stray number would otherwise pass unnoticed.
  if (Side < 0 || Side > 1 || St < cst_None || St > cst_Interfaced) RaiseStreamReadError();
  AxisSide = Side;
  Status = St;
  ReadCurvePen(S, Pen);
  S.ReadString(Legend);
  S.ReadString(History);
  S.ReadString(Identifier);
  S.ReadString(SourceFile, 3, 0);
  S.ReadString(Info, 2, 0);
  uint64_t Stamp = static_cast<uint64_t>(SourceId);
  ReadFieldRun(S, v, [&](auto& R) {
    R.Read(Created, 2, 0);
    R.Read(SourceIndex, 3, 0);
    R.Read(Stamp);
  });
  // The stamp is read in either case to keep the stream in step, but taken over only with KeepId.
  if (KeepId) SourceId = static_cast<int64_t>(Stamp);
  S.ReadString(Note, 4, 0);
  S.ReadBlockEnd();
}

void TCurveDataGraph::Assign(const TCurveDataBase& Source, bool OwnAbscissa, bool KeepTexts) {
  if (&Source == this) return;
  // A source that is no TCurveDataGraph writes no graph block, and the third argument tells
  // assignThroughStream about it.
  const bool FromGraph = dynamic_cast<const TCurveDataGraph*>(&Source) != nullptr;
  if (!KeepTexts) {
    assignThroughStream(Source, OwnAbscissa, !FromGraph);
    return;
  }
  // Copying through the stream overwrites these members, so they are set aside first and put back
  // afterwards. Note is not among them.
  const TDateTime KeptCreated = Created;
  std::string KeptInfo = Info, KeptIdentifier = Identifier, KeptSourceFile = SourceFile,
              KeptLegend = Legend, KeptHistory = History;
  assignThroughStream(Source, OwnAbscissa, !FromGraph);
  Created = KeptCreated;
  Info = std::move(KeptInfo);
  Identifier = std::move(KeptIdentifier);
  SourceFile = std::move(KeptSourceFile);
  Legend = std::move(KeptLegend);
  History = std::move(KeptHistory);
}

void TCurveDataGraph::GetPoint(int32_t Index, TComplex& V) const {
  TCurveDataBase::GetPoint(Index, V);
  // The owner's window is laid over the point here, at the scaled abscissa. GetScaledValue,
  // GetScaledMagnitude and the display methods read through GetPoint and so get the weight before
  // any scaling; applying it again further up would count it twice.
  if (HasProcessWindow(false)) {
    TComplex R;
    ApplyProcessWindow(V, R, GetX(Index));
    V = R;
  }
}

void TCurveDataGraph::GetValueAt(bool Extrapolate, TComplex& V, double X) const {
  TCurveDataBase::GetValueAt(Extrapolate, V, X);
  // The weight belongs to X itself, not to the neighbouring points, so it is applied once to the
  // interpolated value.
  if (HasProcessWindow(false)) {
    TComplex R;
    ApplyProcessWindow(V, R, X);
    V = R;
  }
}

void TCurveDataGraph::Changed() {
  // Here and in the overrides that follow, resetDerived comes before the base call, while the old
  // points are still in place. A new override that alters points should keep to this order.
  resetDerived();
  TCurveDataBase::Changed();
}

void TCurveDataGraph::SetAbscissa(const TCurveArrayRec& Descr, bool AIsComplex, bool Detach) {
  resetDerived();
  TCurveDataBase::SetAbscissa(Descr, AIsComplex, Detach);
}

void TCurveDataGraph::ShareAbscissa(const TCurveArrayRec& Descr) {
  resetDerived();
  TCurveDataBase::ShareAbscissa(Descr);
}

void TCurveDataGraph::Init(int32_t NewCapacity, int32_t Complex) {
  resetDerived();
  TCurveDataBase::Init(NewCapacity, Complex);
}

void TCurveDataGraph::InitForOverwrite(int32_t NewCapacity, bool Complex) {
  resetDerived();
  TCurveDataBase::InitForOverwrite(NewCapacity, Complex);
}

void TCurveDataGraph::ClearValues() {
  resetDerived();
  TCurveDataBase::ClearValues();
}

void TCurveDataGraph::ReplaceValues(TCurveArrayRec& Block) {
  resetDerived();
  TCurveDataBase::ReplaceValues(Block);
}

// ---------------------------------------------------------------------------
// Copying

std::unique_ptr<TCurveDataGraph> TCurveDataGraph::Clone(bool OwnAbscissa, ICurveOwnerGraph* NewOwner) const {
  // Writes the curve into memory and reads it back into a fresh one, so whatever the stream form
  // lacks starts at its default in the copy. KeepId is false: the copy does not take over
  // SourceId.
  auto C = std::make_unique<TCurveDataGraph>(NewOwner);
  TQStreamer S = TQStreamer::CreateInMemory();
  SaveToStream(S);
  S.Rewind();
  C->LoadFromStream(S, false);
  if (Abscissa.Shared) {
    if (OwnAbscissa) {
      // The loaded description is emptied before AllocAbscissa gives the copy a block of its own.
      // The smaller of the two counts bounds the copying, and XRange is taken over as the
      // abscissae are the same.
      C->Abscissa = TCurveArrayRec{};
      C->AllocAbscissa(AbscissaCopyCapacity());
      if (Abscissa.Data != nullptr)
        std::copy(Abscissa.Data, Abscissa.Data + std::min(C->Abscissa.Count, Abscissa.Count), C->Abscissa.Data);
      C->XRange = XRange;
    } else {
      // Both curves now use one block, so it must stay alive as long as the clone does.
      C->Abscissa.Data = Abscissa.Data;
      C->Abscissa.Count = Abscissa.Count;
    }
  }
  return C;
}

void TCurveDataGraph::MarkAsCopy() {
  IsCopy = true;
  AddHistory("Copied");
  // A copy does not stay linked, so cst_Interfaced falls back to cst_None; another status, such as
  // cst_Imported, remains.
  if (Status == cst_Interfaced) Status = cst_None;
}

// ---------------------------------------------------------------------------
// Texts

void TCurveDataGraph::SetLegendDefault(const std::string& Text) {
  // A legend ending in a line break was given through SetLegend and withstands defaults. A text
  // beginning with a NUL character overrides even that: after SetLegend("A") the default "B"
  // changes nothing, but NUL followed by "B" sets B.
  if (!Text.empty() && Text[0] == '\0')
    Legend = Text.substr(1);
  else if (!EndsWithLineBreak(Legend))
    Legend = Text;
}

// The line break added here is the mark that SetLegendDefault looks for.
void TCurveDataGraph::SetLegend(const std::string& Text) { Legend = EnsureTrailingLineBreak(Text); }

std::string TCurveDataGraph::GetLegend() const {
  // The stored legend wins, then the date when the y parameter is one and has a text, and last the
  // parameter value to three digits.
  if (!Legend.empty()) return OneLineText(Legend, std::string());
  if (IsCurveYParamDate(ExtParams))
    if (std::string Date = DateLabelText(GetParamValue()); !Date.empty()) return Date;
  return Fmt(3, ut_SCI, GetParamValue());
}

// A dated row keeps no legend of its own: its name is made from its date when shown, so that
// the stored (empty) legend keeps meaning "the parameter value".
bool TCurveDataGraph::IsNamedByDate() const {
  // These conditions must match the second choice in GetLegend, or a curve would claim a date for
  // its name while showing a number.
  return Legend.empty() && IsCurveYParamDate(ExtParams) && !DateLabelText(GetParamValue()).empty();
}

void TCurveDataGraph::SetLegendFromOrigin(const std::string& Text) {
  // The text is taken without adding a line break, so a later default can replace it. An empty
  // text asks for a legend made from the origin, where SourceIndex 0 is shown as 1; with a status
  // other than the two below the legend stays as it was.
  if (!Text.empty()) {
    Legend = Text;
    return;
  }
  if (Status == cst_Imported) {
    Legend = ShortenPath(SourceFile) + ", " + std::to_string(SourceIndex + 1);
  } else if (Status == cst_Interfaced) {
    const int32_t i = ExtParams.YParamIndex;
    double V = 0.0;
    // Indices 0 to 4 pick a parameter and CurveParamDateIndex the date; for any other index V
    // stays 0.
    if (i >= 0 && i < 5)
      V = ExtParams.ParamValues[static_cast<size_t>(i)];
    else if (i == CurveParamDateIndex)
      V = ExtParams.Date;
    Legend = "Linked to: " + GetCurveParamKeyword(i) + "=" + FloatToStrGeneral(true, V);
  }
}

void TCurveDataGraph::SetSource(const std::string& FileName, int32_t Index) {
  SourceFile = FileName;
  SourceIndex = Index;
}

void TCurveDataGraph::SetHidden(bool Flag) {
  Pen.Hidden = Flag;
  // The cast yields null both without an owner and for an owner that is no ICurveGraph; the flag
  // is then set and nobody is told.
  if (auto* G = dynamic_cast<ICurveGraph*>(Owner)) G->OnCurvesVisibility();
}

void TCurveDataGraph::GetStatusText(std::string& Text) const {
  // Pieces bring their own trailing separator and TrimSeparators removes the one left over, so any
  // of the optional ones can be absent.
  std::string S = CurveStatusName(Status) + ", ";
  if (IsCopy) S += "Copied, ";
  S += AxisSide == 1 ? "Right ordinate, " : "Left ordinate, ";
  if (Pen.Hidden) S += "Hidden, ";
  if (Aborted) S += "Aborted";
  Text = TrimSeparators(S);
}

void TCurveDataGraph::GetLegendParts(bool WithSide, bool WithIdentifier, bool ParamMode, std::string& Prefix,
                                     std::string& Name, std::string& Attributes) const {
  // In this mode the legend itself is the prefix and Name is empty, so GetLegendLine can join
  // prefix, name and attributes without a case of its own.
  if (ParamMode) {
    Prefix = GetLegend();
    Name.clear();
    Attributes = MarkerText;
    return;
  }
  // A copied curve with status 2 in the time domain on the right side gives iTRC, followed by a
  // colon or, with the identifier 5, by a comma, "5" in quotes and the colon.
  Prefix = StatusLetter(Status) + DomainLetter(GetDomainType());
  if (WithSide) Prefix += AxisSide == 1 ? "R" : "L";
  if (IsCopy) Prefix += "C";
  const std::string Quoted = "\"" + Identifier + "\"";
  if (WithIdentifier)
    Prefix = Prefix.empty() ? Quoted + ": " : Prefix + ", " + Quoted + ": ";
  else if (!Prefix.empty())
    Prefix += ": ";
  Name = GetLegend();
  std::string A;
  // A hidden curve shows neither marker text nor note nor scalings; only the aborted and
  // in-process remarks are still added.
  if (Pen.Hidden) {
    A = "hidden, ";
  } else {
    if (!MarkerText.empty()) A += MarkerText + ", ";
    if (!Note.empty()) A += Note + ", ";
    if (Scaling.LevelRef > 0.0 && Scaling.LevelRef != 1.0) A += "level scaled, ";
    if (Scaling.Amplification.Active) A += "values scaled, ";
    if (Scaling.PhaseCorrection.Active) A += "phase scaled, ";
    if (Scaling.XScaling.Active) A += "x-axis scaled, ";
  }
  if (Aborted) A += "aborted, ";
  if (IsInProcess()) A += " (in process)";
  Attributes = TrimSeparators(A);
}

void TCurveDataGraph::GetLegendLine(bool WithSide, bool WithIdentifier, bool ParamMode, std::string& Text) const {
  std::string Prefix, Name, Attributes;
  GetLegendParts(WithSide, WithIdentifier, ParamMode, Prefix, Name, Attributes);
  Text = Prefix + Name;
  if (!Attributes.empty()) Text += ", " + Attributes;
}

void TCurveDataGraph::GetInfoLines(TStringVector& Strings, bool WithParams, bool WithStatus) const {
  if (!IsValid()) return;
  Strings.push_back("x-axis");
  Strings.push_back("  Total number of points = " + std::to_string(Count));
  Strings.push_back("  Domain type = " + DomainText(GetDomainType()));

  TRange Steps;
  GetStepRange(false, Steps);
  std::string S = "  Axis type =";
  if (IsEquidistant()) {
    S += " linear, dx = " + Fmt(6, XUnit, Steps.Min);
    // IsEquidistant accepts steps that agree to three digits, so small differences remain
    // possible. They are shown as a range once the ends differ by more than 1e-12 in relative
    // terms.
    if (!SameValueRel(1e-12, Steps.Min, Steps.Max)) S += " ... " + Fmt(6, XUnit, Steps.Max);
  } else {
    S += " warped, dx = " + Fmt(6, XUnit, Steps.Min) + " ... " + Fmt(6, XUnit, Steps.Max);
    if (IsLogEquidistant()) S += ", log, pts/oct (tot) = " + Fmt(3, ut_SCI, GetPointsPerOctave());
  }
  Strings.push_back(S);
  Strings.push_back("  Total range = " + Fmt(6, XUnit, XRange.Min) + " ... " + Fmt(6, XUnit, XRange.Max));

  if (HasProcessWindow(true)) {
    TRange R;
    int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
    if (GetProcessIndexRange(R, First, Last, Lo, Hi)) {
      // Last below First means that the window overlaps the curve but holds no point, so a count
      // would make no sense. R still has the edges asked for, because FindIndexRangeOf searches
      // with a copy.
      if (Last < First)
        Strings.push_back("  Process window = in-between two points, " + Fmt(6, XUnit, R.Min) + " ... " +
                          Fmt(6, XUnit, R.Max));
      else
        Strings.push_back("  Process window = N = " + std::to_string(Last - First + 1));
    }
  }
  Strings.push_back("  Units = " + UnitSymbolText(XUnit, false, 1));
  if (Scaling.XScaling.Active) {
    Strings.push_back("  Scaling");
    Strings.push_back("    Shift = " + Fmt(6, XUnit, Scaling.XScaling.Shift));
    Strings.push_back("    Scaling = " + Fmt(6, ut_SCI, Scaling.XScaling.Stretch));
  }

  if (WithParams) {
    Strings.push_back(" ");
    Strings.push_back("Parameters");
    for (int32_t i = 0; i < 5; ++i)
      Strings.push_back("  " + std::to_string(i + 1) + ")  " + FormatCurveParam(i, ExtParams));
    // Counted from 1 to match the numbering of the parameter list above.
    Strings.push_back("  Used for y-axis = " + std::to_string(ExtParams.YParamIndex + 1));
    Strings.push_back("  Top direction = " + FormatTopDirection(ExtParams));
    Strings.push_back("  Front direction = " + FormatFrontDirection(ExtParams));
    Strings.push_back("  Driving is rms = " + BoolText(ExtParams.DrvIsRms, true));
    Strings.push_back("  Coordinate system = " + CoordSystemText(ExtParams.CoordSystem));
  }

  Strings.push_back(" ");
  Strings.push_back("Values");
  Strings.push_back(std::string("  Format = ") +
                    (IsComplex() ? (IsContinuousPhase() ? "Complex with continuous phase" : "Complex") : "Scalar"));
  Strings.push_back("  Units = " + UnitSymbolText(YUnit, false, 1));
  Strings.push_back("  Level Type = " + DBLevelTypeCaptionRef(Scaling.LevelType, ", "));
  Strings.push_back("  Level Ref = " + Fmt(6, ut_SCI, Scaling.LevelRef));
  if (Scaling.Amplification.Active || Scaling.PhaseCorrection.Active) {
    Strings.push_back("  Scaling");
    GetScalingLines(Strings, 4);
  }

  if (WithStatus) {
    Strings.push_back(" ");
    Strings.push_back("Status");
    Strings.push_back(AxisSide == 1 ? "  Right axis" : "  Left axis");
    std::string St = "  " + CurveStatusName(Status);
    if (Status == cst_Interfaced) St += ", " + LinkName;
    Strings.push_back(St);
    if (CircularCompleted) Strings.push_back("  Circular completed");
    if (Pen.Hidden) Strings.push_back("  Hidden");
    if (IsCopy) Strings.push_back("  Copied");
    if (Aborted) Strings.push_back("  Aborted");
  }
}

void TCurveDataGraph::GetScalingLines(TStringVector& Strings, int32_t Indent) const {
  // A negative indent is raised to 0, since the cast to size_t would turn it into an enormous
  // length.
  const std::string In(static_cast<size_t>(std::max(Indent, 0)), ' ');
  const TAmplificationRec& A = Scaling.Amplification;
  const TPhaseCorrectionRec& P = Scaling.PhaseCorrection;
  if (A.Active) {
    Strings.push_back(In + "dBLevel = " + Fmt(6, ut_Level, A.GainDB));
    Strings.push_back(In + "Amplification = " + Fmt(6, ut_SCI, A.Factor));
    // Listed for real curves only, as scaleAt adds the offset to these alone.
    if (!IsComplex()) Strings.push_back(In + "DC-offset = " + Fmt(6, YUnit, A.Offset));
  }
  if (P.Active) {
    Strings.push_back(In + "Phase shift t = " + Fmt(6, ut_Time, P.Delay));
    Strings.push_back(In + "Phase shift x = " + Fmt(6, ut_Distance, P.Distance));
    Strings.push_back(In + "Phase angle = " + Fmt(6, ut_Degree, P.PhaseOffset));
    if (P.InvertPhase) Strings.push_back(In + "Conjugate complex");
  }
}

void TCurveDataGraph::GetOriginInfo(TStringVector& Strings) const {
  Strings.push_back("Info of origin");
  Strings.push_back(" ");
  Strings.push_back(" ");
  Strings.push_back("Curve stamp = " + DateTimeText(Created));
  Strings.push_back("ID = " + std::to_string(Id));
  Strings.push_back(" ");
  Strings.push_back(" ");
  AddLines(Info, Strings);
}

// ---------------------------------------------------------------------------
// Selection

bool TCurveDataGraph::IsSelected() const {
  // A curve outside a graph has no selection to report, so both cases throw instead of returning
  // false. Ask only a curve whose owner is an ICurveGraph.
  if (Owner == nullptr) throw EYDSystem(221);
  const auto* G = dynamic_cast<const ICurveGraph*>(Owner);
  if (G == nullptr) throw EYDSystem(221);
  return G->IsCurveSelected(this);
}

// ---------------------------------------------------------------------------
// The owner graph's processing window

const IGraphProcessWindow* TCurveDataGraph::ownerWindow() const {
  return Owner != nullptr ? Owner->ProcessWindow() : nullptr;
}

bool TCurveDataGraph::HasProcessWindow(bool ForRange) const {
  // A true result also guarantees that ownerWindow() is not null, and the methods below
  // dereference it on that ground. ForRange asks whether the window limits the abscissae: a
  // phase-only window changes values but leaves the range whole.
  if (IgnoreProcessWindow) return false;
  const IGraphProcessWindow* W = ownerWindow();
  if (W == nullptr) return false;
  const bool Busy = Owner->IsProcessWindowBusy();
  if (ForRange && Busy) return !W->IsPhaseOnly();
  return Busy;
}

void TCurveDataGraph::ApplyProcessWindow(const TComplex& V, TComplex& R, double X) const {
  const IGraphProcessWindow* W = IgnoreProcessWindow ? nullptr : ownerWindow();
  if (W == nullptr) {
    R = V;
    return;
  }
  const double w = W->WeightAt(X);
  // A weight of 1 or more passes the value through unchanged to the last bit. ScaledRealParts has
  // to make the same choice to give the same numbers.
  if (w >= 1.0) {
    R = V;
    return;
  }
  const bool PhaseOnly = W->IsPhaseOnly();
  // Re is the magnitude and Im the phase here, so weighing both parts would distort the phase. A
  // phase-only window leaves such a value as it is.
  if (IsContinuousPhase()) {
    R = PhaseOnly ? V : TComplex{w * V.Re, V.Im};
    return;
  }
  // Draws the phase towards zero while the magnitude holds: 2 at 90 degrees with a weight of 0.5
  // becomes 2 at 45 degrees.
  if (PhaseOnly) {
    const double m = ComplexAbs(V);
    const double phi = w * SafeArcTan2(V.Im, V.Re);
    R = TComplex{m * std::cos(phi), m * std::sin(phi)};
  } else {
    R = TComplex{w * V.Re, w * V.Im};
  }
}

namespace {

// M values of ScaledRealParts, one form each, free of branches so that each
// vectorises (its arguments by value: nothing it writes can alias them).
template <bool Strided, bool Weighed, bool Offs, bool Scaled>
void scaledRealBlock(const double* __restrict V, const double* __restrict Ws, double* __restrict O, int32_t M,
                     double F, double Offset, double Scale) {
  for (int32_t i = 0; i < M; ++i) {
    // In complex data the real parts stand at every second place.
    double Re = V[(Strided ? 2 : 1) * int64_t{i}];
    if constexpr (Weighed) {
      // the product taken for every point, one of the two chosen (the file is
      // built without trapping maths: the loop vectorises)
      const double w = Ws[i], P = w * Re;
      Re = w >= 1.0 ? Re : P;
    }
    // The order is that of scaleAt, with Scale last: the value 2 with weight 0.5, F 3, Offset 1
    // and Scale 10 goes through 1, 3 and 4 to 40.
    Re *= F;
    if constexpr (Offs) Re += Offset;
    if constexpr (Scaled) Re *= Scale;
    O[i] = Re;
  }
}

}  // namespace

// Fills Out, which must have room for N values, with the scaled real parts of the points from
// First on. False means that nothing was written and the caller has to take the points one at a
// time.
bool TCurveDataGraph::ScaledRealParts(int32_t First, int32_t N, double* Out, double Scale) const {
  if (N <= 0) return true;
  const bool Windowed = HasProcessWindow(false);
  const IGraphProcessWindow* W = Windowed ? ownerWindow() : nullptr;
  // These cases need more than a stored real part: polar points hold magnitudes, the curve's own
  // window has weights not computed here, and a phase correction or phase-only window mixes the
  // imaginary part in. InvertPhase alone needs no test, as it changes only the imaginary part. The
  // sums are made in 64 bits so that First + N cannot overflow.
  if (IsPolarComplex() || ProcessWindow.Active || Scaling.PhaseCorrection.Active || (W != nullptr && W->IsPhaseOnly()) ||
      First < 0 || int64_t{First} + N > Values.Count || int64_t{First} + N > Abscissa.Count ||
      Values.Data == nullptr || Abscissa.Data == nullptr)
    return false;
  // As GetPoint, ApplyProcessWindow and ScaleComplexValue take a point: the
  // value, times the weight below 1, times the factor, plus a real curve's
  // offset; then times Scale as the samplers scale a point.
  const double F = ApplyAmplification(Scaling.Amplification, Scaling, Scaling.ValueFactor);
  const double Offset = Scaling.Amplification.Offset;
  const bool AddOffset = !Values.IsComplex && Offset != 0.0;
  const int64_t Stride = Values.IsComplex ? 2 : 1;
  const TStretchShiftRec& XS = Scaling.XScaling;
  const double St = EffectiveStretch(XS), Sh = XS.Shift;
  // The weights a block at a time, in blocks that stay in the first-level
  // cache while the values are weighed with them (an edge of a million
  // points in one block of weights would go through memory twice).
  constexpr int32_t kBlock = 512;
  alignas(64) double Xs[kBlock], Ws[kBlock];
  // Abscissae known to lie on their line are computed, with the same bits,
  // not read: the edges of a window then read the values alone from memory.
  int32_t LineFrom = 1, LineTo = 0;
  TAbscissaLine Line;
  // Without a window no abscissae are needed, and the interval from 1 to 0 stays empty, so no
  // block counts as computed.
  if (W != nullptr && KnownOnLine(LineFrom, LineTo)) Line = AbscissaLineOf(Abscissa.Data);
  for (int32_t B = 0; B < N; B += kBlock) {
    // The last block takes the rest: N = 1200 gives 512, 512 and 176.
    const int32_t M = std::min(kBlock, N - B);
    const double* V = Values.Data + Stride * (int64_t{First} + B);
    double* O = Out + B;
    // The next block's abscissae and values on their way while this one is
    // weighed: each pass here reads a few kB, too little for the processor's
    // own prefetch to start, and waited for memory at every block.
    const int32_t From = First + B;
    // The whole block must lie within the known stretch; one that reaches past it is read from
    // memory.
    const bool Computed = From >= LineFrom && From + M - 1 <= LineTo;
    if (const int32_t Next = std::min(kBlock, N - B - M); Next > 0) {
      const auto* NX = reinterpret_cast<const char*>(Abscissa.Data + From + M);
      const auto* NV = reinterpret_cast<const char*>(V + Stride * M);
      // A double takes eight bytes, and one request goes out per 64 bytes. Abscissae are requested
      // only when the weights need them and they are not computed.
      if (W != nullptr && !Computed)
        for (int64_t b = 0; b < int64_t{Next} * 8; b += 64) __builtin_prefetch(NX + b);
      for (int64_t b = 0; b < int64_t{Next} * 8 * Stride; b += 64) __builtin_prefetch(NV + b);
    }
    if (W != nullptr) {
      // GetX straight from the block (the range is checked above)
      const double* XA = Abscissa.Data + From;
      if (Computed) {
        // The line is evaluated at the absolute index From + i rather than by adding Step again
        // and again, which would gather rounding errors.
        for (int32_t i = 0; i < M; ++i) Xs[i] = Line.Start + static_cast<double>(int64_t{From} + i) * Line.Step;
        XA = Xs;
      }
      if (XS.Active) {
        // The weights are asked for at scaled abscissae, just as GetPoint passes GetX. XA may
        // already be Xs here, which does no harm because an entry depends only on itself.
        for (int32_t i = 0; i < M; ++i) Xs[i] = XA[i] * St + Sh;
        XA = Xs;
      }
      // Ws is filled only here; without a window the unweighed form is chosen below, and it does
      // not read Ws.
      W->WeightsAt(XA, Ws, M);
    }
    // The nested lambdas turn four run-time choices into template arguments one after the other,
    // so one of sixteen loops is picked once per block instead of testing at every point.
    auto run = [&](auto Strided, auto Weighed, auto Offs, auto Scaled) {
      scaledRealBlock<decltype(Strided)::value, decltype(Weighed)::value, decltype(Offs)::value,
                      decltype(Scaled)::value>(V, Ws, O, M, F, Offset, Scale);
    };
    auto scaled = [&](auto Strided, auto Weighed, auto Offs) {
      if (Scale != 1.0)
        run(Strided, Weighed, Offs, std::true_type{});
      else
        run(Strided, Weighed, Offs, std::false_type{});
    };
    auto withOffset = [&](auto Strided, auto Weighed) {
      if (AddOffset)
        scaled(Strided, Weighed, std::true_type{});
      else
        scaled(Strided, Weighed, std::false_type{});
    };
    auto weighed = [&](auto Strided) {
      if (W != nullptr)
        withOffset(Strided, std::true_type{});
      else
        withOffset(Strided, std::false_type{});
    };
    if (Stride == 2)
      weighed(std::true_type{});
    else
      weighed(std::false_type{});
  }
  return true;
}

bool TCurveDataGraph::ClipToProcessWindow(TRange& Range) const {
  if (!IsValid()) return false;
  if (HasProcessWindow(true)) {
    const IGraphProcessWindow* W = ownerWindow();
    double E = 0.0;
    // An edge only moves an end inwards. With a window beside the range the ends can cross, and
    // unlike GetProcessIndexRange this method does not put them in order.
    if (W->GetLowerEdge(E) && E > Range.Min) Range.Min = E;
    if (W->GetUpperEdge(E) && E < Range.Max) Range.Max = E;
  }
  return true;
}

bool TCurveDataGraph::GetProcessRange(TRange& Range) const {
  GetXRange(Range);
  return ClipToProcessWindow(Range);
}

bool TCurveDataGraph::GetProcessIndexRange(TRange& Range, int32_t& First, int32_t& Last, int32_t& Lo,
                                           int32_t& Hi) const {
  // Does for the owner's window what GetProcessWindowIndexRange does for the curve's own. Without
  // a window the indices cover the whole curve, and true means that it has at least two points.
  GetXRange(Range);
  First = Lo = 0;
  Last = Hi = Count - 1;
  bool Result = Count > 1;
  if (!HasProcessWindow(true)) return Result;
  const IGraphProcessWindow* W = ownerWindow();
  const bool Applied = NarrowToWindowEdges(
      Range, [W](double& E) { return W->GetLowerEdge(E); }, [W](double& E) { return W->GetUpperEdge(E); });
  // The ends are put in order before the search, because FindIndexRange tests for overlap before
  // it orders the range itself.
  if (Range.Min > Range.Max) std::swap(Range.Min, Range.Max);
  if (Applied) Result = FindIndexRangeOf(Range, First, Last, Lo, Hi);
  return Result;
}

bool TCurveDataGraph::GetProcessRangeAndBounds(TRange& Range, int32_t& First, int32_t& Last) const {
  int32_t Lo = 0, Hi = 0;
  return GetProcessIndexRange(Range, First, Last, Lo, Hi);
}

bool TCurveDataGraph::GetProcessIndexBounds(int32_t& First, int32_t& Last) const {
  First = 0;
  Last = Count - 1;
  if (HasProcessWindow(true)) {
    const IGraphProcessWindow* W = ownerWindow();
    TRange R;
    GetXRange(R);
    if (NarrowToWindowEdges(R, [W](double& E) { return W->GetLowerEdge(E); },
                            [W](double& E) { return W->GetUpperEdge(E); }))
      FindIndexBounds(R, First, Last);
  }
  // At least two points are demanded: a single point, a window between two points and a failed
  // search with -1 for both all give false.
  return First < Last;
}

bool TCurveDataGraph::IsInProcessWindowAt(double X) const {
  // A position exactly on an end or an edge counts as inside, and an edge the window does not have
  // sets no limit.
  if (X < GetXMin() || X > GetXMax()) return false;
  if (!HasProcessWindow(true)) return true;
  const IGraphProcessWindow* W = ownerWindow();
  double E = 0.0;
  if (W->GetLowerEdge(E) && X < E) return false;
  if (W->GetUpperEdge(E) && X > E) return false;
  return true;
}

bool TCurveDataGraph::HasPointsInProcessWindow() const {
  int32_t First = 0, Last = 0;
  return GetProcessIndexBounds(First, Last);
}

double TCurveDataGraph::GetLowestPositiveAbscissa() const {
  TRange R;
  int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
  if (!GetProcessIndexRange(R, First, Last, Lo, Hi)) return 0.0;
  // With the range wholly on one side of zero the nearer end is the answer, which can be a window
  // edge rather than a point.
  if (R.Min > 0.0) return R.Min;
  if (R.Max < 0.0) return -R.Max;
  const int32_t k = sortedAtOrBelow(0.0);
  // Around zero the next point above it is taken: -2, -1, 0.5, 3 gives k = 1 and 0.5. If the last
  // point is the zero, as in -2, -1, 0, the line below steps back and gives 1.
  if (Lo <= k && k < Hi) return std::fabs(sortedX(k + 1));
  if (Lo < k && k <= Hi) return std::fabs(sortedX(k - 1));
  return 0.0;
}

bool TCurveDataGraph::HasSameProcessAbscissae(const TCurveDataGraph& Other) const {
  TRange RA, RB;
  int32_t FA = 0, LA = 0, FB = 0, LB = 0;
  if (!GetProcessRangeAndBounds(RA, FA, LA) || !Other.GetProcessRangeAndBounds(RB, FB, LB)) return false;
  // Indices and ranges are compared before the points, which settles most differences cheaply and
  // lets one loop serve both curves. Equal abscissae at different indices do not count as the
  // same.
  if (FA != FB || LA != LB) return false;
  if (!SameValueRel(1e-12, RA.Min, RB.Min) || !SameValueRel(1e-12, RA.Max, RB.Max)) return false;
  for (int32_t i = FA; i <= LA; ++i)
    if (!SameValueRel(1e-12, GetX(i), Other.GetX(i))) return false;
  return true;
}

void TCurveDataGraph::GetScalingInfo(TCurveScalingInfoRec& Info) const {
  Info.Scaling = Scaling;
  Info.IsComplex = IsComplex();
  Info.Status = Status;
}

// ---------------------------------------------------------------------------
// Marker read-out

void TCurveDataGraph::UpdateMarkerText(bool Show, bool TwoMarkers, double XA, double XB, int32_t Quantity,
                                       int32_t Digits) {
  MarkerText.clear();
  if (!Show) return;
  // A read-out that throws costs only the marker text; the error does not reach the caller.
  try {
    if (TwoMarkers)
      SetMarkerDiffText(Quantity, Digits, XA, XB);
    else
      SetMarkerTextAt(Quantity, Digits, XA);
  } catch (...) {
    MarkerText.clear();
  }
}

void TCurveDataGraph::SetMarkerTextAt(int32_t Quantity, int32_t Digits, double X) {
  std::string Text;
  FormatDisplayValueAt(Quantity, Digits, X, Text);
  MarkerText = "M = " + Text;
}

void TCurveDataGraph::FormatDisplayValueAt(int32_t Quantity, int32_t Digits, double X, std::string& Text) const {
  TComplex V;
  // Clamp is false, so a marker beyond the curve reads zero rather than the value of the end
  // point.
  GetDisplayValueAtX(Quantity, false, X, false, V);
  switch (Quantity) {
    case bt_LeveldB: Text = Fmt(Digits, ut_Level, V.Re); break;
    case bt_Phase: Text = Fmt(Digits, ut_Degree, V.Re); break;
    case bt_Complex: Text = FormatComplexWithUnit(V, Digits, YUnit, false); break;
    case bt_Ampl_Phase:
    case bt_Mag_Phase: Text = Fmt(Digits, YUnit, V.Re) + ", " + Fmt(Digits, ut_Degree, V.Im); break;
    case bt_LeveldB_Phase: Text = Fmt(Digits, ut_Level, V.Re) + ", " + Fmt(Digits, ut_Degree, V.Im); break;
    default: Text = Fmt(Digits, YUnit, V.Re); break;
  }
}

void TCurveDataGraph::SetMarkerDiffText(int32_t Quantity, int32_t Digits, double XA, double XB) {
  TComplex A, B;
  switch (Quantity) {
    case bt_Real:
    case bt_Imag:
    case bt_Complex: {
      // The complex value is read for the real and imaginary quantities too, because the ratio is
      // a complex quotient: for A = 1 + 1j and B = 2j it is 1 + 1j, so the real part shown is 1,
      // where dividing the real parts would give 0.
      GetDisplayValueAtX(bt_Complex, false, XA, false, A);
      GetDisplayValueAtX(bt_Complex, false, XB, false, B);
      const TComplex D = ComplexSub(B, A);
      auto Part = [&](const TComplex& Z, int32_t Unit) {
        if (Quantity == bt_Real) return Fmt(Digits, Unit, Z.Re);
        if (Quantity == bt_Imag) return Fmt(Digits, Unit, Z.Im);
        return FormatComplexWithUnit(Z, Digits, Unit, false);
      };
      MarkerText = "M: d= " + Part(D, YUnit);
      if (!ComplexIsZero(A)) MarkerText += ", r= " + Part(ComplexDiv(B, A), ut_SCI);
      break;
    }
    case bt_LeveldB:
    case bt_LeveldB_Phase: {
      // The ratio in dB is the difference of the two level read-outs; interpolating the
      // complex values instead would disagree with them between two points.
      TComplex MagA;
      GetDisplayValueAtX(bt_Mag, false, XA, false, MagA);
      // A zero at the first marker is no reference for a level ratio; returning leaves the text as
      // UpdateMarkerText cleared it.
      if (MagA.Re == 0.0) return;
      GetDisplayValueAtX(Quantity, false, XA, false, A);
      GetDisplayValueAtX(Quantity, false, XB, false, B);
      // A read-out of 74 dB at the second marker against 80 dB at the first gives -6 dB.
      MarkerText = "M: r= " + Fmt(Digits, ut_Level, B.Re - A.Re);
      if (Quantity == bt_LeveldB_Phase) MarkerText += ", " + Fmt(Digits, ut_Degree, phaseOfRatio(A.Im, B.Im));
      break;
    }
    case bt_Phase:
      GetDisplayValueAtX(bt_Phase, false, XA, false, A);
      GetDisplayValueAtX(bt_Phase, false, XB, false, B);
      MarkerText = "M: d= " + Fmt(Digits, ut_Degree, B.Re - A.Re);
      break;
    default: {
      // Magnitudes: the quotient of the two read-outs, phases their difference.
      GetDisplayValueAtX(Quantity, false, XA, false, A);
      GetDisplayValueAtX(Quantity, false, XB, false, B);
      // The quotient needs a first read-out other than zero; without one there is no text.
      if (A.Re == 0.0) return;
      MarkerText = "M: r= " + Fmt(Digits, ut_SCI, B.Re / A.Re);
      if (Quantity == bt_Ampl_Phase || Quantity == bt_Mag_Phase)
        MarkerText += ", " + Fmt(Digits, ut_Degree, phaseOfRatio(A.Im, B.Im));
      break;
    }
  }
}

}  // namespace kelo
