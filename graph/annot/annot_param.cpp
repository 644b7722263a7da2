/*
 * Holds an annotation box's text and look, stores them as one versioned block, and derives the
 * font, size and background colour with the help of an owning graph, if there is one. SaveToStream
 * and LoadFromStream form a pair whose order of calls is the format, so a change to one needs the
 * matching change in the other. Loading works on a copy: it reads the fields, turns the flags of
 * older versions into modes, repairs out-of-range values and then takes the copy over. Assign goes
 * through the same pair. SaveFromView fills Document and Text together, because Text is the
 * fallback when the document cannot be loaded.
 */
#include "graph/annot/annot_param.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "graph/annot/annot_text.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

namespace {

// The finite test comes first because std::clamp would hand a NaN through. An infinity also gives
// Fallback, not the nearer limit: a RelWidth of 5.0 becomes 2.0, but an infinite one becomes 0.2.
double clampFinite(double V, double Lo, double Hi, double Fallback) {
  return std::isfinite(V) ? std::clamp(V, Lo, Hi) : Fallback;
}

// Replaces instead of clamping, since the nearest mode has no meaning for an unknown number: an
// HAlign of 7 becomes ah_Center, not ah_Right.
int32_t inRangeOr(int32_t V, int32_t Lo, int32_t Hi, int32_t Fallback) { return V < Lo || V > Hi ? Fallback : V; }

}  // namespace

TAnnotParamClass::TAnnotParamClass(const std::string& Name) { Reset(Name); }

void TAnnotParamClass::Reset(const std::string& Name) {
  Text = Name.empty() ? "1" : Name;
  Document.clear();
  HAlign = ah_Center;
  VAlign = av_Center;
  FontScale = 100;
  UseOwnFont = false;
  FontName.clear();
  BackColor = clWhite;
  BackMode = abm_Graph;
  FrameMode = afm_Graph;
  Shape = ash_Rectangle;
  FrameColor = clBlack;
  FrameWidth = 1;
  RelWidth = 0.2;
  RelHeight = 0.2;
}

void TAnnotParamClass::SaveToStream(TQStreamer& Streamer) const {
  Streamer.WriteBlockBegin(AnnotParamBlockVersion);
  Streamer.WriteString(Text);
  // The font-style block of old readers: always four false flags.
  Streamer.WriteBlockBegin(1);
  Streamer.WriteInteger(4);
  for (int i = 0; i < 4; ++i) Streamer.WriteBoolean(false);
  Streamer.WriteBlockEnd();
  Streamer.WriteEnum(HAlign);
  Streamer.WriteEnum(VAlign);
  Streamer.WriteReserved(1);
  Streamer.WriteInteger(FontScale);
  Streamer.WriteBoolean(UseOwnFont);
  Streamer.WriteString(FontName);
  Streamer.WriteReserved(4);
  // Has no field behind it; LoadFromStream skips it as one reserved byte after the four above.
  Streamer.WriteBoolean(true);
  Streamer.WriteColor(BackColor);
  // The three flags that stood for the modes before the modes were stored.
  Streamer.WriteBoolean(BackMode == abm_Transparent);
  // With abm_Own both background flags are false, which is how the loader recognises the own
  // colour in blocks before version 3.
  Streamer.WriteBoolean(BackMode == abm_Graph);
  Streamer.WriteBoolean(HasFrame());
  Streamer.WriteColor(FrameColor);
  Streamer.WriteInteger(FrameWidth);
  Streamer.WriteDouble(RelWidth);
  Streamer.WriteDouble(RelHeight);
  Streamer.WriteString(AnnotDocumentIdent);
  Streamer.WriteBlockBegin(1);
  Streamer.WriteInteger(static_cast<int32_t>(Document.size()));
  if (!Document.empty()) Streamer.WriteBuffer(Document.data(), static_cast<int64_t>(Document.size()));
  Streamer.WriteBlockEnd();
  Streamer.WriteEnum(BackMode);
  Streamer.WriteEnum(FrameMode);
  Streamer.WriteEnum(Shape);
  Streamer.WriteString(StyleName);
  Streamer.WriteBlockEnd();
}

