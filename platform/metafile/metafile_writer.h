#pragma once
// A paint device that records what a QPainter draws as a Windows metafile:
// EMF (enhanced, 32-bit records) or WMF (16-bit records behind the placeable
// header). Lines, polygons, rectangles, ellipses, text (as text, with its font
// and per-character advances) and images become GDI records in device units
// of the given resolution, so other programs can edit and scale the picture.
//
//   TMetafileDevice emf(TMetafileKind::Emf, QSize(400, 300), 96);
//   { QPainter p(&emf); graph.Paint(p); }   // the records are complete at end()
//   SaveFileSafely(name, emf.Bytes());
//
// Pens keep their width in device units (a one-pixel line stays one unit wide
// and scales with the picture); colours lose their alpha (GDI has none), images
// keep it in EMF through an alpha-blend record and are laid on white in WMF.
#include <QPaintDevice>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/metafile/metafile_reader.h"

namespace kelo::platform {

class TMetafileEngine;

class TMetafileDevice : public QPaintDevice {
 public:
  // Size in device pixels (at least 1 x 1); Dpi the pixels per inch the sizes
  // and font heights refer to.
  TMetafileDevice(TMetafileKind Kind, const QSize& Size, int Dpi = 96);
  ~TMetafileDevice() override;
  TMetafileDevice(const TMetafileDevice&) = delete;
  TMetafileDevice& operator=(const TMetafileDevice&) = delete;

  // The EMF description: the creator and the title (UTF-8).
  void SetDescription(const std::string& Creator, const std::string& Title);

  TMetafileKind Kind() const { return Kind_; }
  QSize Size() const { return Size_; }
  int Dpi() const { return Dpi_; }
  // The metafile, complete once a painter on the device has ended (empty before).
  const std::vector<uint8_t>& Bytes() const { return Bytes_; }

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric Metric) const override;

 private:
  friend class TMetafileEngine;
  TMetafileKind Kind_;
  QSize Size_;
  int Dpi_;
  std::u16string Description_;
  std::vector<uint8_t> Bytes_;
  std::unique_ptr<TMetafileEngine> Engine_;
};

}  // namespace kelo::platform
