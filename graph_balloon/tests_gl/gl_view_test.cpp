// The balloon view under a real OpenGL context (Xvfb and Mesa's software renderer):
// background, band colours, the square viewport, label depth and the on-screen view.
// Pixels are sampled inside bands, never on edges or glyphs.
#include <gtest/gtest.h>

#include <QOpenGLWidget>
#include <QWidget>
#include <cstdlib>

#include "curvedata/model/vocabulary.h"
#include "graph/range/axis_records.h"
#include "graph_balloon/balloon_scene.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/gl_window.h"
#include "platform/gl/gl_context.h"
#include "platform/qt/tests/qt_test_app.h"

namespace kelo {
namespace {

constexpr TColor kBack = 0x00D0E0F0;   // RGB (240, 224, 208)
constexpr TColor kBand = 0x00208040;   // RGB (64, 128, 32)

class BallonGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    if (!gl::IsAvailable()) GTEST_SKIP() << "no OpenGL context (run under xvfb-run)";
  }
};

// A balloon of constant value 0 (the icosahedron) with one band of colour kBand.
void PrepareConstantBalloon(TGLWindow& W, TBallonData& D) {
  D.MakeIcosahedron();
  W.BuildFromData(D);
  W.SetValues(D, bt_Real);
  TBallonLevelsRec levels;
  levels.Count = 2;
  levels.Levels = {-1.0, 1.0};
  levels.Colors = {kBand, 0x000000FF};
  W.Contours.BuildBands(levels);
  W.Settings.BackColour = kBack;
  W.Settings.AxisMode = 0;
  W.Settings.ShowAxes = false;
  W.ArcBall.Reset({0, 0, 0});
}

::testing::AssertionResult PixelIs(const QImage& I, int X, int Y, TColor C) {
  const QRgb p = I.pixel(X, Y);
  const int r = static_cast<int>(C & 0xFF), g = static_cast<int>((C >> 8) & 0xFF), b = static_cast<int>((C >> 16) & 0xFF);
  if (std::abs(qRed(p) - r) <= 1 && std::abs(qGreen(p) - g) <= 1 && std::abs(qBlue(p) - b) <= 1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << X << ", " << Y << ") is " << qRed(p) << "," << qGreen(p) << ","
                                       << qBlue(p) << ", expected " << r << "," << g << "," << b;
}

TEST_F(BallonGLTest, BackgroundAndBandColour) {
  TGLWindow w;
  TBallonData d;
  PrepareConstantBalloon(w, d);
  const QImage image = w.RenderToImage(200, 200);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(200, 200));
  EXPECT_TRUE(PixelIs(image, 3, 3, kBack));
  EXPECT_TRUE(PixelIs(image, 196, 3, kBack));
  EXPECT_TRUE(PixelIs(image, 100, 100, kBand));
  EXPECT_TRUE(PixelIs(image, 100, 70, kBand));
}

TEST_F(BallonGLTest, AWideWindowDrawsIntoASquareViewportOfItsWidth) {
  TGLWindow w;
  TBallonData d;
  PrepareConstantBalloon(w, d);
  const QImage image = w.RenderToImage(300, 150);
  ASSERT_EQ(image.size(), QSize(300, 150));
  // The square's centre lies on the top edge of the image: the balloon hangs from it.
  EXPECT_TRUE(PixelIs(image, 150, 4, kBand));
  EXPECT_TRUE(PixelIs(image, 150 - 70, 4, kBand));
  EXPECT_TRUE(PixelIs(image, 150, 146, kBack));
  EXPECT_TRUE(PixelIs(image, 5, 4, kBack));
}

TEST_F(BallonGLTest, MeshViewFillsInKindColours) {
  TGLWindow w;
  TBallonData d;
  PrepareConstantBalloon(w, d);
  w.Settings.ViewFlags = bvf_Points;  // points alone: the mesh filled first, in its kind colours
  for (TBallonContourTriangle& t : w.Contours.Triangles) t.MeshKind = 2;
  const QImage image = w.RenderToImage(200, 200);
  EXPECT_TRUE(PixelIs(image, 100, 100, 0x00B3B3B3));  // grey 0.7
}

TEST_F(BallonGLTest, LabelsBehindTheBalloonAreHidden) {
  TGLWindow w;
  TBallonData d;
  PrepareConstantBalloon(w, d);
  w.Settings.ShowAxes = true;
  w.Settings.AxisMode = 1;
  gl::TOffscreenTarget target;
  ASSERT_TRUE(target.Begin(240, 240));
  std::vector<TBallonLabel> labels;
  RenderBallonScene(*target.Functions(), w.Contours, w.Axis, w.ArcBall.GetMatrix(), w.Settings, 240, 240, labels);
  target.End();
  auto find = [&](const std::string& Text) -> const TBallonLabel* {
    for (const TBallonLabel& l : labels)
      if (l.Text == Text && !l.CrossSpace) return &l;
    return nullptr;
  };
  ASSERT_NE(find("+Z"), nullptr);
  EXPECT_TRUE(find("+Z")->Visible);   // towards the viewer
  EXPECT_FALSE(find("-Z")->Visible);  // straight behind the balloon
  EXPECT_TRUE(find("+X")->Visible);   // beside it
  EXPECT_NEAR(find("+X")->WinY, 120, 1);
  EXPECT_GT(find("+X")->WinX, 200);
  int numbers = 0;
  for (const TBallonLabel& l : labels) numbers += !l.Text.empty() && l.Text[0] >= '0' && l.Text[0] <= '9';
  EXPECT_EQ(numbers, 12 + 6);  // 0 .. 330 on the equator, 0 .. 180 without 90 on the meridian
}

TEST_F(BallonGLTest, OnScreenViewShowsTheScene) {
  QWidget host;
  host.resize(300, 300);
  TGLWindow w;
  TBallonData d;
  PrepareConstantBalloon(w, d);
  w.AttachTo(&host);
  ASSERT_TRUE(w.HasView());
  w.SetBounds(TRect{50, 50, 249, 249});
  host.show();
  auto* view = static_cast<QOpenGLWidget*>(w.View());
  EXPECT_EQ(view->geometry(), QRect(50, 50, 200, 200));
  EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
  QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
  image.reinterpretAsFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(200, 200));
  EXPECT_TRUE(PixelIs(image, 100, 100, kBand));
  EXPECT_TRUE(PixelIs(image, 3, 3, kBack));
  // The pick read-out: only with the mesh or the points shown.
  w.ShowPickName(true, TPoint{100, 100});
  EXPECT_TRUE(w.PickText().empty());
  w.Settings.ViewFlags = bvf_Contour | bvf_Mesh;
  w.ShowPickName(true, TPoint{100, 100});
  EXPECT_EQ(w.PickText().rfind("Pickname:   2000", 0), 0u) << w.PickText();
  w.ShowPickName(true, TPoint{1, 1});
  EXPECT_EQ(w.PickText(), "Pickname:                         ");
}

}  // namespace
}  // namespace kelo
