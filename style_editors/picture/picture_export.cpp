/*
 * Draws a graph through its own picture output and delivers the result as metafile, SVG, bitmap,
 * print recording, clipboard data or file. The Paint functions produce the content in memory; the
 * Save functions encode it and hand the bytes to SaveFileSafely, so a failure while drawing or
 * encoding leaves an existing file alone. Format numbers tie the parts together: filters,
 * extensions and the psf_ values share one order. The only shared state is the replaceable save
 * chooser.
 */
#include "style_editors/picture/picture_export.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/base/qgraph_base.h"
#include "graph/style/graph_style_picture.h"
#include "platform/metafile/metafile_writer.h"

namespace kelo {

namespace {

// Holds the installed chooser; an empty function means that the save dialog is used.
TPictureSaveChooser& saveChooser() {
  static TPictureSaveChooser c;
  return c;
}

// At least 1 by 1, so that a graph reporting no extent still gives the output devices a usable
// size.
QSize pictureSize(TQGraph_Base& Graph, uint16_t Include) {
  const TGraphSize s = Graph.PictureSize(Include);
  return QSize(std::max(1, s.Width), std::max(1, s.Height));
}

// Throws for a null image too, so callers need not test a bitmap before saving it. Quality -1 is
// Qt's default for the format.
QByteArray encode(const QImage& Image, const char* Format, int Quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (Image.isNull() || !Image.save(&buffer, Format, Quality))
    throw Exception(std::string("The picture could not be encoded as ") + Format + ".");
  return bytes;
}

// Formats without transparency get the picture laid on white.
QImage onWhite(const QImage& Image) {
  // A null image also has no alpha channel, passes through here and is caught by encode.
  if (!Image.hasAlphaChannel()) return Image;
  QImage out(Image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, Image);
  return out;
}

void saveBytes(const std::string& FileName, const char* Data, size_t Size) {
  SaveFileSafely(FileName, std::string_view(Data, Size));
}

}  // namespace

// The order must follow the psf_ values: a filter's 1-based index minus 1 is its format, so filter
// 3 is psf_Png (2).
std::vector<std::string> PictureSaveFilters() {
  return {"Metafile (*.wmf)", "Metafile enhanced (*.emf)", "PNG bitmap (*.png)",
          "JPG bitmap (*.jpg)", "BMP bitmap (*.bmp)", "SVG vector (*.svg)"};
}

// A number outside the six formats gives "wmf".
std::string PictureFormatExtension(int32_t Format) {
  static const char* const ext[] = {"wmf", "emf", "png", "jpg", "bmp", "svg"};
  return Format >= 0 && Format < PictureSaveFormatCount ? ext[Format] : "wmf";
}

int32_t PictureFormatOfName(const std::string& FileName, int32_t Format) {
  const std::string ext = ExtractFileExtNoDot(FileName);
  // "jpeg" needs its own test because the extension table knows only "jpg".
  if (EqualText(ext, "jpeg")) return psf_Jpg;
  for (int32_t f = 0; f < PictureSaveFormatCount; ++f)
    if (EqualText(ext, PictureFormatExtension(f))) return f;
  return Format;
}

std::string AddPictureExtension(const std::string& FileName, int32_t Format) {
  // With -1 as the default, an unknown extension can match no real format. "picture.png" saved as
  // JPG gives 2 against 3 and becomes "picture.png.jpg", while "picture.jpeg" stays. An empty name
  // also comes back unchanged.
  if (FileName.empty() || FileName.back() == '.' || PictureFormatOfName(FileName, -1) == Format) return FileName;
  return FileName + "." + PictureFormatExtension(Format);
}

// Kind alone decides between WMF and EMF; size, resolution and drawing are the same for both.
std::vector<uint8_t> PaintPictureMetafile(TQGraph_Base& Graph, platform::TMetafileKind Kind, uint16_t Include) {
  platform::TMetafileDevice device(Kind, pictureSize(Graph, Include), GetScreenPixelsPerInch());
  device.SetDescription(ProgramIdentity().MakerWord, ProgramIdentity().ProgramName);
  Graph.PaintToMetafile(device, Include, PictureOutputMetafile);
  return device.Bytes();
}

QByteArray PaintPictureSvg(TQGraph_Base& Graph, uint16_t Include) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  const QSize size = pictureSize(Graph, Include);
  // Size and view box are equal, so one drawing unit is one pixel of the picture. QSvgGenerator
  // takes these settings, the title and the description only before painting starts.
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setResolution(GetScreenPixelsPerInch());
  std::string caption;
  Graph.GetGraphCaption(caption);
  svg.setTitle(QString::fromStdString(caption));
  svg.setDescription(QString::fromStdString(ProgramIdentity().ProgramName));
  // The generator writes its document when painting ends, so the bytes are complete only if
  // PaintToMetafile has finished its painter on return.
  Graph.PaintToMetafile(svg, Include, PictureOutputMetafile);
  return bytes;
}

// The image stays null if the graph fills in nothing; encode and MakePictureClipboardData turn
// that into an exception.
QImage PaintPictureBitmap(TQGraph_Base& Graph, int32_t PixelFormat, uint16_t Include) {
  QImage image;
  Graph.PaintToBitmap(image, PixelFormat, Include, PictureOutputBitmap);
  return image;
}

