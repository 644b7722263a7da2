#include "graph/style/graph_style_editor.h"

#include <QString>

#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

template <class T>
void ThreeWay(T& Self, const T& Old, const T& New) {
  if (Self == Old) Self = New;
}

// Each field takes the ancestor's change where this style kept the old value.
void MergePara(TEditorParaParamClass& S, const TEditorParaParamClass& O, const TEditorParaParamClass& N) {
  ThreeWay(S.Alignment, O.Alignment, N.Alignment);
  ThreeWay(S.LeftIndent, O.LeftIndent, N.LeftIndent);
  ThreeWay(S.RightIndent, O.RightIndent, N.RightIndent);
  ThreeWay(S.FirstIndent, O.FirstIndent, N.FirstIndent);
  ThreeWay(S.SpaceBefore, O.SpaceBefore, N.SpaceBefore);
  ThreeWay(S.SpaceAfter, O.SpaceAfter, N.SpaceAfter);
  ThreeWay(S.LineSpacing, O.LineSpacing, N.LineSpacing);
  ThreeWay(S.Font.Name, O.Font.Name, N.Font.Name);
  ThreeWay(S.Font.Size, O.Font.Size, N.Font.Size);
  ThreeWay(S.Font.Style, O.Font.Style, N.Font.Style);
  ThreeWay(S.Font.Color, O.Font.Color, N.Font.Color);
  ThreeWay(S.Font.BkColor, O.Font.BkColor, N.Font.BkColor);
}

void WriteFont(const TEditorFontRec& F, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteString(F.Name);
  S.WriteInteger(F.Size);
  WriteFontStyles(F.Style, S);
  S.WriteColor(F.Color);
  S.WriteColor(F.BkColor);
  S.WriteBlockEnd();
}

void ReadFont(TQStreamer& S, TEditorFontRec& F) {
  S.ReadBlockBegin(1);
  S.ReadString(F.Name, 0, 0, 1000);
  S.ReadInteger(F.Size);
  ReadFontStyles(S, F.Style);
  S.ReadColor(F.Color);
  S.ReadColor(F.BkColor);
  S.ReadBlockEnd();
}

}  // namespace

bool SameStyleName(const std::string& A, const std::string& B) {
  if (A.size() == B.size() && A == B) return true;
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

TGraphStyle_Editor::TGraphStyle_Editor(std::string AName) : TGraphStyle_Base(gst_Editor, std::move(AName)) {
  GraphUnit = CurrentLayoutUnit();
}

void TGraphStyle_Editor::Reset() {
  TEditorStyleValue::Reset();
  GraphUnit = CurrentLayoutUnit();
  LayoutStyleName.clear();
}

void TGraphStyle_Editor::MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) {
  TGraphStyle_Base::MergeFromAncestor(New, Old, Partial);
  const auto* N = dynamic_cast<const TGraphStyle_Editor*>(&New);
  const auto* O = dynamic_cast<const TGraphStyle_Editor*>(&Old);
  if (N == nullptr || O == nullptr) return;
  MergePara(ParaParam(), O->ParaParam(), N->ParaParam());
  if (SameStyleName(LayoutStyleName, O->LayoutStyleName)) LayoutStyleName = N->LayoutStyleName;
}

void TGraphStyle_Editor::FollowRename(const TGraphStyle_Base& Style) {
  if (LayoutStyleName.empty() || Style.StyleKind() != gst_Layout) return;
  if (SameStyleName(Style.PreviousName, LayoutStyleName)) LayoutStyleName = Style.Name;
}

// The kind's block: the graph set-up block, then the paragraph defaults.
void TGraphStyle_Editor::SaveToStream(TQStreamer& S) const {
  TGraphStyle_Base::SaveToStream(S);
  S.WriteBlockBegin(1);
  S.WriteBlockBegin(1);
  S.WriteInteger(GraphUnit);
  S.WriteReserved(4);
  S.WriteReserved(48);
  S.WriteString(LayoutStyleName);
  S.WriteBlockEnd();
  const TEditorParaParamClass& P = ParaParam();
  S.WriteBlockBegin(1);
  S.WriteString(P.StyleName);
  S.WriteInteger(P.Alignment);
  S.WriteInteger(P.LayoutUnit);
  S.WriteDouble(P.LeftIndent);
  S.WriteDouble(P.RightIndent);
  S.WriteDouble(P.FirstIndent);
  S.WriteInteger(P.SpaceBefore);
  S.WriteInteger(P.SpaceAfter);
  S.WriteInteger(P.LineSpacing);
  WriteFont(P.Font, S);
  S.WriteBlockEnd();
  S.WriteBlockEnd();
}

void TGraphStyle_Editor::LoadFromStream(TQStreamer& S) {
  // Read into copies so that a damaged stream leaves the style whole.
  const TIdentity Kept = GetIdentity();
  int32_t Unit = GraphUnit;
  std::string Layout;
  TEditorParaParamClass P = ParaParam();
  try {
    TGraphStyle_Base::LoadFromStream(S);
    S.ReadBlockBegin(1);
    S.ReadBlockBegin(1);
    S.ReadInteger(Unit);
    S.SkipReserved(4);
    S.SkipReserved(48);
    S.ReadString(Layout, 0, 0, 4096);
    S.ReadBlockEnd();
    S.ReadBlockBegin(1);
    S.ReadString(P.StyleName, 0, 0, 4096);
    int32_t Align = P.Alignment;
    S.ReadInteger(Align);
    S.ReadInteger(P.LayoutUnit);
    S.ReadDouble(P.LeftIndent);
    S.ReadDouble(P.RightIndent);
    S.ReadDouble(P.FirstIndent);
    S.ReadInteger(P.SpaceBefore);
    S.ReadInteger(P.SpaceAfter);
    S.ReadInteger(P.LineSpacing);
    ReadFont(S, P.Font);
    S.ReadBlockEnd();
    S.ReadBlockEnd();
    if (Align < 0 || Align > 255) RaiseStreamReadError();
    for (int32_t U : {Unit, P.LayoutUnit})
      if (U < lu_Millimeter || U > lu_Pixel) RaiseStreamReadError();
    P.Alignment = static_cast<uint8_t>(Align);
  } catch (...) {
    SetIdentity(Kept);
    throw;
  }
  GraphUnit = Unit;
  LayoutStyleName = Layout;
  ParaParam() = P;
}

}  // namespace kelo
