#pragma once
// TGraphAnnot: a framed box of rich text placed on a graph. Its place and size
// are kept as fractions of the plot rectangle, so the box follows zooming,
// resizing and output at other resolutions; it always overlaps the graph and
// is never much larger than it. The rendered box is cached between changes.
// Owned by no graph (a style preview), the box lives in a panel rectangle and
// takes fixed colours and fonts.
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/objlist.h"
#include "foundation/core/types.h"
#include "graph/annot/annot_param.h"
#include "graph/items/graph_item.h"

class QPainter;

namespace kelo {

class GraphCanvas;
class TAnnotTextView;

constexpr int32_t AnnotBlockVersion = 2;

// Hit parts: 0 the body, 1..8 the grips clockwise from the top-left corner.
enum : int32_t {
  ahp_Body = 0,
  ahp_TopLeft = 1,
  ahp_Top = 2,
  ahp_TopRight = 3,
  ahp_Right = 4,
  ahp_BottomRight = 5,
  ahp_Bottom = 6,
  ahp_BottomLeft = 7,
  ahp_Left = 8
};

class TGraphAnnot : public TGraphItemBase {
 public:
  static constexpr int32_t GripSize = 5;
  static constexpr int32_t KeepInsideMargin = 10;
  static constexpr int32_t SnapStep = 4;
  static constexpr int32_t MinSide = 4 * GripSize;
  static constexpr int32_t CloneOffset = 4;

  // Owner null: a box on a panel (SetPanelRect).
  explicit TGraphAnnot(TQGraph_Base* Owner, const std::string& Name = {});
  ~TGraphAnnot() override;

  int32_t TypeCode = 0;
  double PosX = 0.0, PosY = 0.0;  // top-left corner in fractions of the plot, in [-10, 10]
  TPoint DragOffset{};
  int32_t FrameWidthPx = 1;
  TRect Rect{};  // the box in owner coordinates, right and bottom inclusive
  mutable int32_t HitPart = ahp_Body;
  int32_t DragMode = 0;  // 0 moves; else the grip being dragged
  bool Moving = false;
  bool CacheDirty = true;

  TAnnotParamClass& Param() { return Param_; }
  const TAnnotParamClass& Param() const { return Param_; }
  TAnnotTextView& View() { return *View_; }
  const QImage& Picture() const { return Picture_; }

  // The reference rectangle of a box without a graph.
  void SetPanelRect(const TRect& R) { PanelRect_ = R; }

  // ---- item operations ----
  void SetActive(bool Flag) override;
  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer) override;
  void UpdateView() override;
  std::unique_ptr<TGraphItemBase> Clone() const override;
  uint8_t GetGraphKinds() const override { return gkSet_AllButBalloon; }
  bool HitTest(const TPoint& Point) const override;
  void GetText(std::string& Text) const override { Text = Param_.Text; }

  // ---- placing ----
  // Size and place from the relative values, kept inside, stored back.
  void Relayout();
  void ApplyLayout();
  void SetRelativeSize(double Width, double Height);
  void GetRelativeSize(double& Width, double& Height) const;
  // Places the n-th annotation of the owner.
  void Cascade(int32_t N);
  void ClampSize();
  void PlaceFromRelative();
  void KeepInside();
  void StorePosition();
  void StoreSize();

  // ---- dragging ----
  void BeginDrag(const TPoint& Pointer, bool Resize);
  void BeginMove();
  void EndMove();
  void MoveOrResize(const TPoint& Pointer);
  // Both corners of the box in R (inclusive).
  bool IsInRect(const TRect& R) const;
  // The selection rectangle around the box (owner coordinates).
  TRect SelectionRect() const;

  // ---- painting ----
  void PaintOnScreen(GraphCanvas& Canvas, bool Hidden);
  void PaintForOutput(GraphCanvas& Canvas);
  void SetParams(const TAnnotParamClass& Params);
  void GetParams(TAnnotParamClass& Params) const { Params.Assign(Param_); }
  // The look of a style's parameters under the style's name; the box keeps its
  // text and size.
  void TakeStyleLook(const TAnnotParamClass& Style, const std::string& StyleName);
  // The box's text as RTF (the rich-text form of copied items).
  std::string SaveRTF() const;
  // The colour the box is filled with.
  TColor BackgroundColour() const { return Param_.GetBackgroundColour(Owner()); }
  // The pen colour of the frame.
  TColor FrameColour() const;

 private:
  TAnnotParamClass Param_;
  std::unique_ptr<TAnnotTextView> View_;
  QImage Picture_;
  TRect PanelRect_{0, 0, 99, 99};

  TRect referenceRect() const;
  TRect outerRect() const;
  void fixEmpty();
  void applySquare();
  void updateFrameWidth();
  int32_t viewMargin() const;
  // The box at (0, 0) on Painter: fill, text, frame and (Selection) the marks.
  void render(QPainter& Painter, bool Selection);
  void renderPicture();
};

// ---- lists of annotations ----
// The first active item, else the last item; null for an empty list.
TGraphAnnot* FirstActiveAnnotation(const TObjList<TGraphAnnot>& List);
void CollectActiveAnnotations(const TObjList<TGraphAnnot>& List, std::vector<TGraphAnnot*>& Out);
// Union of the active items' boxes; false when none is active.
bool ActiveAnnotationsBounds(const TObjList<TGraphAnnot>& List, TRect& Bounds);
// Active items first (the order within each group is kept).
void SortActiveFirst(TObjList<TGraphAnnot>& List);

}  // namespace kelo
