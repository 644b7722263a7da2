#pragma once
// The drawing surface of every graph. The drawing code was written against the
// Windows GDI and a 32-bit off-screen bitmap; GraphCanvas keeps those rules on
// top of QPainter so the code and its pixel arithmetic carry over unchanged:
// - colours are Windows values 0x00BBGGRR (system colours resolved);
// - pens have the GDI styles; a pen of width 0 or 1 draws one pixel (one unit
//   of the canvas, so a drawing scaled to a printer keeps its line widths);
// - LineTo and Polyline leave out their last point; LineInclusive (the bitmap's
//   line) draws it;
// - Rectangle, FillRect, FrameRect and Ellipse take rectangles whose right and
//   bottom edges are outside (Rectangle(0, 0, 3, 3) covers pixels 0..2);
// - text is placed by the Windows alignment codes, with y at the top of the text
//   cell by default; the font may be turned in tenths of degrees;
// - font heights are MulDiv(size, ppi, 72) pixels at the canvas' ppi.
// There is no XOR drawing: overlays are redrawn in their current state.
//
// The pen, brush, font, text alignment and background are plain fields that the
// drawing code sets before it draws (TCanvasDrawState). A canvas without a
// device measures text and draws nothing; every call can also be recorded as
// data (see RecordingCanvas).
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "platform/metafile/picture_play.h"

class QFont;
class QPaintDevice;
class QPainter;
class QPen;
class QPicture;

namespace kelo {

// Pen styles, as stored by the layout styles.
enum : int32_t {
  psSolid = 0,
  psDash = 1,
  psDot = 2,
  psDashDot = 3,
  psDashDotDot = 4,
  psClear = 5,
  psInsideFrame = 6  // drawn as solid
};
// Brush styles: the drawing code fills solid or not at all.
enum : int32_t { bsSolid = 0, bsClear = 1 };
// Text alignment codes: one horizontal and one vertical code, or-ed together.
enum : int32_t { ta_Left = 0, ta_Right = 2, ta_Center = 6, ta_Top = 0, ta_Bottom = 8, ta_Baseline = 24 };
// Text background.
enum : int32_t { bk_Transparent = 1, bk_Opaque = 2 };
// What Pixel answers outside the surface, outside the clip or without pixels.
constexpr TColor clInvalidPixel = 0xFFFFFFFF;

struct TCanvasPen {
  TColor Color = clBlack;
  int32_t Width = 1;  // pixels; 0 and 1 draw one pixel
  int32_t Style = psSolid;
  friend bool operator==(const TCanvasPen&, const TCanvasPen&) = default;
};

struct TCanvasBrush {
  TColor Color = clWhite;
  int32_t Style = bsSolid;
  friend bool operator==(const TCanvasBrush&, const TCanvasBrush&) = default;
};

struct TCanvasFont {
  std::string Name = "Verdana";  // "Verdana", "Arial" and missing fonts fall back to DejaVu Sans
  int32_t Size = 8;              // points
  TFontStyles Style = 0;         // fsBold | fsItalic | fsUnderline | fsStrikeOut
  TColor Color = clBlack;
  int32_t Orientation = 0;       // tenths of degrees, counter-clockwise
  friend bool operator==(const TCanvasFont&, const TCanvasFont&) = default;
};

struct TTextSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const TTextSize&, const TTextSize&) = default;
};

struct TCanvasTextMetric {
  int32_t Height = 0;  // the text cell: Ascent + Descent
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t AveCharWidth = 0;
};

// What a drawing call draws with: plain fields that the drawing code sets
// before it draws, as on a GDI canvas.
struct TCanvasDrawState {
  TCanvasPen Pen;
  TCanvasBrush Brush;
  TCanvasFont Font;
  int32_t TextAlign = ta_Left | ta_Top;
  int32_t BkMode = bk_Transparent;
  TColor BkColor = clWhite;
};

// ---------------------------------------------------------------- recorded calls