void TAnnotParamClass::LoadFromStream(TQStreamer& Streamer, bool* DroppedDocument) {
  TAnnotParamClass p = *this;  // taken over only when the whole block was read
  bool dropped = false;
  const int32_t version = Streamer.ReadBlockBegin(AnnotParamBlockVersion);
  Streamer.ReadString(p.Text, 1);
  if (version >= 1) {
    Streamer.ReadBlockBegin(1);
    int32_t n = 0;
    Streamer.ReadInteger(n);
    if (n > 0 && n <= 64) Streamer.SkipReserved(n);  // the flags; odd counts are skipped with the block
    Streamer.ReadBlockEnd();
  }
  Streamer.ReadEnum(p.HAlign, 1);
  Streamer.ReadEnum(p.VAlign, 1);
  Streamer.SkipReserved(1, 1);
  Streamer.ReadInteger(p.FontScale, 1);
  Streamer.ReadBoolean(p.UseOwnFont, 1);
  Streamer.ReadString(p.FontName, 1, 0, 1000);
  Streamer.SkipReserved(4, 1);
  Streamer.SkipReserved(1, 1);
  Streamer.ReadColor(p.BackColor, 1);
  bool transparentFlag = false, graphColourFlag = false, frameFlag = false;
  Streamer.ReadBoolean(transparentFlag, 1);
  Streamer.ReadBoolean(graphColourFlag, 1);
  Streamer.ReadBoolean(frameFlag, 1);
  Streamer.ReadColor(p.FrameColor, 1);
  Streamer.ReadInteger(p.FrameWidth, 1);
  Streamer.ReadDouble(p.RelWidth, 1);
  Streamer.ReadDouble(p.RelHeight, 1);
  if (version >= 2) {
    const std::string ident = Streamer.ReadStringValue(2, 0, 1000);
    Streamer.ReadBlockBegin(1);
    int32_t n = 0;
    Streamer.ReadInteger(n);
    // The range test must precede assign: a count of -1 cast to size_t would ask for an enormous
    // buffer. The upper limit is 64 << 20 = 67108864 bytes.
    if (n < 0 || n > MaxAnnotDocumentBytes) RaiseStreamReadError();
    Streamer.CheckReadable(n);
    p.Document.assign(static_cast<size_t>(n), 0);
    if (n > 0) Streamer.ReadBuffer(p.Document.data(), n);
    Streamer.ReadBlockEnd();
    // The identifier is judged only after the bytes are read, so that the stream stands at the
    // fields behind the document either way. An empty document under another identifier does not
    // count as dropped.
    if (!EqualText(ident, AnnotDocumentIdent)) {
      dropped = !p.Document.empty();
      p.Document.clear();
    }
  } else {
    p.Document.clear();  // a document kept from before would not match the text read
  }
  Streamer.ReadEnum(p.BackMode, 3);
  Streamer.ReadEnum(p.FrameMode, 4);
  Streamer.ReadEnum(p.Shape, 4);
  Streamer.ReadString(p.StyleName, 5, 0, 1000);
  Streamer.ReadBlockEnd();

  // Transparent wins if both flags are set, and neither set means the own colour. The version
  // decides, not the flags, so from version 3 on the stored mode stands.
  if (version < 3) p.BackMode = transparentFlag ? abm_Transparent : graphColourFlag ? abm_Graph : abm_Own;
  // One flag cannot tell the graph's frame colour from the own one, so a set flag becomes afm_Own.
  if (version < 4) p.FrameMode = frameFlag ? afm_Own : afm_None;
  // Values no writer produces fall back to the defaults.
  p.HAlign = inRangeOr(p.HAlign, ah_Left, ah_Right, ah_Center);
  p.VAlign = inRangeOr(p.VAlign, av_Top, av_Bottom, av_Center);
  p.BackMode = inRangeOr(p.BackMode, abm_Graph, abm_Transparent, abm_Graph);
  p.FrameMode = inRangeOr(p.FrameMode, afm_Graph, afm_None, afm_Graph);
  p.Shape = inRangeOr(p.Shape, ash_Rectangle, ash_Circle, ash_Rectangle);
  // FontScale is not limited here; TextFontSize bounds its result at each use.
  p.RelWidth = clampFinite(p.RelWidth, 0.0, 2.0, 0.2);
  p.RelHeight = clampFinite(p.RelHeight, 0.0, 2.0, 0.2);
  *this = std::move(p);
  // Written only after a complete load; if a read raises an error, the caller's variable keeps its
  // value.
  if (DroppedDocument) *DroppedDocument = dropped;
}

void TAnnotParamClass::Assign(const TAnnotParamClass& Source) {
  if (&Source == this) return;
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  Source.SaveToStream(s);
  s.WriteBlockEnd();
  // Reading has to start at the outer block just written, and the begin and end calls below mirror
  // those above.
  s.Rewind();
  s.ReadBlockBegin(1);
  LoadFromStream(s);
  s.ReadBlockEnd();
}

