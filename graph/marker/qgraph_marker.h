#pragma once
// TQGraph_Marker: the marker layer between the graph base and the graphs that
// show data. It owns the items lying over the data (markers, annotations and
// the one process window), keeps their selection, draws them in a fixed
// order over the off-screen image, stores them in its own block and offers
// the value/pixel mapping the items need. The concrete graphs fill the hooks
// that depend on their kind of data.
#include <QPointer>
#include <QRubberBand>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/objlist.h"
#include "foundation/core/utils.h"
#include "graph/annot/graph_annot.h"
#include "graph/base/qgraph_base.h"
#include "graph/dialogs/proc_win_owner.h"
#include "graph/items/graph_item.h"
#include "graph/marker/marker_items.h"

namespace kelo {

class TGraphStyle_Annot;

class TForm_ProcWin;
class TGraphProcWin;

constexpr int32_t MarkerBlockVersion = 5;
// More annotations than this in one stored graph are taken as damage.
constexpr int32_t MaxAnnotationsPerGraph = 10000;

// Place and texts of the read-out hint box.
struct TMarkerHintBoxRec {
  int32_t X = 0, Y = 0;    // top-left anchor in pixels
  int32_t Width = 0;       // 0: no box, the text is written at X, Y
  int32_t FontHeight = 0;  // pixel height of the marker font
  int32_t Align = 0;       // 0 left, 2 right, 6 centre
  std::string MarkerText;
  std::string ProcWinText;
  std::string PointText;
};

// A curve chosen for a legend in an annotation text, with its legend text
// (empty when only the line sample is wanted).
struct TCurveLegendChoice {
  const TCurveDataBase* Curve = nullptr;
  std::string Text;
};

// Questions of the item commands (replaceable for tests).
struct TMarkerPrompts {
  // Deleting annotations: true at once while Ctrl is held, else asks.
  std::function<bool(const std::string& Text)> ConfirmDelete;
  std::function<bool(const std::string& Text)> ConfirmOkCancel;
};
TMarkerPrompts& MarkerPrompts();

class TQGraph_Marker : public TQGraph_Base, public IProcWinDialogOwner {
 public:
  explicit TQGraph_Marker(QWidget* Parent = nullptr);
  ~TQGraph_Marker() override;

  // ---------------------------------------------------------------- items
  TObjList<TGraphAnnot> Annotations;
  TObjList<TGraphMarkerLine> Markers;
  TMarkerHintBoxRec HintBox;
  bool HideMarkers = false;
  bool HideAnnots = false;
  std::string AnnotStyleName;

  TGraphProcWin& ProcWin() { return *ProcWin_; }
  const TGraphProcWin& ProcWin() const { return *ProcWin_; }

  // A new marker of the type code at the head of Markers, placed at Pos; the
  // list alone changes (no selection, no repaint).
  TGraphMarkerLine* CreateMarker(int32_t TypeCode, const TMarkerPosRec& Pos);

