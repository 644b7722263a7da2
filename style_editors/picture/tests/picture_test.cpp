#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <set>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/layout.h"
#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/edits.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_drag.h"
#include "graph/base/graph_messages.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/style/graph_style_picture.h"
#include "graph/style/style_manager.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/control/tests/contour_fixture.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/print/print_setup.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "style_editors/picture/picture_export.h"
#include "style_editors/picture/picture_form.h"
#include "style_editors/picture/picture_settings.h"
#include "style_editors/picture/picture_style_assign.h"

using namespace kelo;

namespace {

void fillCurve(TCurveDataGraph& C, double Level, bool Flat = false) {
  for (int32_t i = 0; i <= 30; ++i) {
    const double f = 20.0 * std::pow(10.0, i / 10.0);
    C.AddPoint(f, Flat ? Level : Level / std::sqrt(1.0 + std::pow(f / 1000.0, 2)), 0.0);
  }
  C.UpdateXRange();
}

// A curves graph as a document window shows it: two curves and a caption.
struct SourceGraph {
  QWidget host;
  TQGraph_Curves* graph;
  TQGListbox* list;
  std::string caption = "Woofer response";
  explicit SourceGraph(int32_t Kind = gk_Cartesian, bool Flat = false) {
    graph = new TQGraph_Curves(&host);
    list = new TQGListbox(graph, &host);
    graph->SetGraphKind(Kind);
    graph->Layout().General.Sizing = 0;  // free aspect: the picture's lengths decide
    graph->OnGetCaption = [this](TQGraph_Base*, std::string& T) { T = caption; };
    graph->SetZLBodeType(bt_LeveldB);
    fillCurve(*graph->NewCurveZL(31, false, "On axis", false), 2.0, Flat);
    if (!Flat) fillCurve(*graph->NewCurveZL(31, false, "30 degrees", false), 1.0);
    graph->resize(359, 239);
    graph->RefreshAll();
  }
  ~SourceGraph() { graph->SetLegendListbox(nullptr); }
};

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    SetScreenPixelsPerInch(96);
    SetCurrentLayoutUnit(lu_Millimeter);
    for (const char* s : {"Export as Picture", "Graphs", "Printer Settings"}) OpenUserIniFile()->EraseSection(s);
    Form = &CreatePictureForm(nullptr);
  }
  void TearDown() override {
    FreePictureForm();
    SetPictureSaveChooser(nullptr);
    SetModalRunner(nullptr);
    platform::SetPdfFileChooser(nullptr);
    SetCurrentLayoutUnit(lu_Millimeter);
    FreeStyleManager();
  }
  TStylePictureRec& Style() { return Form->GetPictureStyle().Picture; }
  void Take(TQGraph_Base& G) {
    Form->show();
    Form->AssignGraph(&G);
  }
  // A graph of the given layout sizing (aspect ratio 0.5 when fixed) taken over under a picture
  // style of Width x Height mm in SizingMode, with the header included.
  void TakeSized(TQGraph_Base& G, int32_t Sizing, double Width, double Height, int32_t SizingMode) {
    G.Layout().General.Sizing = Sizing;
    G.Layout().General.AspectRatio = 0.5;
    Style().Width = Width;
    Style().Height = Height;
    Style().SizingMode = SizingMode;
    Style().Include = spi_Header;
    Take(G);
  }
  TForm_Picture* Form = nullptr;
  QTemporaryDir Dir;
};

QByteArray fileHead(const QString& Name, int N) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.read(N) : QByteArray();
}

}  // namespace