platform::TPrintPicture PaintPrintPicture(TQGraph_Base& Graph, uint16_t Include) {
  platform::TPrintPicture p;
  p.Size = pictureSize(Graph, Include);
  Graph.PaintToMetafile(p.Picture, Include, PictureOutputMetafile);
  // Horizontal and vertical resolution are passed on separately, as they may differ.
  TPoint dpi;
  GetScreenPixelsPerInchXY(dpi);
  p.Dpi = QPoint(dpi.X, dpi.Y);
  return p;
}

// Encodes and decodes again, so the result shows the losses of the compression. A null image
// throws in encode.
QImage JpegCompressed(const QImage& Image, int Quality) {
  QImage out;
  out.loadFromData(encode(Image, "JPG", Quality), "JPG");
  return out;
}

// The caller owns the returned object until it is handed to the clipboard.
QMimeData* MakePictureClipboardData(const TGraphStyle_Picture& Style, TQGraph_Base& Graph) {
  const uint16_t include = Style.Picture.Include;
  const int32_t format = Style.Picture.CopyFormat;
  // Offers three forms of the same picture, from which the receiving program can choose. The image
  // uses device format 0 here, not the style's PixelFormat.
  if (format == pcf_Metafile) {
    auto* data = new QMimeData;
    const std::vector<uint8_t> emf = PaintPictureMetafile(Graph, platform::TMetafileKind::Emf, include);
    data->setData(EmfMimeType, QByteArray(reinterpret_cast<const char*>(emf.data()), qsizetype(emf.size())));
    data->setData("image/svg+xml", PaintPictureSvg(Graph, include));
    data->setImageData(PaintPictureBitmap(Graph, 0, include));
    return data;
  }
  // Unknown formats leave before anything is drawn.
  if (format != pcf_Png && format != pcf_Jpg && format != pcf_Bmp) return nullptr;
  QImage image = PaintPictureBitmap(Graph, Style.Picture.PixelFormat, include);
  if (image.isNull()) throw Exception("The picture could not be drawn.");
  // White goes underneath first, because JPEG stores no transparency.
  if (format == pcf_Jpg) image = JpegCompressed(onWhite(image));
  auto* data = new QMimeData;
  data->setImageData(image);
  return data;
}

void CopyPictureToClipboard(const TGraphStyle_Picture& Style, TQGraph_Base& Graph) {
  // With a null result the clipboard keeps its present content; otherwise it takes ownership of
  // the data.
  if (QMimeData* data = MakePictureClipboardData(Style, Graph)) QGuiApplication::clipboard()->setMimeData(data);
}

void SavePictureAsMetafile(bool Enhanced, const TGraphStyle_Picture& Style, TQGraph_Base& Graph,
                           const std::string& FileName) {
  const std::vector<uint8_t> bytes =
      PaintPictureMetafile(Graph, Enhanced ? platform::TMetafileKind::Emf : platform::TMetafileKind::Wmf,
                           Style.Picture.Include);
  saveBytes(FileName, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void SavePictureAsBitmap(int32_t Format, const TGraphStyle_Picture& Style, TQGraph_Base& Graph,
                         const std::string& FileName) {
  const QImage image = PaintPictureBitmap(Graph, Style.Picture.PixelFormat, Style.Picture.Include);
  // Any Format other than JPG and BMP is written as PNG, the one of the three that keeps
  // transparency.
  const QByteArray bytes = Format == psf_Jpg   ? encode(onWhite(image), "JPG", PictureJpegQuality)
                           : Format == psf_Bmp ? encode(onWhite(image), "BMP")
                                               : encode(image, "PNG");
  saveBytes(FileName, bytes.constData(), size_t(bytes.size()));
}

// The style's PixelFormat plays no part in vector output; only Include is used.
void SavePictureAsSvg(const TGraphStyle_Picture& Style, TQGraph_Base& Graph, const std::string& FileName) {
  const QByteArray bytes = PaintPictureSvg(Graph, Style.Picture.Include);
  saveBytes(FileName, bytes.constData(), size_t(bytes.size()));
}

// Installing an empty function brings the dialog back.
void SetPictureSaveChooser(TPictureSaveChooser Chooser) { saveChooser() = std::move(Chooser); }

bool ChoosePictureSaveFile(QWidget* Owner, const std::string& Folder, int32_t& FilterIndex, std::string& FileName) {
  // An installed chooser replaces the whole dialog, including the clamping of FilterIndex below.
  if (saveChooser()) return saveChooser()(Owner, Folder, FilterIndex, FileName);
  QStringList filters;
  for (const std::string& f : PictureSaveFilters()) filters << QString::fromStdString(f);
  QFileDialog d(Owner, QStringLiteral("Save picture"), QString::fromStdString(Folder));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setNameFilters(filters);
  // Turns the 1-based index into a list position after clamping: 0 selects the WMF filter, 9 the
  // SVG filter.
  d.selectNameFilter(filters.value(std::clamp(FilterIndex, 1, int32_t(filters.size())) - 1));
  // A cancelled dialog returns before FilterIndex and FileName are touched.
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  FilterIndex = int32_t(filters.indexOf(d.selectedNameFilter())) + 1;
  // The name is passed on as the dialog gives it; adding a matching extension is left to
  // AddPictureExtension.
  FileName = d.selectedFiles().front().toStdString();
  return true;
}

}  // namespace kelo