  // ---------------------------------------------------------------- item commands
  // The command: markers shown, everything else deselected, the new marker at
  // the head of Markers and selected; placed at Point (pixels) with UsePoint,
  // else at Pos.
  TGraphMarkerLine* CreateMarker(int32_t TypeCode, const TMarkerPosRec& Pos, bool UsePoint, const TPoint& Point);
  // A marker of the graph's default type: a copy of the last marker when one of
  // that type exists, else a new one at the plot centre.
  void AddMarker();
  // The "Marker" dialog for a new marker.
  void NewMarker();
  // A new annotation, alone selected. It takes Style, or else the manager's
  // style named AnnotStyleName, or else its first annotation style; without
  // any style it is a copy of the first active annotation, else of the last
  // one, else a fresh box.
  void AddAnnotation(const TGraphStyle_Annot* Style = nullptr);
  // Every annotation takes the style's look (each keeps its text and size).
  void ApplyAnnotationStyle(const TGraphStyle_Annot& Style, bool Quiet);
  // The annotation style dialog for the active shown annotations, else the
  // layout style dialog; nothing without a style manager.
  void AssignStyle();
  void DeleteSelectedMarkers();
  void DeleteSelectedAnnotations();
  void DuplicateSelectedItems() { duplicateSelected(true, true); }
  void DuplicateSelectedMarkers() { duplicateSelected(true, false); }
  void DuplicateSelectedAnnotations() { duplicateSelected(false, true); }
  void SelectAllMarkers();
  void SelectAllAnnotations();
  // Repeated calls select one kind first, then the other as well.
  void SelectAllItems();
  void DeselectMarkers(bool Quiet) { deselect(true, false, Quiet); }
  void DeselectAnnotations(bool Quiet) { deselect(false, true, Quiet); }
  void ToggleItemsVisible();
  void ToggleMarkersVisible();
  void ToggleAnnotsVisible();
  // Called by the process window dialog: its values into the process window;
  // with CutData the curves are replaced by their windowed part and the window
  // is switched off.
  void ApplyProcWinDialog(TForm_ProcWin& Dialog, bool CutData) override;
  bool ConfirmProcWinReplace(const std::string& Question) override;
  // The context menu stays shut over a grabbed curve point.
  bool SuppressContextPopup() const { return IsCurvePointGrabbed(); }

  // -1 when the list is empty, 0 while the kind is hidden, else the active items.
  int32_t CountSelectedAnnotations() const;
  int32_t CountSelectedMarkers() const;
  bool HasSelectedItems() const { return CountSelectedAnnotations() > 0 || CountSelectedMarkers() > 0; }
  bool HasVisibleItems() const;
  bool HasItems() const { return !Annotations.Empty() || !Markers.Empty(); }
  bool HasSingleSelectedMarker() const;
  int32_t CountMarkersOfType(int32_t TypeCode) const;
  // The single active marker; else the only marker; else null.
  TGraphMarkerLine* GetSingleMarker() const;
  bool GetSelectedMarkerPos(TMarkerPosRec& Pos) const;
  void GetLevelMarkers(std::vector<TGraphMarkerLine*>& List) const;
  // The displayed x range with the process window's limits put in.
  virtual bool GetProcessRange(TRange& Range);
  void LockProcWin();
  void UnlockProcWin();

  // ---------------------------------------------------------------- mapping
  // Value <-> pixel on the x axis, the y axis (contour graphs) and the colour
  // level legend; false where the scale cannot map the value.
  bool XToPixel(double V, int32_t& X) const;
  bool PixelToX(int32_t X, double& V) const;
  bool YToPixel(double V, int32_t& Y);
  bool PixelToY(int32_t Y, double& V);
  bool LevelToPixel(double V, int32_t& Y);
  bool PixelToLevel(int32_t Y, double& V);
  TRange GetYRange();
  TRange GetLevelRange();
  // The angle of a pixel around the polar centre: 0 straight up, counter-clockwise positive.
  double PolarAngleOf(const TPoint& P) const;
  bool InPolarCircle(const TPoint& P) const;
  // Snapping inside the grid interval around pixels Pos..Pos+1 (Orientation 0
  // vertical grid lines, x values; 1 horizontal, y values); false without a
  // grid interval there, V then unchanged.
  bool SnapToGridStep(int32_t Orientation, int32_t Pos, bool Coarse, double& V) const;
  // The grid sub-step of the interval touching Pos on the side of Direction (0 .. 3).
  bool GridStepAt(int32_t Direction, int32_t Pos, bool Coarse, double& Step) const;
  // The next grid line beyond pixel Pos (Right: to the right), main lines only
  // with MainOnly; false when there is none.
  bool NextGridLineX(int32_t Pos, bool Right, bool MainOnly, double& V) const;

