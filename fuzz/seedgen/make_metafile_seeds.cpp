// Writes the seed corpus of the metafile fuzz target: small EMF and WMF files
// from the program's own writer.
// Usage: fuzz_make_metafile_seeds <fuzz folder>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "platform/metafile/metafile_writer.h"

using namespace kelo::platform;
namespace fs = std::filesystem;

namespace {

// Paints a fixed scene through QPainter into an EMF or WMF device and saves the device's bytes,
// once with basic shapes and once with everything, for both formats. main creates the application
// before any drawing, since fonts need it.
void draw(QPainter& P, bool Rich) {
  P.setPen(QPen(QColor(255, 0, 0), 3));
  P.drawLine(2, 2, 60, 30);
  P.setPen(QPen(Qt::black, 1, Qt::DashLine));
  P.setBrush(QColor(0, 0, 255));
  P.drawRect(5, 5, 20, 15);
  if (!Rich) return;
  P.drawEllipse(QRect(30, 10, 20, 12));
  QFont f("DejaVu Sans");
  f.setPixelSize(9);
  P.setFont(f);
  P.drawText(4, 40, "dB 90");
  QImage opaque(3, 2, QImage::Format_RGB32);
  // An opaque picture, enlarged from 3x2 to 6x4; the one below has alpha 90 and keeps its own
  // size.
  opaque.fill(QColor(10, 200, 30));
  P.drawImage(QRect(40, 30, 6, 4), opaque);
  QImage clear(2, 2, QImage::Format_ARGB32);
  clear.fill(QColor(0, 0, 0, 90));
  P.drawImage(QPoint(50, 36), clear);
  // The polygon reaches to 40 in both directions, so this 32x32 clip really cuts it.
  P.setClipRect(QRect(0, 0, 32, 32));
  P.drawPolygon(QPolygon({QPoint(0, 0), QPoint(40, 5), QPoint(20, 40)}));
}

void write(const fs::path& Dir, const char* Name, TMetafileKind Kind, bool Rich) {
  TMetafileDevice dev(Kind, QSize(64, 48), 96);
  dev.SetDescription("Tumlex", "Kelo");
  {
    // The inner scope destroys the painter, which ends painting, before the bytes are read.
    QPainter p(&dev);
    draw(p, Rich);
  }
  std::ofstream(Dir / Name, std::ios::binary)
      .write(reinterpret_cast<const char*>(dev.Bytes().data()), std::streamsize(dev.Bytes().size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Has to precede the application, which chooses its platform when constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const fs::path dir = fs::path(argv[1]) / "corpus" / "metafile";
  fs::create_directories(dir);
  write(dir, "lines.emf", TMetafileKind::Emf, false);
  write(dir, "all.emf", TMetafileKind::Emf, true);
  write(dir, "lines.wmf", TMetafileKind::Wmf, false);
  write(dir, "all.wmf", TMetafileKind::Wmf, true);
  return 0;
}
