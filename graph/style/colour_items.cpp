/*
 * Draws the entries of colour lists and colour-map choosers and moves one HSL colour to and from
 * the clipboard. A map entry is put together off screen: the colour bar goes into one image, its
 * texts in black on white into a second one, and the two are combined pixel by pixel before the
 * result is drawn on the target canvas. A selected map entry also gets a round mark in the strip
 * left of the bar.
 */
#include "graph/style/colour_items.h"

#include <algorithm>
#include <cmath>

#include "graph/canvas/graph_canvas.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

namespace {

constexpr int32_t cMarkSize = 6;

void drawMark(GraphCanvas& Canvas, int32_t CX, int32_t CY) {
  const TColor Kept = Canvas.Brush.Color;
  // Of all that is set here, just the brush colour is put back; the bold font, the solid brush and
  // the black pen stay in force for later drawing.
  Canvas.Font.Style = static_cast<TFontStyles>(Canvas.Font.Style | fsBold);
  Canvas.Brush = {clBlack, bsSolid};
  Canvas.Pen = {clBlack, 1, psSolid};
  Canvas.Ellipse(TRect{CX - cMarkSize / 2, CY - cMarkSize / 2, CX + cMarkSize / 2, CY + cMarkSize / 2});
  Canvas.Brush.Color = Kept;
}

// NOT (text XOR bar): white text pixels leave the bar, black ones invert it.
void combineInverted(QImage& Bar, const QImage& Text) {
  for (int Y = 0; Y < Bar.height(); ++Y) {
    auto* B = reinterpret_cast<QRgb*>(Bar.scanLine(Y));
    const auto* T = reinterpret_cast<const QRgb*>(Text.constScanLine(Y));
    // With bar 3366CC, white text FFFFFF gives XOR CC9933 and after NOT 3366CC again; black text
    // 000000 leaves 3366CC, which NOT turns into CC9933. The mask drops the inverted alpha byte
    // and the first term makes the pixel opaque.
    for (int X = 0; X < Bar.width(); ++X) B[X] = 0xFF000000u | (~(B[X] ^ T[X]) & 0x00FFFFFFu);
  }
}

}  // namespace

void DrawListItemMarkFrame(GraphCanvas& Canvas, const TRect& Rect) {
  drawMark(Canvas, (Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
}

void DrawContourColorItem(GraphCanvas& Canvas, const TRect& Rect, int32_t State, const TContourColor* Map,
                          const std::string& Text) {
  try {
    const std::string Display = ColorMapItemDisplayText(Map, Text);
    Canvas.Brush = {clWhite, bsSolid};
    Canvas.FillRect(Rect);
    Canvas.Font.Color = clBlack;
    Canvas.BkMode = bk_Transparent;
    Canvas.TextAlign = ta_Left | ta_Top;
    const int32_t W = Canvas.TextWidth("W");
    // One "W" of width stays free on the left for the mark.
    const int32_t BarLeft = Rect.Left + W;
    if (!Map) {
      Canvas.Font.Style = 0;
      Canvas.TextOut(BarLeft, Rect.Top + 5, Display);
      return;
    }
    if (State & odSelected) drawMark(Canvas, Rect.Left + W / 2, (Rect.Top + Rect.Bottom) / 2);

    const int32_t BarWidth = Rect.Right - BarLeft;
    const int32_t BarHeight = Rect.Bottom - Rect.Top;
    if (BarWidth <= 0 || BarHeight <= 0) return;
    QImage Bar(BarWidth, BarHeight, QImage::Format_RGB32);
    Bar.fill(Qt::white);
    {
      GraphCanvas B(Bar);
      const int32_t N = static_cast<int32_t>(Map->Colors.size());
      if (N > 0) {
        const int32_t Step = static_cast<int32_t>(std::nearbyint(double(BarWidth) / N));
        for (int32_t I = 0; I < N; ++I) {
          B.Brush = {Map->Colors[static_cast<size_t>(I)], bsSolid};
          // The extra pixel covers gaps from rounding and is overpainted by the next colour: 100
          // pixels for 3 colours give step 33 and bars 0..34, 33..67 and 66..100.
          B.FillRect(TRect{I * Step, 0, (I + 1) * Step + 1, BarHeight});
        }
      }
    }
    QImage Texts(BarWidth, BarHeight, QImage::Format_RGB32);
    Texts.fill(Qt::white);
    {
      GraphCanvas T(Texts);
      // The image must have the target's resolution, or the texts would be scaled differently from
      // the rest of the list.
      T.SetPpi(Canvas.Ppi());
      T.Font = Canvas.Font;
      T.Font.Color = clBlack;
      T.Font.Style = 0;
      T.BkMode = bk_Transparent;
      T.Brush.Style = bsClear;
      // The height of the name places both texts, so they stand on the same line.
      const int32_t Y = (BarHeight - T.TextHeight(Map->Name)) / 2;
      T.TextAlign = ta_Left | ta_Top;
      T.TextOut(8, Y, Map->Name);
      if (!Display.empty()) {
        T.Font.Style = fsBold;
        T.TextAlign = ta_Right | ta_Top;
        T.TextOut(BarWidth - 8, Y, Display);
      }
    }
    combineInverted(Bar, Texts);
    Canvas.Draw(BarLeft, Rect.Top, Bar);
  } catch (...) {
    // A list item that cannot be drawn stays as far as it got.
  }
}

void CopyHSLObjectToClipboard(const THSLObject& Object) {
  // If the clipboard cannot be opened, nothing is copied and no error is raised.
  if (!platform::OpenClipboard()) return;
  platform::EmptyClipboard();
  platform::SetClipboardText(Object.ClipboardText());
  platform::CloseClipboard();
}

bool PasteHSLObjectFromClipboard(THSLObject& Object) {
  if (!platform::IsClipboardFormatAvailable(platform::CF_TEXT)) return false;
  return Object.PasteFromText(platform::GetClipboardText());
}

}  // namespace kelo