  // ---------------------------------------------------------------- read-outs
  void SetHintText(const std::string& Text) { HintBox.MarkerText = Text; }
  void SetPointText(const std::string& Text) { HintBox.PointText = Text; }
  void UpdateMarkerReadout();
  void UpdateProcWinReadout();
  // The read-out texts joined as the hint box shows them.
  std::string HintBoxText() const;
  void DrawHint(GraphCanvas& Canvas, bool OnBitmap);
  // "x= %s" with the x axis' format.
  std::string FormatXReadout(double X) const;
  // "dx=%s" with X2 - X1 and, when X1 is not 0, ", rx=%s" with X2 / X1.
  std::string FormatXDifference(double X2, double X1) const;

  // ---------------------------------------------------------------- creation zones
  TRect GetLineZoneRect(bool Inflate) const;
  TRect GetCornerZoneRect(bool Inflate) const;

  // ---------------------------------------------------------------- base overrides
  void UpdateMarkers() override;
  void DrawGripStrips(GraphCanvas& Canvas) override;
  void AppendTraceKey(std::vector<int64_t>& Key) override;
  void DrawHandleZones(GraphCanvas& Canvas) override;
  void DrawMarkerOverlay(GraphCanvas& Canvas, bool Skip) override;
  void DrawAnnotationOverlay(GraphCanvas& Canvas, bool Skip) override;
  bool IsProcessWindowActive() override;
  void SetProcessWindowActive(bool Flag) override;
  bool IsProcessWindowBusy() override;
  void SetProcessMode(int32_t Mode) override;
  void SaveToStream(TQStreamer& Streamer) override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepStamp) override;
  void ResetView() override;
  void Clear() override;
  void AssignGraph(TQGraph_Base& Source) override;
  bool GetItems(std::vector<void*>& List) override;
  void DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) override;
  void Changed() override;
  void SetHintPlace(int32_t X, int32_t Y, int32_t Anchor, int32_t Width) override;

  // ---------------------------------------------------------------- mouse
  // What the press started; the release ends it (back to mm_Idle).
  enum : int32_t {
    mm_Idle = 0,
    mm_RubberBand = 1,
    mm_AnnotStill = 2,
    mm_AnnotDrag = 3,
    mm_MarkerStill = 6,
    mm_MarkerDrag = 7,
    mm_ProcWinStill = 8,
    mm_ProcWinDrag = 9,
    mm_CurvePoint = 10,
    mm_AxisZoom = 11,
    mm_LevelZoom = 12,
    mm_Border = 13,
    mm_KindDrag = 14
  };
  bool MouseIsDown = false;
  TPoint LastPoint{}, CurrentPoint{}, AnchorPoint{};
  TRect DragRect{};
  int32_t MouseMode = mm_Idle;
  // 0 x axis, 1 y axis of contour graphs, 2 left value axis, 3 right value axis, 4 colour level legend.
  int32_t StripKind = 0;
  bool MarkersMoved = false, AnnotsMoved = false, ProcWinMoved = false;
  bool MarkerSingleSel = false, AnnotSingleSel = false;
  // The side of the grip strip being dragged: 0 left, 1 right, 2 top, 3 bottom.
  int32_t BorderSide = 0;
  bool BorderMoved = false;
  // The cursor code the pointer shows (0 default, negative standard shapes, 1000+ the graph cursors).
  int32_t CursorCode = 0;
  // A Ctrl press on empty space drags the graph once the pointer moves far enough.
  bool GraphDragPending = false;

  void MouseDown(Qt::MouseButton Button, bool Ctrl, bool DoubleClick, const TPoint& Point);
  void MouseMove(bool Ctrl, bool Shift, const TPoint& Point);
  void EndMouseCapture(bool CtrlDown) override;
  // The press rule for a list of items: true when an item lies under Point.
  static bool SelectItemAtPoint(const std::vector<TGraphItemBase*>& List, const TPoint& Point, bool Toggle,
                                bool& SingleSelected);
  // A zoom span counts when it is longer than 5 pixels and Point lies in Bounds.
  static bool IsZoomSpanValid(const TRect& Rect, const TRect& Bounds, const TPoint& Point, bool Vertical);
  bool SelectInRect(const TRect& Rect);
  bool CommitPendingDeselections();
  // Clears every selection (markers, annotations, the process window's bounds).
  void DeselectAll(bool Quiet);
  void DeleteSelectedItems();
  // ---------------------------------------------------------------- clipboard
  // The active items (markers first, then annotations) to the clipboard; with
  // Cut they leave the graph. The variants take one kind only.
  void CopySelectedItems(bool Cut);
  void CopySelectedMarkers(bool Cut);
  void CopySelectedAnnotations(bool Cut);
  // The clipboard's markers and annotations that this graph kind can hold join
  // it selected; failing those, a layout style on the clipboard is offered for
  // assigning. True when something was pasted or the question asked.
  bool PasteFromClipboard() override;
  // The area a point names for the dialogs: 0 x axis band, 2 left half, 3 right half (1 and 4 on contour graphs).
  int32_t AreaCodeAtPoint(const TPoint& Point) const;
  // The strip beside the plot under Point; fills StripKind and the span's fixed edges of DragRect.
  bool HitAxisStrip(const TPoint& Point);

  // ---------------------------------------------------------------- grip strips
  // The rectangle the resize hook's strips lie along: the plot (hook mode 0) or
  // the whole control (mode 1), ends included.
  TRect GetGripReferenceRect() const;
  // The strip of a side (0 left, 1 right, 2 top, 3 bottom) of R, 5 pixels wide.
  static TRect GripStripRect(int32_t Side, const TRect& R);
  // The side whose strip lies under Point (tested left, right, top, bottom), or
  // -1; always -1 without the resize hook.
  int32_t HitGripStrip(const TPoint& Point) const;
  // The new size for a border of R dragged to P (P: where the border now lies).
  static TGraphSize BorderDragSize(int32_t Side, const TPoint& P, const TRect& R);
  // Where the dragged border is shown on the parent (empty when none is shown).
  QRect BorderLineGeometry() const;

  // ---------------------------------------------------------------- keys
  void KeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  void KeyUp();
  // Step: +-1, +-10, 0 to the start, KeyStepToEnd to the end. Axis 0 horizontal, 1 vertical.
  static constexpr int32_t KeyStepToEnd = 0x7FFFFFFF;
  void KeyMove(int32_t Step, bool PixelMove, int32_t Axis);
  // With one active marker A is it; with two A is the last and B the first in list order.
  bool GetSelectedMarkerPair(TGraphMarkerLine*& A, TGraphMarkerLine*& B) const;

  // ---------------------------------------------------------------- hooks of the kinds
  virtual void DrawMarkersAndHint(GraphCanvas& Canvas);
  virtual bool HitLevelLegendBar(const TPoint& Point, TRect& Rect) { (void)Point, (void)Rect; return false; }
  virtual void GetLevelLegendRect(bool Inflate, TRect& Rect) { (void)Inflate; Rect = TRect{}; }
  // Builds HintBox.MarkerText from one or two selected markers (First has the smaller position).
  virtual void BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) { (void)First, (void)Second; }
  virtual void CropToProcessWindow() {}
  // Mouse and key answers of the kinds.
  virtual void ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) { (void)Range, (void)Ctrl, (void)Axis; }
  virtual bool FindCurveAt(const TPoint& Point) { (void)Point; return false; }
  virtual bool IsCurvePointGrabbed() const { return false; }
  virtual void DragCurvePoint(const TPoint& Point, bool XFree) { (void)Point, (void)XFree; }
  virtual bool EndCurvePointDrag(const TPoint& Point, bool XFree) { (void)Point, (void)XFree; return false; }
  virtual bool BeginKindDrag(const TPoint& Point, bool Ctrl) { (void)Point, (void)Ctrl; return false; }
  virtual void KindDragMove(const TPoint& From, const TPoint& To, bool Ctrl) { (void)From, (void)To, (void)Ctrl; }
  virtual void EndKindDrag(const TPoint& Point) { (void)Point; }
  // The process window dialog, modal, while the dialog-open flag is set.
  virtual void ShowProcessWindowDialog();
  // The "Marker" dialog for Marker, or for the single active marker without one.
  virtual void EditMarker(TGraphMarkerLine* Marker);
  // The "Annotation" dialog, modal, for Item or (none) the active annotations;
  // NewBox: the box was just added, its text is selected for typing over.
  virtual void EditAnnotations(TGraphItemBase* Item, bool NewBox = false);
  // Whether the graph offers curve legends for annotation texts.
  virtual bool CanPickCurveLegends() const { return false; }
  // The curve-legend picker at ScreenPoint; true with the chosen curves.
  virtual bool PickCurveLegends(QWidget* Parent, const QPoint& ScreenPoint, std::vector<TCurveLegendChoice>& Chosen) {
    (void)Parent, (void)ScreenPoint, (void)Chosen;
    return false;
  }
  // For a pixel span of the colour level legend: the rows of the ticks around
  // it, the legend's whole extent and the ticks' values.
  virtual bool LegendHit(int32_t FromPixel, int32_t ToPixel, TPoint& TickPixels, TPoint& FullPixels,
                         TRange& ValueRange) {
    (void)FromPixel, (void)ToPixel, (void)TickPixels, (void)FullPixels, (void)ValueRange;
    return false;
  }

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  virtual bool HandleDoubleClick(bool Ctrl);
  virtual bool HandleLeftPress(bool Ctrl);
  // A right press on a grabbable curve point keeps the context menu of that click away.
  virtual bool HandleRightPress(bool Ctrl);
  bool event(QEvent* Event) override;
  virtual void UpdateHoverCursor(const TPoint& Point);
  void SetCursorCode(int32_t Code);
  // The rubber band or zoom span over the repaint.
  void DrawDragFeedback(GraphCanvas& Canvas);

  // The items of a picture or print, after the graph itself: the process
  // window (with Flags bit 4), the markers and the read-out. Kinds that draw
  // their pictures themselves call it at the end.
  void DrawItemsForOutput(GraphCanvas& Canvas, uint16_t Flags);
  // Unless hidden, every annotation's output form, last to first (the first lies on top).
  void DrawAnnotations(GraphCanvas& Canvas);
  void SaveMarkerBlock(TQStreamer& Streamer);
  void LoadMarkerBlock(TQStreamer& Streamer);

 private:
  std::unique_ptr<TGraphProcWin> ProcWin_;
  // The context menu that a mouse press would open is not shown.
  bool NoContextMenu_ = false;
  // The dragged border's line, shown on the parent while a border is dragged.
  QPointer<QRubberBand> BorderLine_;
  void beginBorderDrag();
  void showBorderLine(const TPoint& Point);
  void endBorderDrag();
  bool handleLeftPressItems(bool Ctrl);
  void endAxisZoom(bool Ctrl);
  void endMarkerDrag();
  void keyMoveMarkers(TGraphMarkerLine* A, TGraphMarkerLine* B, int32_t Axis, bool PixelMove, int32_t Step);
  void keyMoveProcWin(int32_t Step, bool PixelMove);
  // 1 markers, 2 annotations, 3 both.
  void copyItems(int32_t Kinds, bool Cut);
  std::vector<TGraphItemBase*> markerItems() const;
  std::vector<TGraphItemBase*> annotItems() const;
  void deselect(bool DoMarkers, bool DoAnnots, bool Quiet);
  void duplicateSelected(bool DoMarkers, bool DoAnnots);
  void sortAnnotationsSelectedFirst();
};

}  // namespace kelo
