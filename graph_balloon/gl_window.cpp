/*
 * Draws a balloon scene from one shared set of contours, axis grid, rotation and settings, either
 * in a child OpenGL widget or into an off-screen image. On both paths RenderBallonScene collects
 * the labels while it draws, and DrawBallonLabels then paints them on top through a QPainter. The
 * widget reads the window's state at paint time, so after contours, levels or settings change
 * RenderView must be called before the change shows on screen.
 */
#include "graph_balloon/gl_window.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLWidget>
#include <QPainter>
#include <cstdio>

#include "curvedata/model/vocabulary.h"
#include "graph_balloon/core/balloon_data.h"
#include "platform/gl/gl_context.h"

namespace kelo {

// The on-screen surface of a TGLWindow.
class TGLView : public QOpenGLWidget {
 public:
  TGLView(TGLWindow& Owner, QWidget* Parent) : QOpenGLWidget(Parent), Owner_(Owner) {
    setFormat(gl::LegacyFormat());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintGL() override {
    QOpenGLFunctions_1_1* gl = gl::LegacyFunctions(context());
    if (!gl) return;
    const qreal ratio = devicePixelRatioF();
    // Scene and texts are sized in device pixels: a view 400 wide at ratio 1.5 is rendered 600
    // wide.
    const int32_t w = static_cast<int32_t>(width() * ratio), h = static_cast<int32_t>(height() * ratio);
    std::vector<TBallonLabel> labels;
    // The scene's own OpenGL state stays between these two calls; the texts follow on top.
    QPainter p(this);
    p.beginNativePainting();
    RenderBallonScene(*gl, Owner_.Contours, Owner_.Axis, Owner_.ArcBall.GetMatrix(), Owner_.Settings, w, h, labels);
    p.endNativePainting();
    // Texts go through a raster image: the OpenGL paint engine's glyph cache comes out garbled after the
    // scene's own state changes in some contexts (seen in a second window's view).
    QImage texts(w, h, QImage::Format_ARGB32_Premultiplied);
    texts.fill(Qt::transparent);
    {
      QPainter t(&texts);
      DrawBallonLabels(t, labels, static_cast<int32_t>(Owner_.Settings.FontSize * ratio));
      if (!Owner_.PickText_.empty()) {
        t.setFont(BallonLabelFont(static_cast<int32_t>((Owner_.Settings.FontSize - 2) * ratio)));
        t.setPen(Qt::black);
        t.drawText(QPointF(20 * ratio, h - 20 * ratio), QString::fromStdString(Owner_.PickText_));
      }
    }
    // The painter counts in logical units, so the device-pixel image is scaled back: at ratio 2 an
    // 800-pixel image covers a view 400 wide.
    p.scale(1.0 / ratio, 1.0 / ratio);
    p.drawImage(0, 0, texts);
  }

 private:
  TGLWindow& Owner_;
};

TGLWindow::TGLWindow() : ArcBall(0, BalloonInitViewRot()) { Axis.BuildGrid(); }

// The view is also a child of the parent widget, which may have deleted it already; the QPointer
// is then null and the delete does nothing.
TGLWindow::~TGLWindow() { delete View_.data(); }

void TGLWindow::AttachTo(QWidget* Parent) {
  // A second call keeps the existing view.
  if (View_ || !Parent || !gl::IsAvailable()) return;
  View_ = new TGLView(*this, Parent);
  View_->raise();
  View_->show();
}

void TGLWindow::SetBounds(const TRect& Bounds) {
  if (!View_) return;
  // The edges of Bounds are inclusive: Left 10 and Right 109 give a width of 100. Empty bounds
  // still give a 1 x 1 view.
  View_->setGeometry(Bounds.Left, Bounds.Top, std::max(1, Bounds.Right - Bounds.Left + 1),
                     std::max(1, Bounds.Bottom - Bounds.Top + 1));
  View_->raise();
}

void TGLWindow::SetVisible(bool Flag) {
  if (View_) View_->setVisible(Flag);
}

bool TGLWindow::HasView() const { return View_ != nullptr; }

QWidget* TGLWindow::View() const { return View_.data(); }

void TGLWindow::RenderView() {
  // update() only queues the repaint, so several calls in a row cost one drawing.
  if (View_) View_->update();
}

void TGLWindow::ResetView() {
  Settings.ViewFlags = bvf_Contour;
  Axis.BuildGrid();
}

void TGLWindow::SetAxisMode(int32_t Mode, bool ShowAxes) {
  Settings.AxisMode = Mode;
  Settings.ShowAxes = ShowAxes;
}

void TGLWindow::BuildFromData(const TBallonData& Data) {
  Contours.Clear();
  // Data without triangles leaves the contours empty instead of keeping the former ones.
  if (Data.GetTriangleCount() > 0) Contours.BuildFromData(Data);
  Axis.BuildGrid();
}

void TGLWindow::SetLevels(const TAxisRangeRec& Range, TBallonLevelsRec& Levels) {
  Contours.ComputeLevels(Range, Levels);
  // The bands are cut at the levels just computed, so this step has to come second.
  Contours.BuildBands(Levels);
}

QImage TGLWindow::RenderToImage(int32_t Width, int32_t Height) {
  if (Width < 1 || Height < 1 || !gl::IsAvailable()) return {};
  gl::TOffscreenTarget target;
  if (!target.Begin(Width, Height)) return {};
  std::vector<TBallonLabel> labels;
  RenderBallonScene(*target.Functions(), Contours, Axis, ArcBall.GetMatrix(), Settings, Width, Height, labels);
  // The picture is fetched before End() closes the target; the labels need only the image and
  // follow later.
  QImage image = target.Image();
  target.End();
  if (image.isNull()) return image;
  QPainter p(&image);
  DrawBallonLabels(p, labels, Settings.FontSize);
  return image;
}

int32_t TGLWindow::Pick(bool Triangles, const TPoint& Point, int32_t Width) const {
  if (!gl::IsAvailable()) return -1;
  return PickBallon(Contours, Axis, ArcBall.GetMatrix(), Width, Point, Triangles);
}

void TGLWindow::ShowPickName(bool Triangles, const TPoint& Point) {
  if (!(Settings.ViewFlags & (bvf_Mesh | bvf_Points)) || !View_) return;
  const int32_t name = Pick(Triangles, Point, View_->width());
  char text[64];
  // A negative name means nothing was hit; the read-out then stays visible with a blank number.
  if (name >= 0)
    std::snprintf(text, sizeof text, "Pickname:   %d     ", name);
  else
    std::snprintf(text, sizeof text, "Pickname:                         ");
  PickText_ = text;
  RenderView();
}

}  // namespace kelo