enum class TCanvasOp {
  LineTo,          // Points: from, to (the end point is not drawn)
  LineInclusive,   // Points: from, to; Color
  PolylineInclusive,
  Polyline,
  Polygon,
  PolyBezier,
  Rectangle,       // Rect (right and bottom exclusive, as given)
  RoundRect,       // Rect; Points[0]: the corner ellipse's width and height
  FillRect,
  FrameRect,
  Ellipse,
  Arc,             // Rect; Points: start and end of the arc's radials
  FocusRect,
  TextOut,         // Points[0]: the reference point; Text; TextAlign
  TextRect,        // Rect: the clip; Points[0]: the reference point; Text
  SetPixel,        // Points[0]; Color
  Draw,            // Points[0]: the top-left corner; ImageSize; Color: transparent colour or clNone
  StretchDraw,     // Rect; ImageSize; Color
  DrawPicture,     // Rect
};

// One drawing call with the canvas state it was made in.
struct TCanvasCall : TCanvasDrawState {
  TCanvasOp Op = TCanvasOp::LineTo;
  std::vector<TPoint> Points;
  TRect Rect{};
  std::string Text;
  TColor Color = clNone;
  TTextSize ImageSize{};
  std::optional<TRect> Clip;  // in logical coordinates at the time of the call
  TPoint WindowOrigin{};
};

// ---------------------------------------------------------------- the canvas

// The state fields (Pen, Brush, Font, TextAlign, BkMode, BkColor) take effect
// at the next drawing call.
class GraphCanvas : public TCanvasDrawState {
 public:
  // No device: measures text and draws nothing (calls are still recorded).
  GraphCanvas();
  // Paints on Device with a painter of its own until destroyed. A QImage device
  // also gives pixel reads and writes.
  explicit GraphCanvas(QPaintDevice& Device);
  // Paints through a painter that is already active (a widget's paint event);
  // the painter's state is restored when the canvas goes.
  explicit GraphCanvas(QPainter& Painter);
  virtual ~GraphCanvas();
  GraphCanvas(const GraphCanvas&) = delete;
  GraphCanvas& operator=(const GraphCanvas&) = delete;

  bool HasDevice() const { return painter_ != nullptr; }
  QPainter* Painter() const { return painter_; }
  // The image painted on, when the device is one.
  QImage* Image() const { return image_; }
  // Where Pixel reads instead of the device (a widget showing an off-screen
  // image, or a frame composed over it): coordinates as on the canvas, without origin.
  void SetPixelSource(const QImage* Source) { pixelSource_ = Source, pixelProvider_ = nullptr; }
  // The same, the image asked for at the first read (one that may have to be painted first).
  void SetPixelSource(std::function<const QImage*()> Provider) { pixelSource_ = nullptr, pixelProvider_ = std::move(Provider); }

  // Pixels per inch for font heights; starts at the screen's setting.
  int32_t Ppi() const { return ppi_; }
  void SetPpi(int32_t Ppi);
  // The pixel height of the font: MulDiv(Font.Size, Ppi, 72), at least 1.
  int32_t FontPixelHeight() const;
  // The family the font is drawn with: the named one when installed, else DejaVu Sans.
  static std::string ResolveFontFamily(const std::string& Name);
  // The Qt font for Font at the canvas' ppi.
  QFont QtFont() const;

  // Logical point (X, Y) maps to pixel (0, 0) of the surface.
  void SetWindowOrigin(int32_t X, int32_t Y);
  TPoint WindowOrigin() const { return origin_; }

  // Clipping, right and bottom exclusive, in logical coordinates at the time of
  // the call. SaveState/RestoreState keep the whole state, clip included.
  void SetClipRect(const TRect& R);
  void IntersectClipRect(const TRect& R);
  void ClearClip();
  std::optional<TRect> ClipRect() const;  // in current logical coordinates
  void SaveState();
  void RestoreState();  // nothing when nothing was saved

