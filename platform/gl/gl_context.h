#pragma once
// OpenGL through Qt for the immediate-mode drawing of the balloon view: a
// compatibility-profile context whose OpenGL 1.1 entry points the drawing code
// calls, on screen (the context of a QOpenGLWidget) or off screen (a context of
// our own drawing into a framebuffer object, for pictures, printing and tests).
// Where no context can be had (no display, no driver) callers carry on without
// the 3-D view.
#include <QImage>
#include <QSurfaceFormat>
#include <memory>

class QOpenGLContext;
class QOpenGLFunctions_1_1;
class QOffscreenSurface;
class QOpenGLFramebufferObject;

namespace kelo::gl {

// Compatibility profile, RGBA 8 bits, 24-bit depth buffer, no multisampling.
QSurfaceFormat LegacyFormat();

// Whether a context with the legacy entry points can be made (asked once, then
// remembered). Must be asked on the main thread with a QGuiApplication running.
bool IsAvailable();

// The OpenGL 1.1 functions of a current context, or null.
QOpenGLFunctions_1_1* LegacyFunctions(QOpenGLContext* Context);

// An off-screen target: context, surface and a framebuffer object with a depth
// buffer. Begin makes the context current with the framebuffer bound; Image
// reads the picture back; End releases the context.
class TOffscreenTarget {
 public:
  TOffscreenTarget();
  ~TOffscreenTarget();
  TOffscreenTarget(const TOffscreenTarget&) = delete;
  TOffscreenTarget& operator=(const TOffscreenTarget&) = delete;

  // False (and nothing current) when no context or framebuffer can be made.
  bool Begin(int Width, int Height);
  QOpenGLFunctions_1_1* Functions() const { return Functions_; }
  QOpenGLContext* Context() const { return Context_.get(); }
  // The framebuffer's picture, top row first (RGB32).
  QImage Image() const;
  void End();

 private:
  std::unique_ptr<QOffscreenSurface> Surface_;
  std::unique_ptr<QOpenGLContext> Context_;
  std::unique_ptr<QOpenGLFramebufferObject> Fbo_;
  QOpenGLFunctions_1_1* Functions_ = nullptr;
};

}  // namespace kelo::gl
