/*
 * Builds an OpenGL context of its own with an invisible surface and draws into a framebuffer
 * object. Begin creates context and surface once, keeps them for later calls and replaces the
 * framebuffer when the size changes. Functions_ is set between a successful Begin and End, and
 * both Image and End rely on it.
 */
#include "platform/gl/gl_context.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>

namespace kelo::gl {

QSurfaceFormat LegacyFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setAlphaBufferSize(8);
  f.setDepthBufferSize(24);
  f.setSamples(0);
  return f;
}

QOpenGLFunctions_1_1* LegacyFunctions(QOpenGLContext* Context) {
  if (!Context || Context->isOpenGLES()) return nullptr;
  auto* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(Context);
  if (f && !f->initializeOpenGLFunctions()) return nullptr;
  return f;
}

bool IsAvailable() {
  static int known = -1;
  if (known >= 0) return known == 1;
  // The answer is no until the probe succeeds, and it is kept: a call before the QGuiApplication
  // exists fixes it at false for the whole run.
  known = 0;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  TOffscreenTarget probe;
  if (probe.Begin(4, 4)) {
    known = 1;
    probe.End();
  }
  return known == 1;
}

TOffscreenTarget::TOffscreenTarget() = default;

TOffscreenTarget::~TOffscreenTarget() {
  End();
  // The framebuffer's objects go while their context is current.
  if (Fbo_ && Context_ && Surface_ && Context_->makeCurrent(Surface_.get())) {
    Fbo_.reset();
    Context_->doneCurrent();
  }
  Fbo_.reset();
  Context_.reset();
  Surface_.reset();
}

bool TOffscreenTarget::Begin(int Width, int Height) {
  End();
  if (Width < 1 || Height < 1) return false;
  if (!Context_) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(LegacyFormat());
    if (!context->create()) return false;
    auto surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context was really given, which may differ from the one
    // requested, so that the two are compatible.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid()) return false;
    Context_ = std::move(context);
    Surface_ = std::move(surface);
  }
  if (!Context_->makeCurrent(Surface_.get())) return false;
  Functions_ = LegacyFunctions(Context_.get());
  if (Functions_ && (!Fbo_ || Fbo_->size() != QSize(Width, Height))) {
    Fbo_.reset();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(Width, Height), format);
    if (fbo->isValid()) Fbo_ = std::move(fbo);
  }
  // Any failure here releases the context again and clears Functions_, so Image and End then do
  // nothing.
  if (!Functions_ || !Fbo_ || !Fbo_->bind()) {
    Functions_ = nullptr;
    Context_->doneCurrent();
    return false;
  }
  return true;
}

QImage TOffscreenTarget::Image() const {
  if (!Fbo_ || !Functions_) return {};
  // The flip turns OpenGL's bottom-up rows into top-down ones.
  QImage image = Fbo_->toImage(true).convertToFormat(QImage::Format_ARGB32);
  // The picture is opaque whatever alpha the drawing left.
  image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

void TOffscreenTarget::End() {
  // Without a successful Begin there is nothing to release, so End may be called repeatedly.
  if (!Context_ || !Functions_) return;
  if (Fbo_) Fbo_->release();
  Context_->doneCurrent();
  Functions_ = nullptr;
}

}  // namespace kelo::gl
