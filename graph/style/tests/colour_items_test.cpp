/*
 * Draws the selection mark and colour map list items into off-screen images and checks single
 * pixels, then sends an HSL object through the clipboard. The drawing tests paint through a
 * GraphCanvas onto a magenta image and read the result back as TColor values. Every test calls
 * TestApp before it touches images or the clipboard.
 */
#include "graph/style/colour_items.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "graph/canvas/graph_canvas.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Magenta is neither black nor white, so a pixel the drawing code leaves alone cannot pass for a
// drawn one.
QImage paper(int W, int H) {
  QImage Img(W, H, QImage::Format_RGB32);
  Img.fill(Qt::magenta);
  return Img;
}

// TColor keeps red in the lowest byte, the reverse of QRgb: pure red, 0xFF0000 in Qt, comes back
// as 0x0000FF.
TColor pixel(const QImage& Img, int X, int Y) {
  const QRgb P = Img.pixel(X, Y);
  return TColor(qRed(P)) | (TColor(qGreen(P)) << 8) | (TColor(qBlue(P)) << 16);
}

TEST(ColourItems, MarkFrameIsACentredBlackDotAndKeepsTheBrush) {
  kelo::testing::TestApp();
  QImage Img = paper(20, 20);
  GraphCanvas C(Img);
  C.Brush.Color = 0x00FF00;
  DrawListItemMarkFrame(C, TRect{0, 0, 20, 20});
  EXPECT_EQ(C.Brush.Color, 0x00FF00u);
  EXPECT_TRUE(C.Font.Style & fsBold);
  EXPECT_EQ(pixel(Img, 10, 10), clBlack);
  EXPECT_EQ(pixel(Img, 9, 9), clBlack);
  EXPECT_NE(pixel(Img, 3, 10), clBlack);
  EXPECT_NE(pixel(Img, 10, 15), clBlack);
}

TEST(ColourItems, ColourMapItemShowsTheBarWithInvertedTexts) {
  kelo::testing::TestApp();
  TContourColorList Maps;
  CreateBuiltInColorMaps(Maps);
  TContourColor* Gray = Maps[3];
  const int W = 300, H = 24;

  QImage Img = paper(W, H);
  {
    GraphCanvas C(Img);
    C.SetPpi(96);
    DrawContourColorItem(C, TRect{0, 0, W, H}, odSelected, Gray, Gray->Name);
  }
  // The margin is one "W" wide, so it is measured at the same 96 ppi as the drawing.
  GraphCanvas Measure;
  Measure.SetPpi(96);
  const int Margin = Measure.TextWidth("W");
  EXPECT_EQ(pixel(Img, 0, 0), clWhite);                    // the margin column is white
  EXPECT_EQ(pixel(Img, Margin / 2, H / 2), clBlack);       // the selection dot
  EXPECT_EQ(pixel(Img, Margin + 2, 1), clBlack);           // first cell: black
  EXPECT_EQ(pixel(Img, W - 2, 1), clWhite);                // last cell: white
  // The bar right of the margin has ten cells; aiming at the middle of the fifth tolerates
  // rounding of the cell edges.
  const int Step = int(std::nearbyint(double(W - Margin) / 10));
  EXPECT_EQ(pixel(Img, Margin + 4 * Step + Step / 2, 1), Gray->Colors[4]);
  // Text pixels show the inverted bar: light on the black first cell.
  int Inverted = 0;
  // Stays inside the black first cell, where only text can lift the red byte above 128.
  for (int X = Margin + 8; X < Margin + Step; ++X)
    for (int Y = 4; Y < H - 4; ++Y) Inverted += (pixel(Img, X, Y) & 0xFF) > 128;
  EXPECT_GT(Inverted, 0);
  // Writes a sheet for viewing by eye only when the variable is set; nothing in it is checked.
  if (const char* Dir = std::getenv("KELO_TEST_PNG_DIR")) {
    QImage Sheet = paper(W, H * 3);
    GraphCanvas S(Sheet);
    S.SetPpi(96);
    DrawContourColorItem(S, TRect{0, 0, W, H}, 0, nullptr, "From file: CCC.ccc");
    DrawContourColorItem(S, TRect{0, H, W, 2 * H}, odSelected, Maps[0], Maps[0]->Name);
    DrawContourColorItem(S, TRect{0, 2 * H, W, 3 * H}, 0, Maps[1], Maps[1]->Name);
    Sheet.save(QString::fromStdString(std::string(Dir) + "/colour_map_items.png"));
  }

  // A header is text on white, without a bar.
  QImage Header = paper(W, H);
  {
    GraphCanvas C(Header);
    DrawContourColorItem(C, TRect{0, 0, W, H}, odSelected, nullptr, "Current selection");
  }
  EXPECT_EQ(pixel(Header, W - 2, 1), clWhite);
  EXPECT_EQ(pixel(Header, Margin / 2, H / 2), clWhite);  // no dot for headers
}

TEST(ColourItems, HSLObjectTravelsOverTheClipboard) {
  kelo::testing::TestApp();
  const THSLObject O = THSLObject::CreateFromGridLine({2, 1, {80, 0, 80}});
  CopyHSLObjectToClipboard(O);
  THSLObject P;
  ASSERT_TRUE(PasteHSLObjectFromClipboard(P));
  EXPECT_EQ(P, O);

  ASSERT_TRUE(platform::OpenClipboard());
  platform::EmptyClipboard();
  // Text that merely begins like an HSL object must be refused, and the target must keep its old
  // value.
  platform::SetClipboardText("__HSLObject__ but not quite");
  platform::CloseClipboard();
  THSLObject Q = O;
  EXPECT_FALSE(PasteHSLObjectFromClipboard(Q));
  EXPECT_EQ(Q, O);
}

}  // namespace
