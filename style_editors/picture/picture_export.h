#pragma once
// The picture export routines over any graph: the graph drawn through its
// picture output (TQGraph_Base::PaintToMetafile / PaintToBitmap) into an EMF or
// WMF of our own writer, an SVG, a bitmap of a chosen pixel format, or a
// vector recording for printing; copies to the clipboard and atomic saves.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/metafile/metafile_reader.h"
#include "platform/print/print_forms.h"

class QMimeData;
class QWidget;

namespace kelo {

class TQGraph_Base;
class TGraphStyle_Picture;

// Save formats (the save dialog's filter order; SVG follows the classic five).
enum : int32_t { psf_Wmf = 0, psf_Emf = 1, psf_Png = 2, psf_Jpg = 3, psf_Bmp = 4, psf_Svg = 5 };
constexpr int32_t PictureSaveFormatCount = 6;
// Clipboard copy formats: 0 metafile, 1 PNG, 2 JPG, 3 BMP.
enum : int32_t { pcf_Metafile = 0, pcf_Png = 1, pcf_Jpg = 2, pcf_Bmp = 3 };
// Output flags of the graph's picture drawing.
constexpr uint8_t PictureOutputMetafile = 10;
constexpr uint8_t PictureOutputBitmap = 18;
// JPEG pictures are compressed at this quality.
constexpr int PictureJpegQuality = 50;
// The program's clipboard type of metafile copies (EMF bytes).
inline constexpr const char* EmfMimeType = "image/x-emf";

// The save dialog's filter: "Metafile (*.wmf)" ... "SVG vector (*.svg)", one per format.
std::vector<std::string> PictureSaveFilters();
// "wmf", "emf", "png", "jpg", "bmp", "svg".
std::string PictureFormatExtension(int32_t Format);
// The format a typed name asks for by its extension ("pic.png": PNG; "jpeg" is JPG,
// letter case ignored); Format for a name without a known picture extension.
int32_t PictureFormatOfName(const std::string& FileName, int32_t Format);
// The name a picture of Format is saved under: a name whose extension is Format's (or
// that ends in ".") stays; any other gets Format's extension ("picture" + JPG:
// "picture.jpg", "plot.v2" + PNG: "plot.v2.png"), so the content matches the name.
std::string AddPictureExtension(const std::string& FileName, int32_t Format);

// The graph as the style asks for it (its include flags).
std::vector<uint8_t> PaintPictureMetafile(TQGraph_Base& Graph, platform::TMetafileKind Kind, uint16_t Include);
QByteArray PaintPictureSvg(TQGraph_Base& Graph, uint16_t Include);
// PixelFormat: 0 device, 1 "1 bit", 2 "4 bit", 3 "8 bit", 4 "15 bit", 5 "16 bit",
// 6 "24 bit", 7 "32 bit", 8 "b/w".
QImage PaintPictureBitmap(TQGraph_Base& Graph, int32_t PixelFormat, uint16_t Include);
// A vector recording of the graph's picture at the screen's resolution, for printing.
platform::TPrintPicture PaintPrintPicture(TQGraph_Base& Graph, uint16_t Include);
// Image after JPEG compression at Quality (what a JPEG copy carries).
QImage JpegCompressed(const QImage& Image, int Quality = PictureJpegQuality);

// The clipboard copy of the style's copy format: a metafile copy carries the
// EMF bytes, SVG and a PNG image; the bitmap formats an image (PNG and BMP the
// same pixels, JPG the pixels after compression). Other formats place nothing.
// Answers what was placed (null: nothing); the clipboard takes it over.
QMimeData* MakePictureClipboardData(const TGraphStyle_Picture& Style, TQGraph_Base& Graph);
void CopyPictureToClipboard(const TGraphStyle_Picture& Style, TQGraph_Base& Graph);

// Atomic saves; errors raise the program's exception with the reason.
void SavePictureAsMetafile(bool Enhanced, const TGraphStyle_Picture& Style, TQGraph_Base& Graph,
                           const std::string& FileName);
// Format psf_Png, psf_Jpg or psf_Bmp.
void SavePictureAsBitmap(int32_t Format, const TGraphStyle_Picture& Style, TQGraph_Base& Graph,
                         const std::string& FileName);
void SavePictureAsSvg(const TGraphStyle_Picture& Style, TQGraph_Base& Graph, const std::string& FileName);

// Asks for the file of a save (Folder: where it starts; FilterIndex: the
// filter, 1-based, chosen again; FileName: the choice); false when cancelled.
// Tests install their own; none installed runs the save dialog.
using TPictureSaveChooser =
    std::function<bool(QWidget* Owner, const std::string& Folder, int32_t& FilterIndex, std::string& FileName)>;
void SetPictureSaveChooser(TPictureSaveChooser Chooser);
bool ChoosePictureSaveFile(QWidget* Owner, const std::string& Folder, int32_t& FilterIndex, std::string& FileName);

}  // namespace kelo
