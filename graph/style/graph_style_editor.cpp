/*
 * Implements the document editor style: a graph set-up, a page set-up and paragraph defaults,
 * streamed in this order in one block after the base block. The layout style for graphs is held by
 * name, so merging and FollowRename have to keep that name in step with changes elsewhere. Names
 * are compared without regard to letter case.
 */
#include "graph/style/graph_style_editor.h"

#include <QString>

#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"

namespace kelo {


bool SameStyleName(const std::string& A, const std::string& B) {
  // Equal bytes settle the matter without converting; otherwise Qt compares the Unicode text, so
  // "Ä" and "ä" match as well.
  if (A.size() == B.size() && A == B) return true;
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

TGraphStyle_Editor::TGraphStyle_Editor(std::string AName) : TGraphStyle_Base(gst_Editor, std::move(AName)) {
  GraphSetup.Unit = CurrentLayoutUnit();
}

void TGraphStyle_Editor::Reset() {
  TEditorStyleValue::Reset();
  const int32_t Unit = CurrentLayoutUnit();
  GraphSetup = TEditorGraphSetupRec{Unit, {}};
  TEditorPrintSetupRec& P = PrintSetup;
  P.Unit = Unit;
  // In any other unit the margins and the paper size keep the values they had before the reset.
  if (Unit == lu_Millimeter || Unit == lu_Inch) {
    const double Margin = Unit == lu_Millimeter ? 25.0 : 1.0;
    P.LeftMargin = P.RightMargin = P.TopMargin = P.BottomMargin = Margin;
    P.PaperSize = Unit == lu_Millimeter ? 9 : 1;
  }
  P.Options = EditorOptionMask;
  P.HeaderFont = ParaParam().Font;
  P.HeaderFont.Size = 8;
  P.FooterFont = P.HeaderFont;
  P.Text1.clear();
  P.Orientation = 1;
  P.Text2.clear();
  P.Text3.clear();
  P.Text4.clear();
  P.Flags = 543;
}

void TGraphStyle_Editor::MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) {
  TGraphStyle_Base::MergeFromAncestor(New, Old, Partial);
  const auto* N = dynamic_cast<const TGraphStyle_Editor*>(&New);
  const auto* O = dynamic_cast<const TGraphStyle_Editor*>(&Old);
  if (N == nullptr || O == nullptr) return;
  ParaParam().MergeChanges(N->ParaParam(), O->ParaParam(), Partial);
  // The layout name follows the ancestor only while it still equals the ancestor's old one: if the
  // ancestor goes from A to B, a style on A moves to B and one set to C keeps C.
  if (SameStyleName(GraphSetup.LayoutStyleName, O->GraphSetup.LayoutStyleName))
    GraphSetup.LayoutStyleName = N->GraphSetup.LayoutStyleName;
  MergeEditorPrintSetup(N->PrintSetup, O->PrintSetup, PrintSetup);
}

void TGraphStyle_Editor::FollowRename(const TGraphStyle_Base& Style) {
  std::string& Layout = GraphSetup.LayoutStyleName;
  if (Layout.empty() || Style.StyleKind() != gst_Layout) return;
  // Works only while the renamed style still has its old name in PreviousName, so it has to run
  // before MarkPreviousName is called on that style.
  if (SameStyleName(Style.PreviousName, Layout)) Layout = Style.Name;
}

// The kind's block: graph set-up, page set-up, paragraph defaults.
void TGraphStyle_Editor::SaveToStream(TQStreamer& S) const {
  TGraphStyle_Base::SaveToStream(S);
  S.WriteBlockBegin(1);
  WriteEditorGraphSetup(S, GraphSetup);
  WriteEditorPrintSetup(S, PrintSetup);
  ParaParam().SaveToStream(S);
  S.WriteBlockEnd();
}

void TGraphStyle_Editor::LoadFromStream(TQStreamer& S) {
  // Read into copies so that a damaged stream leaves the style whole.
  const TIdentity Kept = GetIdentity();
  TEditorGraphSetupRec G = GraphSetup;
  TEditorPrintSetupRec P = PrintSetup;
  TEditorParaParamClass Para = ParaParam();
  try {
    TGraphStyle_Base::LoadFromStream(S);
    S.ReadBlockBegin(1);
    ReadEditorGraphSetup(S, G);
    ReadEditorPrintSetup(S, P);
    Para.LoadFromStream(S);
    S.ReadBlockEnd();
  } catch (...) {
    SetIdentity(Kept);
    throw;
  }
  // Reached only when the whole block has been read, so the three parts change together.
  GraphSetup = G;
  PrintSetup = P;
  ParaParam() = Para;
}

}  // namespace kelo
