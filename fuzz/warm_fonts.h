#pragma once
// Fonts load on their first use, slowly under the sanitizers on a busy machine:
// the rich-text targets load the common faces once at start, so that this time
// is not counted against the first input that uses them.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace kelo::fuzz {

inline void WarmFonts() {
  QImage img(64, 32, QImage::Format_ARGB32);
  QPainter p(&img);
  for (const char* family : {"Arial", "Courier New", "Times New Roman", "Symbol"})
    for (int face = 0; face < 4; ++face) {
      QFont f(QString::fromLatin1(family), 10);
      f.setBold((face & 1) != 0);
      f.setItalic((face & 2) != 0);
      f.setUnderline(face == 3);
      p.setFont(f);
      p.drawText(0, 20, QStringLiteral("Ab 1"));
    }
}

}  // namespace kelo::fuzz