void TAnnotParamClass::MergeChanges(const TAnnotParamClass& New, const TAnnotParamClass& Old, bool Partial) {
  (void)Partial;
  // Each field is judged alone. With Old 100 and New 120, an own FontScale of 100 becomes 120,
  // while one of 150 stays. BackMode can therefore change while a differing BackColor is kept.
  auto take = [](auto& Own, const auto& N, const auto& O) {
    if (Own == O) Own = N;
  };
  take(FontName, New.FontName, Old.FontName);
  take(HAlign, New.HAlign, Old.HAlign);
  take(VAlign, New.VAlign, Old.VAlign);
  take(UseOwnFont, New.UseOwnFont, Old.UseOwnFont);
  take(FontScale, New.FontScale, Old.FontScale);
  take(FrameMode, New.FrameMode, Old.FrameMode);
  take(Shape, New.Shape, Old.Shape);
  take(FrameColor, New.FrameColor, Old.FrameColor);
  take(FrameWidth, New.FrameWidth, Old.FrameWidth);
  take(BackColor, New.BackColor, Old.BackColor);
  take(BackMode, New.BackMode, Old.BackMode);
}

// Doubles and document bytes are compared exactly, so documents that look alike but are stored
// differently count as different.
bool TAnnotParamClass::IsSame(const TAnnotParamClass& O) const {
  return StyleName == O.StyleName && Text == O.Text && Document == O.Document && HAlign == O.HAlign &&
         VAlign == O.VAlign && FontScale == O.FontScale && UseOwnFont == O.UseOwnFont && FontName == O.FontName &&
         BackColor == O.BackColor && BackMode == O.BackMode && FrameMode == O.FrameMode && Shape == O.Shape &&
         FrameColor == O.FrameColor && FrameWidth == O.FrameWidth && RelWidth == O.RelWidth &&
         RelHeight == O.RelHeight;
}

TColor TAnnotParamClass::GetBackgroundColour(const TQGraph_Base* Owner) const {
  // A transparent box also answers the graph's colour, as that is what lies behind its text. The
  // clAnnotAsGraph marker has the same effect under abm_Own.
  const bool asGraph = BackMode == abm_Graph || BackMode == abm_Transparent || BackColor == clAnnotAsGraph;
  if (Owner != nullptr && asGraph) return Owner->GetAreaPaint(1).Colour;
  // Without an owner the mode is ignored and BackColor counts; the two special values are no real
  // colours and become white.
  return BackColor == clNone || BackColor == clAnnotAsGraph ? clWhite : BackColor;
}

int32_t TAnnotParamClass::TextFontSize(const TQGraph_Base* Owner, bool ForEditor) const {
  double ref = 8.0;
  if (Owner != nullptr) ref = ForEditor ? Owner->Layout().Fonts.FontSize : Owner->GetFontSize(0);
  // The product is taken in double so that a huge scale cannot overflow an integer. A scale of 150
  // at reference 8 gives 12; a scale of 10 gives 0.8, rounded to 1 and then raised to 2.
  const double size = std::nearbyint(double(FontScale) * 0.01 * ref);
  // A scale no editor offers must not make a font of absurd size.
  return static_cast<int32_t>(std::clamp(std::isfinite(size) ? size : 2.0, 2.0, 1000.0));
}

TAnnotTextFormat TAnnotParamClass::TextFormat(const TQGraph_Base* Owner, bool ForEditor) const {
  TAnnotTextFormat f;
  f.HAlign = HAlign;
  f.VAlign = VAlign;
  // An own font needs both the flag and a name; with an empty name the graph's font is used as if
  // the flag were off.
  if (UseOwnFont && !FontName.empty()) {
    f.FontName = FontName;
  } else if (Owner != nullptr) {
    Owner->GetFontName(f.FontName);
    if (f.FontName.empty()) f.FontName = "Verdana";
  } else {
    f.FontName = "Verdana";
  }
  f.PointSize = TextFontSize(Owner, ForEditor);
  return f;
}

// Changes only the text styles the view holds at the call, so call it after LoadIntoView; styles
// added later do not get the format.
void TAnnotParamClass::ApplyToView(TAnnotTextView& View, const TQGraph_Base* Owner, bool ForEditor) const {
  View.ApplyFormat(TextFormat(Owner, ForEditor));
}

void TAnnotParamClass::LoadIntoView(TAnnotTextView& View) const {
  View.Clear();
  // A failed LoadDocument leaves the view empty, so the plain text does not mix with half-read
  // content.
  if (Document.empty() || !View.LoadDocument(Document)) View.SetPlainText(Text);
}

void TAnnotParamClass::SaveFromView(const TAnnotTextView& View) {
  Document = View.SaveDocument();
  Text = View.PlainText();
}

}  // namespace kelo