  // ------------------------------------------------------------ lines and shapes
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);  // the end point is not drawn
  TPoint PenPos() const { return penPos_; }
  // One pixel wide, solid, in Color, with both end points (the bitmap's line).
  void LineInclusive(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color);
  void PolylineInclusive(std::span<const TPoint> Points, TColor Color);
  void Polyline(std::span<const TPoint> Points);  // the last point is not drawn
  void Polygon(std::span<const TPoint> Points);   // filled with the brush, outlined with the pen
  void PolyBezier(std::span<const TPoint> Points);  // 3n + 1 points
  void Rectangle(const TRect& R);
  void Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) { Rectangle(TRect{L, T, R, B}); }
  void RoundRect(const TRect& R, int32_t CornerWidth, int32_t CornerHeight);
  void FillRect(const TRect& R);   // with the brush, no outline
  void FrameRect(const TRect& R);  // one pixel in the brush colour
  void Ellipse(const TRect& R);
  // The part of the ellipse in R counter-clockwise from the radial through
  // Start to the radial through End; the whole ellipse when they coincide.
  void Arc(const TRect& R, const TPoint& Start, const TPoint& End);
  // A dotted one-pixel frame in the pen colour (drawn, not inverted).
  void DrawFocusRect(const TRect& R);

  // ------------------------------------------------------------ pixels and pictures
  TColor Pixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, TColor Color);
  // Pixels of TransparentColour (clNone: none) are left out; alpha is honoured.
  void Draw(int32_t X, int32_t Y, const QImage& Picture, TColor TransparentColour = clNone);
  void StretchDraw(const TRect& R, const QImage& Picture, TColor TransparentColour = clNone);
  void DrawPicture(const TRect& R, const QPicture& Picture);  // a vector picture stretched into R
  // A copy of Picture in which TransparentColour is see-through.
  static QImage WithTransparentColour(const QImage& Picture, TColor TransparentColour);

  // ------------------------------------------------------------ text
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  // TextOut clipped to R.
  void TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& Text);
  int32_t TextWidth(const std::string& Text) const;
  int32_t TextHeight(const std::string& Text) const;
  TTextSize TextExtent(const std::string& Text) const;
  TCanvasTextMetric TextMetric() const;

 protected:
  // Calls land here when recording.
  void SetRecording(std::vector<TCanvasCall>* Calls) { recording_ = Calls; }

 private:
  struct State;
  struct Cache;
  void init(QPainter* painter);
  void record(TCanvasOp op, std::vector<TPoint> points, const TRect& rect = {}, const std::string& text = {},
              TColor color = clNone, TTextSize imageSize = {});
  void applyGeometry();
  void applyPen();
  void applyNoPen();
  void applyBrush();
  bool penVisible() const;
  bool brushVisible() const;
  bool thinPen() const;
  void thinWidth(QPen& Pen) const;
  void rasterLines(std::span<const TPoint> points, bool closed, bool withEnd, TColor color, bool styled);
  void inclusiveLines(std::span<const TPoint> points, TColor color);
  void qtLines(std::span<const TPoint> points, bool closed);

  QPainter* painter_ = nullptr;
  std::unique_ptr<QPainter> ownPainter_;
  QImage* image_ = nullptr;
  const QImage* pixelSource_ = nullptr;
  std::function<const QImage*()> pixelProvider_;
  bool raster_ = false;  // pixels are drawn one by one where exactness matters
  QRect surface_;        // the device's pixels
  int32_t ppi_ = 96;
  TPoint origin_{};
  TPoint penPos_{};
  std::optional<TRect> clip_;  // surface coordinates
  std::vector<State> saved_;
  std::unique_ptr<Cache> cache_;
  std::vector<TCanvasCall>* recording_ = nullptr;
};

// Plays a vector picture one picture unit to one user unit (platform/metafile).
using platform::PlayPicture;

// A canvas that records every drawing call. Without an image it draws nothing;
// with one it also paints, so a test can check calls and pixels together.

class RecordingCanvas : public GraphCanvas {
 public:
  RecordingCanvas() { SetRecording(&calls_); }
  explicit RecordingCanvas(QImage& Image) : GraphCanvas(Image) { SetRecording(&calls_); }

  const std::vector<TCanvasCall>& Calls() const { return calls_; }
  std::vector<TCanvasCall> CallsOf(TCanvasOp Op) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<TCanvasCall> calls_;
};

// The off-screen 32-bit bitmap as its drawing routines see it: the canvas on
// the image and the colour its lines are drawn in.
struct TBitmap32 {
  explicit TBitmap32(GraphCanvas& Canvas) : Canvas(Canvas) {}
  GraphCanvas& Canvas;
  TColor PenColor = clBlack;
};

}  // namespace kelo