// 100 mm at 96 dpi is a plot area of 378 pixels; the graph around it is larger.
TEST_F(PictureTest, GraphAreaSizesThePlot) {
  SourceGraph src;
  Style().Width = Style().Height = 100;
  Style().SizingMode = 0;
  Take(*src.graph);
  ASSERT_EQ(Form->CurrentGraph(), Form->Graph);
  EXPECT_TRUE(Form->Graph->isVisibleTo(Form));
  EXPECT_EQ(Form->Graph->GetPlotWidth(), 378);
  EXPECT_EQ(Form->Graph->GetPlotHeight(), 378);
  EXPECT_GT(Form->Graph->width(), 378 + 20);
  EXPECT_EQ(Form->NEd_GraphWidth->GetValueOrZero(), 100);
  EXPECT_EQ(Form->windowTitle().toStdString(), "Export as picture [Woofer response]");
  // The copy holds the curves; the source is not touched by what the window does.
  EXPECT_EQ(Form->Graph->GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(Form->ListBox_Legends->GetLineCount(false), 2);
  Form->Graph->GetCurvesZL().Clear();
  EXPECT_EQ(src.graph->GetCurvesZL().GetCount(), 2);

  // "Outer frame" keeps the lengths and sizes the whole graph to them.
  Form->Radio_SizingMode->Button(1)->click();
  EXPECT_EQ(Style().SizingMode, 1);
  EXPECT_EQ(Form->Graph->PictureSize(0).Width, 378);
  EXPECT_EQ(Form->Graph->PictureSize(0).Height, 378);
  EXPECT_LT(Form->Graph->GetPlotWidth(), 378);
  EXPECT_EQ(Style().Width, 100);
}

// "Outer frame": the lengths are those of the whole picture. Whatever length is typed, the
// edits, the style and every written picture (bitmap, SVG, metafile, print) have one size: the
// typed lengths, also for a graph of fixed aspect (a Cartesian graph sized by aspect ratio, a
// polar graph), whose plot keeps its ratio inside them.
TEST_F(PictureTest, OuterFrameWritesTheSizeTheEditsShow) {
  struct Case {
    const char* Name;
    int32_t Kind;
    int32_t Sizing;  // of the graph's layout: 0 to window, 1 aspect ratio 0.5
  } cases[] = {{"Cartesian to window", gk_Cartesian, 0},
               {"Cartesian of aspect ratio", gk_Cartesian, 1},
               {"polar", gk_Polar, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SourceGraph src(c.Kind);
    TakeSized(*src.graph, c.Sizing, 120, 80, 1);
    TQGraph_Base& g = *Form->CurrentGraph();
    auto expectOneSize = [&](const char* Step) {
      SCOPED_TRACE(Step);
      // The lengths the edits show (whole millimetres: within 2 pixels) ...
      const TGraphSize px{LayoutUnitToPixels(lu_Millimeter, Form->NEd_GraphWidth->GetValueOrZero()),
                          LayoutUnitToPixels(lu_Millimeter, Form->NEd_GraphHeight->GetValueOrZero())};
      // ... are those of every picture.
      const QImage bitmap = PaintPictureBitmap(g, 0, Style().Include);
      const QSize style = bitmap.size();
      EXPECT_NEAR(bitmap.width(), px.Width, 2);
      EXPECT_NEAR(bitmap.height(), px.Height, 2);
      const std::vector<uint8_t> emf = PaintPictureMetafile(g, platform::TMetafileKind::Emf, Style().Include);
      const platform::TMetafileInfo info = platform::ReadMetafile({emf.data(), emf.size()});
      EXPECT_EQ(QSize(info.Bounds.Right + 1, info.Bounds.Bottom + 1), style);
      const QByteArray svg = PaintPictureSvg(g, Style().Include);
      EXPECT_NE(svg.indexOf(QByteArray("viewBox=\"0 0 ") + QByteArray::number(style.width()) + " " +
                            QByteArray::number(style.height()) + "\""),
                -1);
      EXPECT_EQ(PaintPrintPicture(g, Style().Include).Size, style);
      return style;
    };
    const QSize first = expectOneSize("taken over");
    Form->NEd_GraphHeight->SetValue(80);
    Form->NEd_GraphSize_OnReturnPressed(Form->NEd_GraphHeight);
    const QSize byHeight = expectOneSize("height typed");
    EXPECT_EQ(byHeight.height(), 302);  // 80 mm at 96 dpi, as typed
    Form->NEd_GraphWidth->SetValue(120);
    Form->NEd_GraphSize_OnReturnPressed(Form->NEd_GraphWidth);
    const QSize byWidth = expectOneSize("width typed");
    EXPECT_EQ(byWidth.width(), 454);  // 120 mm
    EXPECT_EQ(first, QSize(454, 302));
    EXPECT_EQ(byWidth, QSize(454, 302));
    Form->Check_ShowHeader->click();
    EXPECT_EQ(expectOneSize("header switched off"), QSize(454, 302));
  }
}

// "Outer frame" 120 x 80 mm typed as a user does: the written files are 120 x 80 mm (454 x 302
// pixels at 96 dpi) for every graph, its plot of fixed aspect or not. A typed length counts
// when Return is pressed in its edit, when the edit is left, and when a picture is made
// straight away.
TEST_F(PictureTest, OuterFrameFilesHaveTheTypedSize) {
  enum Confirm { Return, Leave, SaveAtOnce };
  struct Case {
    const char* Name;
    int32_t Kind;
    int32_t Sizing;  // of the graph's layout: 0 to window, 1 aspect ratio 0.5 (the program's default)
    Confirm How;     // how the typed height is confirmed
  } cases[] = {{"Cartesian of aspect ratio, Return", gk_Cartesian, 1, Return},
               {"Cartesian of aspect ratio, edit left", gk_Cartesian, 1, Leave},
               {"Cartesian of aspect ratio, saved at once", gk_Cartesian, 1, SaveAtOnce},
               {"Cartesian to window, edit left", gk_Cartesian, 0, Leave},
               {"polar, Return", gk_Polar, 0, Return}};
  auto type = [](TYDNEdit* Edit, const char* Text) {
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
  };
  auto fileText = [](const QString& Name) {
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SourceGraph src(c.Kind);
    TakeSized(*src.graph, c.Sizing, 100, 50, 0);
    Form->Radio_SizingMode->Button(1)->click();
    type(Form->NEd_GraphWidth, "120");
    QTest::keyClick(Form->NEd_GraphWidth, Qt::Key_Return);
    type(Form->NEd_GraphHeight, "80");
    if (c.How == Return) {
      QTest::keyClick(Form->NEd_GraphHeight, Qt::Key_Return);
    } else if (c.How == Leave) {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QCoreApplication::sendEvent(Form->NEd_GraphHeight, &out);
    }
    // Written as PNG, SVG, EMF and WMF.
    const QString base = QString("outer%1").arg(++n);
    for (int32_t filter : {3, 6, 2, 1}) {
      SetPictureSaveChooser([&](QWidget*, const std::string&, int32_t& Filter, std::string& Name) {
        Filter = filter;
        Name = Dir.filePath(base).toStdString();
        return true;
      });
      Form->SavePicture();
    }
    EXPECT_NEAR(Form->NEd_GraphWidth->GetValueOrZero(), 120, 0.15);
    EXPECT_NEAR(Form->NEd_GraphHeight->GetValueOrZero(), 80, 0.15);
    EXPECT_EQ(QImage(Dir.filePath(base + ".png")).size(), QSize(454, 302));
    const QByteArray svg = fileText(Dir.filePath(base + ".svg"));
    EXPECT_NE(svg.indexOf("viewBox=\"0 0 454 302\""), -1) << svg.left(400).toStdString();
    // In millimetres: 454 x 302 pixels at 96 dpi.
    EXPECT_NE(svg.indexOf("width=\"120.121mm\" height=\"79.9042mm\""), -1) << svg.left(400).toStdString();
    for (const char* ext : {".emf", ".wmf"}) {
      const QByteArray bytes = fileText(Dir.filePath(base + ext));
      const platform::TMetafileInfo info =
          platform::ReadMetafile({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
      if (info.Kind == platform::TMetafileKind::Emf) {
        EXPECT_EQ(QSize(info.Bounds.Right + 1, info.Bounds.Bottom + 1), QSize(454, 302));
        EXPECT_NEAR(info.Frame.Right - info.Frame.Left, 12012, 30);
        EXPECT_NEAR(info.Frame.Bottom - info.Frame.Top, 7990, 30);
      } else {
        ASSERT_TRUE(info.Placeable) << ext;
        EXPECT_NEAR(25.4 * (info.PlaceableBox.Right - info.PlaceableBox.Left) / info.UnitsPerInch, 120.12, 0.3);
        EXPECT_NEAR(25.4 * (info.PlaceableBox.Bottom - info.PlaceableBox.Top) / info.UnitsPerInch, 79.9, 0.3);
      }
    }
    EXPECT_EQ(PaintPrintPicture(*Form->CurrentGraph(), Style().Include).Size, QSize(454, 302));
  }
}

// A graph of fixed aspect derives the other length and both are stored.
TEST_F(PictureTest, PolarGraphKeepsItsAspect) {
  SourceGraph src(gk_Polar);
  Style().Width = 100;
  Style().Height = 40;
  Take(*src.graph);
  Form->NEd_GraphWidth->SetValue(80);
  Form->NEd_GraphSize_OnReturnPressed(Form->NEd_GraphWidth);
  EXPECT_EQ(Form->Graph->GetPlotWidth(), Form->Graph->GetPlotHeight());
  EXPECT_EQ(Style().Width, 80);
  EXPECT_EQ(Style().Height, 80);
  EXPECT_EQ(Form->NEd_GraphHeight->GetValueOrZero(), 80);

  // Dragging the graph's right edge stores both new lengths.
  Form->ResizeHook(Form->Graph, 1, TGraphSize{227, 227});
  QCoreApplication::sendPostedEvents(Form);
  EXPECT_EQ(Form->Graph->GetPlotWidth(), Form->Graph->GetPlotHeight());
  EXPECT_EQ(Style().Width, 60);
  EXPECT_EQ(Style().Height, 60);
}

// With the style in millimetres and the program in inches, the edits show
// inches and after a change the style holds inches of the same size.
TEST_F(PictureTest, LengthsFollowTheProgramsUnit) {
  SourceGraph src;
  Style().Unit = lu_Millimeter;
  Style().Width = 127;
  Style().Height = 50.8;
  SetCurrentLayoutUnit(lu_Inch);
  Take(*src.graph);
  EXPECT_EQ(Form->Label_Units->text().toStdString(), "Units: Inch");
  EXPECT_NEAR(Form->NEd_GraphWidth->GetValueOrZero(), 5.0, 1e-9);
  Form->Check_ShowHeader->click();
  EXPECT_EQ(Style().Unit, lu_Inch);
  EXPECT_NEAR(Style().Width, 5.0, 1e-9);
  EXPECT_NEAR(Style().Height, 2.0, 1e-9);
  EXPECT_EQ(Form->Graph->GetPlotWidth(), 480);
}

TEST_F(PictureTest, IncludeChoicesFollowTheGraphKind) {
  SourceGraph src;
  Take(*src.graph);
  Form->Check_OnlyLegends->setChecked(true);
  EXPECT_TRUE(Form->Check_DrawLegends->isEnabled());
  EXPECT_FALSE(Form->Check_ShowNames->isEnabled());
  EXPECT_TRUE(Form->Graph->PlainLegends);
  Form->Check_OnlyLegends->setChecked(false);
  EXPECT_TRUE(Form->Check_ShowNames->isEnabled());

  // The legends strip below a curve graph, and the picture grows by it.
  Form->Check_DrawLegends->setChecked(true);
  EXPECT_TRUE(Form->LegendsStrip->isVisibleTo(Form));
  EXPECT_EQ(Form->LegendsStrip->y(), Form->Graph->y() + Form->Graph->height());
  EXPECT_GT(Form->Graph->PictureSize(Style().Include).Height, Form->Graph->height());

  // Any other kind goes through the maker its library registered: here a plain
  // graph standing in for a contour.
  RegisterGraphKindMaker(gk_Contour, [](QWidget* Parent) {
    auto* g = new TQGraph_Base(Parent);
    g->SetGraphKind(gk_Contour);
    return g;
  });
  QWidget host;
  auto* contour = new TQGraph_Base(&host);
  contour->SetGraphKind(gk_Contour);
  contour->resize(300, 200);
  Form->AssignGraph(contour);
  ASSERT_NE(Form->CurrentGraph(), Form->Graph);
  EXPECT_TRUE(Form->CurrentGraph()->IsContour());
  EXPECT_FALSE(Form->Graph->isVisibleTo(Form));
  EXPECT_FALSE(Form->LegendsStrip->isVisibleTo(Form));
  EXPECT_FALSE(Form->Panel_Legends->isVisibleTo(Form));
  for (QCheckBox* c : {Form->Check_DrawLegends, Form->Check_OnlyLegends, Form->Check_ShowNames})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  RegisterGraphKindMaker(gk_Contour, nullptr);
}

TEST_F(PictureTest, OwnGraphsAreNotTakenOver) {
  SourceGraph src, other;
  other.caption = "Tweeter";
  Take(*src.graph);
  TGraphDragObj own(Form->Graph), foreign(other.graph);
  EXPECT_FALSE(Form->AcceptsGraphDrag(&own));
  EXPECT_TRUE(Form->AcceptsGraphDrag(&foreign));
  Form->AssignGraph(Form->Graph);
  EXPECT_EQ(Form->Graph->GetCurvesZL().GetCount(), 2);

  // A minimized window is only restored; it keeps the graph it had.
  Form->showMinimized();
  if (Form->isMinimized()) {
    ShowPictureForm(*other.graph);
    EXPECT_EQ(Form->GraphCaption(), "Woofer response");
  }
  Form->showNormal();
  ShowPictureForm(*other.graph);
  EXPECT_EQ(Form->GraphCaption(), "Tweeter");
}

// Save names: a typed picture extension chooses the format, any other name ends in the chosen
// format's extension; the data always is what the name says.
TEST_F(PictureTest, SaveDialogRules) {
  SourceGraph src;
  Take(*src.graph);
  struct Case {
    std::string Typed;
    int32_t Filter;  // 1-based
    std::string Written;
    QByteArray Magic;
    int32_t Format;
  };
  const QByteArray png("\x89PNG", 4), jpg("\xFF\xD8\xFF", 3), wmf("\xD7\xCD\xC6\x9A", 4);
  const Case cases[] = {
      {"picture", 4, "picture.jpg", jpg, psf_Jpg},
      {"picture.", 3, "picture.", png, psf_Png},
      {"picture.png", 5, "picture.png", png, psf_Png},
      {"pic.png", 1, "pic.png", png, psf_Png},
      {"pic.svg", 1, "pic.svg", QByteArray("<?xml"), psf_Svg},
      {"photo.JPEG", 3, "photo.JPEG", jpg, psf_Jpg},
      {"old.Bmp", 1, "old.Bmp", QByteArray("BM"), psf_Bmp},
      {"plot.v2", 3, "plot.v2.png", png, psf_Png},
      {"shot", 2, "shot.emf", QByteArray("\x01\x00\x00\x00", 4), psf_Emf},
      {"shot", 1, "shot.wmf", wmf, psf_Wmf},
      {"vector", 6, "vector.svg", QByteArray("<?xml"), psf_Svg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    SetPictureSaveChooser([&](QWidget*, const std::string& Folder, int32_t& Filter, std::string& Name) {
      EXPECT_EQ(Folder, Form->Settings().SaveFolder);
      Filter = c.Filter;
      Name = Dir.filePath(QString::fromStdString(c.Typed)).toStdString();
      return true;
    });
    Form->SavePicture();
    const QString written = Dir.filePath(QString::fromStdString(c.Written));
    EXPECT_TRUE(fileHead(written, 8).startsWith(c.Magic)) << c.Written;
    EXPECT_EQ(Form->Settings().SaveFormat, c.Format);
    EXPECT_EQ(Form->Settings().SaveFolder, Dir.path().toStdString() + "/");
  }
  // The metafiles pass our reader, sized as the picture.
  QFile emf(Dir.filePath("shot.emf"));
  ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
  const QByteArray bytes = emf.readAll();
  const platform::TMetafileInfo info =
      platform::ReadMetafile({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
  // Nothing was written under a name its content does not match.
  for (const char* name : {"pic.png.wmf", "pic.svg.wmf", "plot.v2", "picture.png.bmp"})
    EXPECT_FALSE(QFile::exists(Dir.filePath(name))) << name;
  const TGraphSize size = Form->Graph->PictureSize(Style().Include);
  EXPECT_EQ(info.Bounds.Right, size.Width - 1);
  EXPECT_EQ(info.Bounds.Bottom, size.Height - 1);
  EXPECT_EQ(info.Description, std::u16string(u"Tumlex\0Kelo\0\0", 13));

  // A failing save says so and keeps format and folder.
  std::vector<std::string> shown;
  struct Recorder : platform::IUIServices {
    std::vector<std::string>* Out;
    int MessageDlg(const std::string& T, platform::TMsgDlgType, int, int D) override { return Out->push_back(T), D; }
    bool IsKeyDown(platform::TKey) override { return false; }
    bool IsEscapePressed() override { return false; }
    void ClearEscape() override {}
  } rec;
  rec.Out = &shown;
  platform::SetUIServices(&rec);
  SetPictureSaveChooser([&](QWidget*, const std::string&, int32_t& Filter, std::string& Name) {
    Filter = 3;
    Name = Dir.filePath("no/such/folder/p.png").toStdString();
    return true;
  });
  Form->SavePicture();
  platform::SetUIServices(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Unfortunately unable to save file \n", 0), 0u);
  EXPECT_EQ(Form->Settings().SaveFormat, 2);
}

// "b/w" is a 1-bit picture, also in a BMP file; "Device" the screen's format.
TEST_F(PictureTest, PixelFormats) {
  SourceGraph src;
  Take(*src.graph);
  const QImage bw = PaintPictureBitmap(*Form->Graph, 8, 0);
  EXPECT_EQ(bw.format(), QImage::Format_Mono);
  EXPECT_EQ(PaintPictureBitmap(*Form->Graph, 0, 0).depth(), 32);
  EXPECT_EQ(PaintPictureBitmap(*Form->Graph, 6, 0).format(), QImage::Format_RGB888);
  const QImage four = PaintPictureBitmap(*Form->Graph, 2, 0);
  EXPECT_EQ(four.format(), QImage::Format_Indexed8);
  EXPECT_LE(four.colorCount(), 16);
  Style().PixelFormat = 8;
  const std::string name = Dir.filePath("bw.bmp").toStdString();
  SavePictureAsBitmap(psf_Bmp, Form->GetPictureStyle(), *Form->Graph, name);
  const QByteArray head = fileHead(QString::fromStdString(name), 30);
  ASSERT_EQ(head.size(), 30);
  EXPECT_EQ(uint8_t(head[28]), 1);  // bits per pixel
}

// PNG and BMP copies are the same pixels; a JPG copy carries quality-50 artefacts;
// the metafile copy carries EMF bytes, SVG and a PNG image.
TEST_F(PictureTest, ClipboardCopies) {
  SourceGraph src;
  Take(*src.graph);
  auto copied = [&](int32_t Format) {
    Form->Combo_CopyFormat->setCurrentIndex(Format);
    Form->CopyPicture();
    return QGuiApplication::clipboard()->image();
  };
  const QImage png = copied(pcf_Png).convertToFormat(QImage::Format_RGB32);
  const QImage bmp = copied(pcf_Bmp).convertToFormat(QImage::Format_RGB32);
  const QImage jpg = copied(pcf_Jpg).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png, bmp);
  ASSERT_EQ(jpg.size(), png.size());
  EXPECT_NE(jpg, png);
  // Quality 50 is coarser than quality 95.
  auto error = [&](const QImage& I) {
    double e = 0;
    for (int y = 0; y < png.height(); ++y)
      for (int x = 0; x < png.width(); ++x) e += std::abs(qGray(I.pixel(x, y)) - qGray(png.pixel(x, y)));
    return e;
  };
  EXPECT_GT(error(jpg), 1.5 * error(JpegCompressed(png, 95).convertToFormat(QImage::Format_RGB32)));

  Form->Combo_CopyFormat->setCurrentIndex(pcf_Metafile);
  Form->CopyPicture();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray emf = data->data(EmfMimeType);
  EXPECT_NO_THROW(platform::ReadMetafile({reinterpret_cast<const uint8_t*>(emf.constData()), size_t(emf.size())}));
  EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
  EXPECT_TRUE(data->hasImage());
}

// The picture handed to printing keeps the graph's line widths at the printer's
// resolution: a one-pixel curve is 300/96 and 600/96 pixels wide.
TEST_F(PictureTest, PrintedLinesKeepTheirWidth) {
  SourceGraph src(gk_Cartesian, true);
  Take(*src.graph);
  const TPrintPicture pic = PaintPrintPicture(*Form->Graph, 0);
  const TColor curve = Form->Graph->GetCurveColor(src.graph->GetCurvesZL().GetCurve(0)->Pen.Number).Colour;
  const QColor ink(int(curve & 0xFF), int((curve >> 8) & 0xFF), int((curve >> 16) & 0xFF));
  auto thickness = [&](const QImage& I) {
    // The flat curve: the median run of its colour down the columns that cross it.
    std::vector<int> runs;
    for (int x = I.width() / 3; x < 2 * I.width() / 3; x += 7) {
      int run = 0, best = 0;
      for (int y = 0; y < I.height(); ++y) {
        const QColor c = I.pixelColor(x, y);
        if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60)
          best = std::max(best, ++run);
        else
          run = 0;
      }
      if (best > 0) runs.push_back(best);
    }
    if (runs.empty()) return 0.0;
    std::nth_element(runs.begin(), runs.begin() + long(runs.size() / 2), runs.end());
    return double(runs[runs.size() / 2]);
  };
  auto page = [&](int Dpi) {
    const double scale = Dpi / 96.0;
    QImage img(int(pic.Size.width() * scale) + 40, int(pic.Size.height() * scale) + 40, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(Dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(Dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    TPrintingPicture("", "").DrawPicture(p, img, pic);
    return img;
  };
  const double screen = thickness(PaintPictureBitmap(*Form->Graph, 0, 0));
  ASSERT_GE(screen, 1);
  for (int dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    EXPECT_NEAR(thickness(page(dpi)), screen * dpi / 96.0, 1.5);
  }
}

TEST_F(PictureTest, PrintGoesIntoAPdf) {
  SourceGraph src;
  Take(*src.graph);
  const std::string pdf = Dir.filePath("graph.pdf").toStdString();
  platform::SetPrinterCatalog({[] { return QStringList(); }, [] { return QString(); }});
  platform::SetPdfFileChooser([&](QWidget*, std::string& F) {
    F = pdf;
    return true;
  });
  int runs = 0;
  SetModalRunner([&](QDialog& D) {
    ++runs;
    auto& d = dynamic_cast<TForm_PicturePrint&>(D);
    EXPECT_EQ(d.Picture.Size, QSize(Form->Graph->PictureSize(Style().Include).Width,
                                    Form->Graph->PictureSize(Style().Include).Height));
    d.Button_Print_Click();
    return d.result();
  });
  Form->PrintPicture();
  platform::SetPrinterCatalog({});
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(fileHead(QString::fromStdString(pdf), 5).startsWith("%PDF"));
}

// The project block (version 2) and the name rule of version 1 blocks.
TEST(PictureBlock, RoundTripAndOldNameRule) {
  kelo::testing::TestApp();
  TPictureExportSettings a;
  a.SaveFormat = 3;
  a.SaveFolder = "/pictures/";
  a.Style->Name = "Wide";
  a.Style->Picture.Width = 123.5;
  a.Style->Picture.Include = spi_CurveLegends | spi_Header;
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  s.Rewind();
  TPictureExportSettings b;
  b.LoadFromStream(s);
  EXPECT_EQ(b.SaveFormat, 3);
  EXPECT_EQ(b.SaveFolder, "/pictures/");
  EXPECT_EQ(b.Style->Name, "Wide");
  EXPECT_EQ(b.Style->Picture, a.Style->Picture);

  // Version 1 has no name after the style: the style keeps the name stored inside it.
  TQStreamer v1 = TQStreamer::CreateInMemory();
  v1.WriteBlockBegin(1);
  v1.WriteEnum(2);
  v1.WriteReserved(4);
  v1.WriteString("/old/");
  a.Style->SaveToStream(v1);
  v1.WriteBlockEnd();
  v1.Rewind();
  TPictureExportSettings c;
  c.LoadFromStream(v1);
  EXPECT_EQ(c.Style->Name, "Wide");
  EXPECT_EQ(c.SaveFolder, "/old/");

  // An empty name after the style leaves the one inside it.
  TPictureExportSettings d;
  d.Style->Name = "";
  TQStreamer e = TQStreamer::CreateInMemory();
  d.SaveToStream(e);
  e.Rewind();
  c.LoadFromStream(e);
  EXPECT_EQ(c.Style->Name, "");
}

TEST_F(PictureTest, SettingsTravelFromRunToRun) {
  Form->SwapControls();
  Form->Settings().SaveFormat = 4;
  Form->Settings().SaveFolder = "/shots/";
  Form->GetPictureStyle().Name = "Print";
  FreePictureForm();
  const auto ini = OpenUserIniFile();
  EXPECT_TRUE(ini->ReadBool("Export as Picture", "CtrlRightSide", false));
  EXPECT_EQ(ini->ReadString("Export as Picture", "PicStylename", ""), "Print");
  EXPECT_EQ(ini->ReadInteger("Graphs", "CopyPicSavePicFormat", 0), 4);
  EXPECT_EQ(ini->ReadString("Graphs", "CopyPicFolder", ""), "/shots/");
  Form = &CreatePictureForm(nullptr);
  EXPECT_TRUE(Form->ControlsOnRight());
  EXPECT_EQ(Form->Settings().SaveFormat, 4);
  EXPECT_EQ(Form->Settings().SaveFolder, "/shots/");
}

// Styles: by name from the style manager, the assign dialog with undo, and
// message 0x8805 that opens the style manager at the window's style.
TEST_F(PictureTest, StylesFromTheStyleManager) {
  TStyleManager& m = CreateStyleManager();
  auto wide = std::make_unique<TGraphStyle_Picture>("Wide");
  wide->Reset();
  wide->Picture.Width = 150;
  m.AddStyle(std::move(wide));
  Form->ApplyStyleByName("wide");
  EXPECT_EQ(Form->GetPictureStyle().Name, "Wide");
  EXPECT_EQ(Style().Width, 150);
  Form->ApplyStyleByName("missing");
  EXPECT_EQ(Form->GetPictureStyle().Name, m.FirstNameOfKind(gst_Picture));

  Form->GetPictureStyle().Name.clear();
  int runs = 0;
  SetModalRunner([&](QDialog& D) {
    ++runs;
    auto& d = dynamic_cast<TFormStyleAssign_Picture&>(D);
    EXPECT_EQ(d.Label_StyleName->text().toStdString(), "(No style-name assigned)");
    EXPECT_FALSE(d.Button_Undo->isEnabled());
    for (int i = 0; i < d.Listbox_Styles->count(); ++i)
      if (d.Listbox_Styles->item(i)->text() == "Wide") d.Listbox_Styles->setCurrentRow(i);
    d.Button_Assign->click();
    EXPECT_TRUE(d.Button_Undo->isEnabled());
    EXPECT_EQ(Form->GetPictureStyle().Name, "Wide");
    d.Button_Undo->click();
    EXPECT_EQ(Form->GetPictureStyle().Name, "");
    EXPECT_FALSE(d.Button_Undo->isEnabled());
    d.Button_Assign->click();
    return int(QDialog::Accepted);
  });
  Form->ShowStyleAssignDialog();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Form->GetPictureStyle().Name, "Wide");

  // The style manager opens with the picture style selected.
  std::vector<std::tuple<bool, int32_t, std::string>> opened;
  const TEditorStyleHooks saved = EditorStyleHooks();
  EditorStyleHooks().ShowStyleManager = [&](bool Select, int32_t Kind, const std::string& Name) {
    opened.emplace_back(Select, Kind, Name);
    return true;
  };
  TGraphMessageEvent msg(wm_OpenStyleManager, 0, 2);
  QCoreApplication::sendEvent(Form, &msg);
  EditorStyleHooks() = saved;
  EXPECT_EQ(msg.Result, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_tuple(true, int32_t(gst_Picture), std::string("Wide")));
}

// A contour window's graph comes over as a contour graph with its level legend
// and the cross lines its window draws, for as long as that window lives.
TEST_F(PictureTest, ContourGraphsAreCopied) {
  QWidget host;
  auto* source = new TQGraph_Contour(&host);
  source->ShowLevelLegend = true;
  contourtest::FillBump(*source, 12, 20);
  source->resize(360, 240);
  source->Refresh(1 | 2 | 16);
  source->OnGetCrossLines = [source](TQGraph_Contour* S, bool& V, bool& H, double& X, double&) {
    V = S == source;
    H = false;
    X = 150;
  };
  Take(*source);
  auto* copy = dynamic_cast<TQGraph_Contour*>(Form->CurrentGraph());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isVisibleTo(Form));
  EXPECT_FALSE(Form->Graph->isVisibleTo(Form));
  EXPECT_TRUE(copy->ShowLevelLegend);
  EXPECT_EQ(copy->GetData().GetCount(), 12);
  bool v = false, h = true;
  double x = 0, y = 0;
  ASSERT_TRUE(copy->OnGetCrossLines);
  copy->OnGetCrossLines(copy, v, h, x, y);
  EXPECT_TRUE(v);
  EXPECT_FALSE(h);
  EXPECT_EQ(x, 150);

  // The picture holds the coloured bands, not an empty frame.
  const QString png = Dir.filePath("contour.png");
  SavePictureAsBitmap(psf_Png, Form->GetPictureStyle(), *copy, png.toStdString());
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  std::set<QRgb> colours;
  for (int32_t py = 0; py < image.height(); py += 2)
    for (int32_t px = 0; px < image.width(); px += 2) colours.insert(image.pixel(px, py));
  EXPECT_GT(colours.size(), 12u);

  // Once the source window is gone the copy shows no cross lines; the next
  // graph taken over drops the hook.
  delete source;
  v = true;
  copy->OnGetCrossLines(copy, v, h, x, y);
  EXPECT_FALSE(v);
  Form->AssignGraph(nullptr);
  EXPECT_FALSE(copy->OnGetCrossLines);
}
