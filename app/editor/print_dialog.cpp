/*
 * Previews a rich-text document page by page and prints it or writes it to PDF. Preview and print
 * job share one page engine: Format lays out a clone of the document for a given printer, then
 * PaintPage draws one page and hands the print area to a callback that adds the page marks. The
 * dialog edits a working copy of the editor style, and changes of printer, paper or margins go
 * through Reformat, which makes the preview paint anew. Margins must be set before Format, and
 * Format must run before PaintPage. FFilling mutes handlers while controls are filled; FPrinting
 * and FAbort steer a running job.
 */
#include "app/editor/print_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "app/editor/format_dialogs.h"
#include "foundation/ui/dialogs.h"
#include "foundation/core/layout.h"
#include "foundation/text/strings.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/editorrecords.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/style/graph_style_editor.h"

namespace kelo {

namespace {

// From this count on the user has to confirm: 20 copies print unasked, 21 do not.
constexpr int kLargeCopies = 21;

// A user's cancel ends the job through this; it is never reported.
struct TPrintCancelled : std::runtime_error {
  TPrintCancelled() : std::runtime_error("cancelled") {}
};

bool blank(const std::string& S) { return TrimText(S).empty(); }

// The colour comes back through Color because a QFont carries none; clNone becomes black so that
// the text still shows.
QFont fontOf(const TEditorFontRec& Rec, QColor& Color) {
  QFont f;
  TColor c = clBlack;
  ApplyFontRecToFont(Rec, f, &c);
  Color = c == clNone ? QColor(Qt::black) : ToQColor(ColorToRGB(c));
  return f;
}

// Printer paper codes of the page set-up (the same codes the editor's page width uses).
int32_t paperCodeOf(const QPageSize& Size, int32_t Previous) {
  // Code 0 means no match, and the page set-up then keeps the code it had.
  const int32_t code = platform::PaperCodeOf(Size);
  return code != 0 ? code : Previous;
}

QString programName() {
  const QString n = QCoreApplication::applicationName();
  return n.isEmpty() ? QString("Kelo") : n;
}

}  // namespace

// ====================================================================== header and footer

std::vector<TPageMarkItem> PageMarkItems(const TEditorPrintSetupRec& Setup, const QString& DocTitle,
                                         const QString& Date, int PageNo, const QRect& Area, int H, int H2,
                                         const std::function<int(const QString&, bool)>& TextWidth) {
  // Only works out what goes where, with text widths from a callback, so it needs no painter. Bits
  // of Options: 1 title, 2 Text2, 4 header line, 8 date, 16 Text3 and Text4, 32 page number, 64
  // footer line.
  std::vector<TPageMarkItem> items;
  const int L = Area.left();
  const int T = Area.top();
  // QRect::right() and bottom() lie one short of left + width and top + height, so the edges are
  // summed here.
  const int R = Area.left() + Area.width();
  const int B = Area.top() + Area.height();
  const uint8_t o = Setup.Options;
  auto text = [&](const QString& S, int X, int Y, bool Header) { items.push_back({false, S, X, Y, 0, Header}); };
  // Text wider than the area starts at its left edge and runs over on the right. With L 100 and R
  // 900, a width of 150 gives X 750, and a width of 1000 gives 100 instead of -100.
  auto rightAligned = [&](const QString& S, int Y, bool Header) { text(S, std::max(L, R - TextWidth(S, Header)), Y, Header); };

  const int y = T - 2 * H - 5;
  if ((o & 1) && !DocTitle.isEmpty()) text(DocTitle, L, y, true);
  if ((o & 2) && !blank(Setup.Text2)) rightAligned(QString::fromStdString(Setup.Text2), y, true);
  if (o & 4) items.push_back({true, {}, L, T - H, R, true});

  // Mirrors the header below the area. With B 3000 and H2 40 the line is at 3040, date and page
  // number at 3045, Text3 at 3085 and Text4 at 3125.
  const int y2 = B + H2 + 5;
  if (o & 8) text(Date, L, y2, false);
  if (o & 16) {
    if (!blank(Setup.Text3)) text(QString::fromStdString(Setup.Text3), L, y2 + H2, false);
    // Text4 keeps the third footer row even when Text3 is blank; the rows do not move up.
    if (!blank(Setup.Text4)) text(QString::fromStdString(Setup.Text4), L, y2 + 2 * H2, false);
  }
  if (o & 32) rightAligned(QString::number(PageNo), y2, false);
  if (o & 64) items.push_back({true, {}, L, B + H2, R, false});
  return items;
}

// Fonts and metrics are made for the painter's device, so positions come out in its dots. Area
// must be in the same device pixels, with no page scaling left on the painter.
void PaintPageMarks(QPainter& P, const TEditorPrintSetupRec& Setup, const QString& DocTitle, int PageNo,
                    const QRect& Area) {
  QColor headerColour, footerColour;
  const QFont header(fontOf(Setup.HeaderFont, headerColour), P.device());
  const QFont footer(fontOf(Setup.FooterFont, footerColour), P.device());
  const QFontMetrics hm(header, P.device());
  const QFontMetrics fm(footer, P.device());
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  const auto items = PageMarkItems(Setup, DocTitle, date, PageNo, Area, hm.height(), fm.height(),
                                   [&](const QString& S, bool Header) {
                                     return (Header ? hm : fm).horizontalAdvance(S);
                                   });
  // One screen pixel wide: a single dot of a fine printer would not show.
  QPaintDevice* d = P.device();
  // Integer division: 600 dpi gives 6 dots, while 72 dpi gives 0, which max raises to 1.
  const int lineWidth = std::max(1, (d ? d->logicalDpiY() : 96) / 96);
  P.save();
  // The marks lie above and below the print area, where a clip set by the caller would cut them
  // off.
  P.setClipping(false);
  for (const TPageMarkItem& i : items) {
    if (i.Line) {
      P.setPen(QPen(Qt::black, lineWidth, Qt::SolidLine));
      P.drawLine(i.X, i.Y, i.X2, i.Y);
      continue;
    }
    P.setFont(i.Header ? header : footer);
    P.setPen(i.Header ? headerColour : footerColour);
    const QFontMetrics& m = i.Header ? hm : fm;
    // An item's Y is the top of its text, but drawText wants the baseline, hence the ascent.
    P.drawText(QPoint(i.X, i.Y + m.ascent()), i.Text);
  }
  P.restore();
}

// ====================================================================== pages

TPrintRange ResolvePrintRange(int Kind, int From, int To, int CurrentPage, int PageCount) {
  // Kind 1 is the current page, 2 the From-To range, anything else the whole document. An empty
  // document counts as one page, which also keeps the clamp limits in order.
  const int n = std::max(1, PageCount);
  TPrintRange r{1, n};
  if (Kind == 1) {
    r.From = r.To = CurrentPage;
  } else if (Kind == 2) {
    // Zeros are replaced before the swap, so From 5 with To 0 in 12 pages gives 5 to 12. Swapping
    // first would turn it into 1 to 5. A reversed 9 to 3 becomes 3 to 9.
    r.From = From == 0 ? 1 : From;
    r.To = To == 0 ? n : To;
    if (r.From > r.To) std::swap(r.From, r.To);
  }
  // A range wholly past the end shrinks to the last page: 20 to 30 of 12 pages prints page 12.
  r.From = std::clamp(r.From, 1, n);
  r.To = std::clamp(r.To, 1, n);
  return r;
}

TEditorPageEngine::TEditorPageEngine() = default;
TEditorPageEngine::~TEditorPageEngine() = default;

// Whole millimetres, negative values cut to 0. PrintArea uses new margins at once, but the
// laid-out pages keep their old size until Format runs again.
void TEditorPageEngine::SetMargins(int Left, int Right, int Top, int Bottom) {
  FMargins[0] = std::max(0, Left);
  FMargins[1] = std::max(0, Right);
  FMargins[2] = std::max(0, Top);
  FMargins[3] = std::max(0, Bottom);
}

QRect TEditorPageEngine::PrintArea(QPrinter& Printer) const {
  // paperRect is the whole sheet, so the margins count from the paper's edge and not from the
  // printer's own printable area.
  const QRectF paper = Printer.paperRect(QPrinter::DevicePixel);
  // Dots per millimetre: at 600 dpi 23.6, so a 20 mm margin takes about 472 dots.
  const double dots = Printer.resolution() / 25.4;
  QRectF a(paper.left() + FMargins[0] * dots, paper.top() + FMargins[2] * dots,
           paper.width() - (FMargins[0] + FMargins[1]) * dots, paper.height() - (FMargins[2] + FMargins[3]) * dots);
  // Margins wider than the paper leave a sliver to print on, not a negative page.
  if (a.width() < dots * 10) a.setWidth(dots * 10);
  if (a.height() < dots * 10) a.setHeight(dots * 10);
  return a.toRect();
}

// Works on a clone, because setting the page size and document margin would otherwise lay out the
// document being edited anew. Returns the page count, at least 1.
int TEditorPageEngine::Format(const QTextDocument& Doc, QPrinter& Printer) {
  FDoc.reset(Doc.clone());
  // The copy draws its inline objects through the handlers of the original.
  std::set<int> types;
  // Custom inline objects have types from UserObject upwards; the set registers a type once even
  // when many formats share it.
  for (const QTextFormat& f : Doc.allFormats())
    if (f.isCharFormat() && f.objectType() >= QTextFormat::UserObject) types.insert(f.objectType());
  for (int t : types) {
    // registerHandler wants a QObject, while the lookup returns the plain handler interface. A
    // type without a handler gives null here and is passed over.
    if (auto* h = dynamic_cast<QObject*>(Doc.documentLayout()->handlerForObject(t)))
      FDoc->documentLayout()->registerHandler(t, h);
  }
  // The margins already come off the page size below; the document's own margin would narrow the
  // text a second time.
  FDoc->setDocumentMargin(0);
  const QRectF paper = Printer.paperRect(QPrinter::Millimeter);
  // The layout is made in screen pixels and enlarged by PaintPage. A4 with 20 mm margins at 96
  // pixels per inch gives a page of about 642.5 by 971.3 pixels.
  const double screen = GetScreenPixelsPerInch();
  // The same 10 mm floor as in PrintArea, so that page and print area still match when the margins
  // exceed the paper.
  const double w = std::max(10.0, paper.width() - FMargins[0] - FMargins[1]);
  const double h = std::max(10.0, paper.height() - FMargins[2] - FMargins[3]);
  FScreenHeight = h / 25.4 * screen;
  FDoc->setPageSize(QSizeF(w / 25.4 * screen, FScreenHeight));
  FPageCount = std::max(1, FDoc->pageCount());
  return FPageCount;
}

// Before the first Format, or for a page outside 1 to FPageCount, nothing is drawn, not even the
// marks. Printer should have the paper that Format was given, since the area is measured from it
// again.
void TEditorPageEngine::PaintPage(QPainter& P, QPrinter& Printer, int PageNo, const TMarksPainter& Marks) const {
  if (!FDoc || PageNo < 1 || PageNo > FPageCount) return;
  const QRect area = PrintArea(Printer);
  // From layout pixels to printer dots: 600 dpi over a 96 dpi screen is 6.25.
  const double s = double(Printer.resolution()) / GetScreenPixelsPerInch();
  // The clone is one tall column with its pages stacked. With pages 971.3 pixels high, page 3
  // starts at 1942.6.
  const QRectF clip(0, (PageNo - 1) * FScreenHeight, FDoc->pageSize().width(), FScreenHeight);
  P.save();
  // The transforms act on a point in reverse order: first up by the page's top in layout pixels,
  // then enlarged, then moved to the print area in device dots. Changing the order would mix the
  // two units.
  P.translate(area.topLeft());
  P.scale(s, s);
  P.translate(0, -clip.top());
  P.setClipRect(clip);
  QAbstractTextDocumentLayout::PaintContext ctx;
  // Text without a colour of its own takes this palette entry; black keeps it readable on paper
  // when the desktop uses light text.
  ctx.palette.setColor(QPalette::Text, Qt::black);
  ctx.clip = clip;
  FDoc->documentLayout()->draw(&P, ctx);
  P.restore();
  // Runs after restore, because the marks need device pixels and lie outside the page's clip.
  if (Marks) Marks(P, PageNo, area);
}

// ====================================================================== the dialog

TForm_EditorPrint::TForm_EditorPrint(QWidget* Owner, const std::string& DocTitle, const TGraphStyle_Editor& Style,
                                     TQRichViewEdit* Source)
    : TForm_HelpBase(Owner),
      FSource(Source),
      FWorkStyle(std::make_unique<TGraphStyle_Editor>()),
      FDocTitle(QString::fromStdString(DocTitle)) {
  setObjectName("Form_EditorPrint");
  setWindowTitle("Printing");
  // The dialog changes this copy, so Style itself stays as the caller passed it.
  TGraphStyle_Base::CopyFrom(*FWorkStyle, Style, false);
  // Made once and shown without blocking this dialog; its settings come back through the
  // ApplyLayout callback.
  FLayoutDialog = new TForm_EditorLayout(this, [this](TForm_EditorLayout* Sender) { ApplyLayout(Sender); });
  FLayoutDialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);

  auto* top = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  top->addLayout(body, 1);

  auto* panelCtrl = new QWidget(this);
  panelCtrl->setObjectName("Panel_Ctrl");
  auto* ctrl = new QVBoxLayout(panelCtrl);
  ctrl->setContentsMargins(0, 0, 0, 0);
  body->addWidget(panelCtrl);

  auto* printers = new QGroupBox("Printers", panelCtrl);
  auto* pl = new QVBoxLayout(printers);
  Combo_Printers = new QComboBox(printers);
  Combo_Printers->setObjectName("Combo_Printers");
  Combo_Printers->setMinimumWidth(200);
  Button_PrinterSetup = new QPushButton("Setup...", printers);
  Button_PrinterSetup->setObjectName("Button_PrinterSetup");
  pl->addWidget(Combo_Printers);
  pl->addWidget(Button_PrinterSetup, 0, Qt::AlignRight);
  ctrl->addWidget(printers);

  auto* nav = new QGroupBox("Navigation", panelCtrl);
  auto* nl = new QHBoxLayout(nav);
  // Which takes the codes of Navigate: 0 first, 1 previous, 2 next, 3 last.
  auto navButton = [&](const char* Name, QStyle::StandardPixmap Icon, const char* Tip, int Which) {
    auto* b = new QToolButton(nav);
    b->setObjectName(Name);
    b->setIcon(style()->standardIcon(Icon));
    b->setToolTip(Tip);
    QObject::connect(b, &QToolButton::clicked, this, [this, Which] { Navigate(Which); });
    nl->addWidget(b);
    return b;
  };
  Button_NavFirst = navButton("Button_NavFirst", QStyle::SP_MediaSkipBackward, "First page", 0);
  Button_NavPrev = navButton("Button_NavPrev", QStyle::SP_MediaSeekBackward, "Previous page", 1);
  Button_NavNext = navButton("Button_NavNext", QStyle::SP_MediaSeekForward, "Next page", 2);
  Button_NavLast = navButton("Button_NavLast", QStyle::SP_MediaSkipForward, "Last page", 3);
  nl->addStretch(1);
  ctrl->addWidget(nav);

  auto* range = new QGroupBox("Print range", panelCtrl);
  auto* rl = new QGridLayout(range);
  Radio_PrintRange = new TChoiceGroup("", {"All  ", "Current page", "Range"}, range);
  Radio_PrintRange->setObjectName("Radio_PrintRange");
  Radio_PrintRange->setFlat(true);
  Radio_PrintRange->OnClick = [this] { Radio_PrintRange_Click(); };
  rl->addWidget(Radio_PrintRange, 0, 0, 1, 3);
  auto addEdit = [&](int Row, const char* Caption, const char* Name, const char* Text, double Min) {
    auto* caption = new QLabel(Caption, range);
    auto* e = new TYDNEdit(range);
    e->setObjectName(Name);
    e->SetAA_CaptionLabel(caption);
    e->SetAA_IsInteger(true);
    e->SetAA_Decimals(0);
    e->SetLimits(Min, 1000000);
    e->setText(Text);
    rl->addWidget(caption, Row, 0);
    rl->addWidget(e, Row, 1, 1, 2);
    return e;
  };
  // From and To accept 0, which ResolvePrintRange reads as the first or last page; the number of
  // copies starts at 1.
  NEd_From = addEdit(1, "&From", "NEd_From", "1", 0);
  NEd_To = addEdit(2, "&To", "NEd_To", "", 0);
  NEd_NumCopies = addEdit(3, "Number of copies", "NEd_NumCopies", "1", 1);
  Button_Print = new QPushButton("Print", range);
  Button_Print->setObjectName("Button_Print");
  Button_PrintCancel = new QPushButton("Cancel", range);
  Button_PrintCancel->setObjectName("Button_PrintCancel");
  rl->addWidget(Button_Print, 4, 1);
  rl->addWidget(Button_PrintCancel, 4, 2);
  ctrl->addWidget(range);

  auto* page = new QGroupBox("Page", panelCtrl);
  auto* gl = new QVBoxLayout(page);
  Button_PageSetup = new QPushButton("Setup...", page);
  Button_PageSetup->setObjectName("Button_PageSetup");
  gl->addWidget(Button_PageSetup, 0, Qt::AlignLeft);
  Radio_Zoom = new TChoiceGroup("", {"Full page", "100 %", "200 %"}, page);
  Radio_Zoom->setObjectName("Radio_Zoom");
  Radio_Zoom->setFlat(true);
  Radio_Zoom->OnClick = [this] { Radio_Zoom_Click(); };
  gl->addWidget(Radio_Zoom);
  ctrl->addWidget(page);
  ctrl->addStretch(1);

  Panel_Preview = new QWidget(this);
  Panel_Preview->setObjectName("Panel_Preview");
  Panel_Preview->setMinimumSize(420, 480);
  auto* pv = new QVBoxLayout(Panel_Preview);
  pv->setContentsMargins(0, 0, 0, 0);
  // A PDF printer needs no installed device, so the preview also works where there is none. The
  // widget holds only a plain pointer to it, so the printer must outlive the widget.
  FPreviewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  FPreviewPrinter->setOutputFormat(QPrinter::PdfFormat);
  // With full page on, painting starts at the paper's corner, which fits the margins that
  // PrintArea adds itself.
  FPreviewPrinter->setFullPage(true);
  Preview = new QPrintPreviewWidget(FPreviewPrinter.get(), Panel_Preview);
  Preview->setObjectName("Preview");
  // The preview widget takes no focus, as the page keys are handled in the dialog's keyPressEvent.
  Preview->setFocusPolicy(Qt::NoFocus);
  pv->addWidget(Preview);
  body->addWidget(Panel_Preview, 1);
  QObject::connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* P) { PaintPreview(P); });
  QObject::connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageControls(); });

  auto* separator = new QFrame(this);
  separator->setObjectName("Separator");
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  top->addWidget(separator);
  auto* bottom = new QHBoxLayout;
  Label_Page = new QLabel(this);
  Label_Page->setObjectName("Label_Page");
  Label_Msg = new QLabel("Msg", this);
  Label_Msg->setObjectName("Label_Msg");
  bottom->addWidget(Label_Msg, 1);
  DialogButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close | QDialogButtonBox::Help, this);
  DialogButtons->setObjectName("DialogButtons");
  DialogButtons->button(QDialogButtonBox::Ok)->setText("Print");
  bottom->addWidget(DialogButtons);
  top->addLayout(bottom);
  // The last item of the column is the stretch; inserting before it keeps the label right below
  // the groups.
  ctrl->insertWidget(ctrl->count() - 1, Label_Page);
  // Errors of the range and copies edits show in the message line.
  for (TYDNEdit* e : {NEd_From, NEd_To, NEd_NumCopies}) e->SetAA_ErrMsgPanel(Label_Msg);

  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { Button_Print_Click(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, [this] { reject(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  QObject::connect(Button_Print, &QPushButton::clicked, this, [this] { Button_Print_Click(); });
  QObject::connect(Button_PrintCancel, &QPushButton::clicked, this, [this] { Button_PrintCancel_Click(); });
  QObject::connect(Button_PrinterSetup, &QPushButton::clicked, this, [this] { Button_PrinterSetup_Click(); });
  QObject::connect(Button_PageSetup, &QPushButton::clicked, this, [this] { Button_PageSetup_Click(); });
  QObject::connect(Combo_Printers, &QComboBox::currentIndexChanged, this, [this] { Combo_Printers_Change(); });

  Radio_PrintRange->SetItemIndex(0);
  Radio_Zoom->SetItemIndex(0);
  Radio_PrintRange_Click();
  // Not larger than the screen (1280x720 laptops): Print and Close stay reachable.
  QSize size(980, 720);
  // If a 1280x720 screen is fully available, the limit is 1264x672 and the dialog becomes 980x672.
  // A larger minimum size hint still wins in the next step.
  if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
  resize(size.expandedTo(minimumSizeHint()));
}

// Left to Qt, child widgets die in the base class destructor, when members such as FPreviewPrinter
// and FEngine are already gone.
TForm_EditorPrint::~TForm_EditorPrint() {
  // The preview paints through this dialog; it must go first.
  delete Preview;
  Preview = nullptr;
}

void TForm_EditorPrint::CopyStyleTo(TGraphStyle_Editor& Style) const {
  TGraphStyle_Base::CopyFrom(Style, *FWorkStyle, true);
}

void TForm_EditorPrint::SetOutputFileName(const std::string& FileName) { FOutputFileName = FileName; }

// An empty printer name stands for the PDF entry, which SelectStylePrinter puts last in the list.
bool TForm_EditorPrint::PdfChosen() const { return FCurrentPrinter.isEmpty(); }

int TForm_EditorPrint::CurrentPage() const {
  // A page count or current page of 0 gives 1, so callers can rely on a page from 1 upwards.
  return std::clamp(Preview ? Preview->currentPage() : 1, 1, std::max(1, PageCount()));
}

QString TForm_EditorPrint::PageLabelText() const {
  return QString("Page %1 of %2").arg(CurrentPage()).arg(PageCount());
}

void TForm_EditorPrint::Message(const QString& Text) { Label_Msg->setText(Text); }

void TForm_EditorPrint::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; they must not reset page and zoom.
  if (!E->spontaneous()) DoShow();
}

// Printer and margins are set before updatePreview, because PaintPreview lays out with both.
// FFilling stays on to the end so that the handlers do not start further reformatting.
void TForm_EditorPrint::DoShow() {
  FFilling = true;
  Label_Msg->clear();
  Button_PrintCancel->hide();
  PlaceFormNextToControl(this, FLayoutDialog, 0);
  BusyCursorOn();
  try {
    SelectStylePrinter();
    SetPrintMargins();
    Message("Repaginating...");
    Preview->updatePreview();
  } catch (const std::exception&) {
    // The preview stays empty; the page label says so.
  }
  BusyCursorOff();
  Radio_PrintRange_Click();
  Radio_Zoom->SetItemIndex(0);
  // Called directly, since Radio_Zoom_Click does nothing while FFilling is on.
  Preview->fitInView();
  Preview->setCurrentPage(1);
  UpdatePageControls();
  Message(PageLabelText());
  FFilling = false;
}

// Picks the style's printer if installed, else the one already in use, else the system default,
// else the first in the list. The choice is written back to the working style. With no printers
// the PDF entry stays selected.
void TForm_EditorPrint::SelectStylePrinter() {
  const QStringList names = QPrinterInfo::availablePrinterNames();
  // Filling the list moves the current index, which Combo_Printers_Change could take for a choice
  // of the user.
  const bool old = Combo_Printers->blockSignals(true);
  Combo_Printers->clear();
  Combo_Printers->addItems(names);
  Combo_Printers->addItem(QString::fromUtf8(PdfPrinterItem));
  Combo_Printers->setCurrentIndex(Combo_Printers->count() - 1);
  if (!names.isEmpty()) {
    const QString wanted = QString::fromStdString(FWorkStyle->PrintSetup.Text1);
    if (!wanted.isEmpty() && names.contains(wanted)) FCurrentPrinter = wanted;
    else if (FCurrentPrinter.isEmpty() || !names.contains(FCurrentPrinter)) {
      const QString def = QPrinterInfo::defaultPrinterName();
      FCurrentPrinter = names.contains(def) ? def : names.front();
    }
    FWorkStyle->PrintSetup.Text1 = FCurrentPrinter.toStdString();
    Combo_Printers->setCurrentIndex(static_cast<int>(names.indexOf(FCurrentPrinter)));
  }
  Combo_Printers->blockSignals(old);
  ApplyPaperToPrinters();
}

// Serves the preview printer only; a job printer gets its paper in CreateJobPrinter. If the paper
// cannot be set, the preview carries on with what the printer has.
void TForm_EditorPrint::ApplyPaperToPrinters() {
  try {
    SetPrinterPaper(*FPreviewPrinter, FWorkStyle->PrintSetup);
  } catch (...) {
  }
}

void TForm_EditorPrint::SetPrintMargins() {
  const TEditorPrintSetupRec& p = FWorkStyle->PrintSetup;
  auto mm = [&p](double X) {
    const double v = ConvertLayoutUnits(p.Unit, lu_Millimeter, X);
    // The finite test comes first because lround has no defined result for infinity or NaN. A
    // margin of 0.79 inch is 20.07 mm and becomes 20.
    return std::isfinite(v) ? static_cast<int>(std::clamp(std::lround(v), 0L, 10000L)) : 0;
  };
  FEngine.SetMargins(mm(p.LeftMargin), mm(p.RightMargin), mm(p.TopMargin), mm(p.BottomMargin));
}

// Answers the preview widget's request for pages. It formats each time, since the engine may still
// hold the layout of another printer, paper or margin set.
void TForm_EditorPrint::PaintPreview(QPrinter* Printer) {
  if (!FSource || !Printer) return;
  FEngine.Format(*FSource->document(), *Printer);
  QPainter p(Printer);
  const TEditorPrintSetupRec setup = FWorkStyle->PrintSetup;
  for (int page = 1; page <= FEngine.PageCount(); ++page) {
    // The painter starts on a fresh page, so newPage belongs only between pages; a call before
    // page 1 would add a blank sheet.
    if (page > 1) Printer->newPage();
    FEngine.PaintPage(p, *Printer, page, [&](QPainter& P, int No, const QRect& Area) {
      PaintPageMarks(P, setup, FDocTitle, No, Area);
      // The margins, as a dotted frame seen only in the preview.
      P.save();
      P.setPen(QPen(Qt::gray, std::max(1, Printer->resolution() / 96), Qt::DotLine));
      P.setBrush(Qt::NoBrush);
      P.drawRect(Area);
      P.restore();
    });
    Message(QString("Repaginating (%1)").arg(page));
  }
}

// Needed after a change of printer, paper or margins. The margins go to the engine first, because
// updatePreview leads to PaintPreview and its Format.
void TForm_EditorPrint::Reformat() {
  if (FFilling) return;
  BusyCursorOn();
  try {
    SetPrintMargins();
    Message("Repaginating...");
    // Read before the update so that the user stays on the same page; if the document shrinks from
    // 8 pages to 5, page 8 becomes page 5.
    const int page = CurrentPage();
    Preview->updatePreview();
    Preview->setCurrentPage(std::min(page, PageCount()));
  } catch (const std::exception&) {
  }
  BusyCursorOff();
  Message(PageLabelText());
}

void TForm_EditorPrint::Combo_Printers_Change() {
  if (FFilling || Combo_Printers->currentIndex() < 0) return;
  // The last entry is the PDF one and is stored as an empty name, in the working style too.
  const bool pdf = Combo_Printers->currentIndex() == Combo_Printers->count() - 1;
  FCurrentPrinter = pdf ? QString() : Combo_Printers->currentText();
  FWorkStyle->PrintSetup.Text1 = FCurrentPrinter.toStdString();
  Reformat();
  UpdatePageControls();
}

void TForm_EditorPrint::Button_PrinterSetup_Click() {
  if (FPrinting) return;
  // A temporary printer feeds the system dialog; only its paper size and orientation are taken
  // over into the working style.
  std::unique_ptr<QPrinter> printer = CreateJobPrinter(FOutputFileName);
  QPageSetupDialog dialog(printer.get(), this);
  if (RunModal(dialog) != QDialog::Accepted) return;
  // Keeps setCurrentIndex from starting a Reformat before the new paper is stored.
  FFilling = true;
  try {
    TEditorPrintSetupRec& p = FWorkStyle->PrintSetup;
    if (!FCurrentPrinter.isEmpty()) {
      Combo_Printers->setCurrentIndex(Combo_Printers->findText(FCurrentPrinter));
      p.Text1 = FCurrentPrinter.toStdString();
    }
    const QPageLayout layout = printer->pageLayout();
    p.PaperSize = paperCodeOf(layout.pageSize(), p.PaperSize);
    // The set-up record codes orientation as 1 for portrait and 2 for landscape.
    p.Orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    ApplyPaperToPrinters();
  } catch (...) {
  }
  // Must be off again before the next call, as Reformat returns at once while it is on.
  FFilling = false;
  Reformat();
  UpdatePageControls();
}

void TForm_EditorPrint::Button_PageSetup_Click() {
  // Filled at each opening, so the dialog starts from the current working style, including paper
  // changes made through the printer set-up.
  FLayoutDialog->Fill(*FWorkStyle);
  FLayoutDialog->show();
  FLayoutDialog->raise();
}

// Stores the layout in the working style, then passes it on: to OnApplyStyle when set, otherwise
// to the source editor itself. An editor style of the matching class is updated in place; any
// other is replaced through SetEditorStyle.
void TForm_EditorPrint::ApplyLayout(TForm_EditorLayout* Sender) {
  (Sender ? Sender : FLayoutDialog)->Store(*FWorkStyle);
  if (OnApplyStyle) {
    OnApplyStyle(*FWorkStyle);
  } else if (FSource) {
    if (auto* own = dynamic_cast<TGraphStyle_Editor*>(&FSource->EditorStyle()))
      TGraphStyle_Base::CopyFrom(*own, *FWorkStyle, true);
    else
      FSource->SetEditorStyle(*FWorkStyle);
    ApplyEditorStyle(*FSource);
  }
  // Paper first: the layout made by Reformat reads its size from the preview printer.
  ApplyPaperToPrinters();
  Reformat();
  UpdatePageControls();
}

void TForm_EditorPrint::Radio_Zoom_Click() {
  if (FFilling) return;
  switch (Radio_Zoom->ItemIndex()) {
    case 1:
      Preview->setZoomFactor(1.0);
      break;
    case 2:
      Preview->setZoomFactor(2.0);
      break;
    default:
      Preview->fitInView();
      break;
  }
}

void TForm_EditorPrint::Radio_PrintRange_Click() {
  // Does not look at FFilling, so DoShow can use it to set the edits while filling.
  const bool range = Radio_PrintRange->ItemIndex() == 2;
  NEd_From->setEnabled(range);
  NEd_To->setEnabled(range);
}

void TForm_EditorPrint::UpdatePageControls() {
  const int page = CurrentPage();
  Label_Page->setText(PageLabelText());
  Button_NavFirst->setEnabled(page > 1);
  Button_NavPrev->setEnabled(page > 1);
  Button_NavNext->setEnabled(page < PageCount());
  Button_NavLast->setEnabled(page < PageCount());
}

// The limits matter even though the buttons are disabled at the ends, because the keyboard calls
// this as well.
void TForm_EditorPrint::Navigate(int Which) {
  const int n = std::max(1, PageCount());
  const int page = CurrentPage();
  int target = page;
  switch (Which) {
    case 0: target = 1; break;
    case 1: target = std::max(1, page - 1); break;
    case 2: target = std::min(n, page + 1); break;
    case 3: target = n; break;
    default: break;
  }
  Preview->setCurrentPage(target);
  UpdatePageControls();
}

void TForm_EditorPrint::keyPressEvent(QKeyEvent* E) {
  switch (E->key()) {
    case Qt::Key_Home: Navigate(0); break;
    case Qt::Key_PageUp: Navigate(1); break;
    case Qt::Key_PageDown: Navigate(2); break;
    case Qt::Key_End: Navigate(3); break;
    default:
      TForm_HelpBase::keyPressEvent(E);
      return;
  }
  E->accept();
}

void TForm_EditorPrint::closeEvent(QCloseEvent* E) {
  // A job handles events between pages, so a close request can arrive in the middle of it;
  // PrintPages still needs the dialog then.
  if (FPrinting) {
    E->ignore();
    return;
  }
  TForm_HelpBase::closeEvent(E);
}

void TForm_EditorPrint::reject() {
  if (FPrinting) return;
  FLayoutDialog->hide();
  TForm_HelpBase::reject();
}

// The dialog's own Print button stays enabled: during a job its click reaches Button_Print_Click,
// which takes it as a request to stop.
void TForm_EditorPrint::SetPrintingState(bool On) {
  Button_PrintCancel->setVisible(On);
  Combo_Printers->setEnabled(!On);
  Button_PrinterSetup->setEnabled(!On);
  Button_Print->setEnabled(!On);
  DialogButtons->button(QDialogButtonBox::Close)->setEnabled(!On);
}

// False means that nothing is to be printed: an edit holds no valid number or the user declined
// the large count. The results are written only on success.
bool TForm_EditorPrint::GetRangeAndCopies(int& From, int& To, int& Copies) {
  const int kind = std::max(0, Radio_PrintRange->ItemIndex());
  int32_t f = 0, t = 0, c = 1;
  if (kind == 2) {
    // A blank edit reads as 0: the first or the last page.
    if (!NEd_From->text().trimmed().isEmpty() && !NEd_From->TryGetInteger(f, false)) return false;
    if (!NEd_To->text().trimmed().isEmpty() && !NEd_To->TryGetInteger(t, false)) return false;
  }
  if (!NEd_NumCopies->TryGetInteger(c, false)) return false;
  if (c >= kLargeCopies && !ConfirmOkCancel("Large number of copies.\nAre you sure?")) return false;
  // Blank edits arrive as 0: a blank From with To 4 in 10 pages gives 1 to 4.
  const TPrintRange r = ResolvePrintRange(kind, f, t, CurrentPage(), PageCount());
  From = r.From;
  To = r.To;
  Copies = c;
  return true;
}

// Makes a fresh printer for each job or set-up dialog. If the style's paper cannot be set, the
// printer keeps its own.
std::unique_ptr<QPrinter> TForm_EditorPrint::CreateJobPrinter(const std::string& PdfFile) const {
  std::unique_ptr<QPrinter> p =
      platform::CreatePrinter(FCurrentPrinter.isEmpty() ? QString::fromUtf8(PdfPrinterItem) : FCurrentPrinter, PdfFile);
  try {
    SetPrinterPaper(*p, FWorkStyle->PrintSetup);
  } catch (...) {
  }
  return p;
}

void TForm_EditorPrint::PrintPages(QPrinter& Printer, int From, int To, int Copies) {
  Message("Starting...");
  QCoreApplication::processEvents();
  if (FAbort) throw TPrintCancelled();
  // The engine last held the preview's layout, so the document is laid out again for this printer.
  // The next preview update formats it back.
  FEngine.Format(*FSource->document(), Printer);
  // The range was worked out from the preview's page count, and this printer's layout may have
  // fewer pages.
  To = std::min(To, FEngine.PageCount());
  QPainter p;
  if (!p.begin(&Printer)) throw std::runtime_error("The printer could not be started.");
  const TEditorPrintSetupRec setup = FWorkStyle->PrintSetup;
  // Spans both loops, so every page but the very first of the job, including the start of a
  // further copy, gets a newPage.
  bool first = true;
  // Whole runs are repeated, which collates the copies: two copies of pages 1 to 3 come out as 1 2
  // 3 1 2 3.
  for (int copy = 0; copy < Copies; ++copy) {
    for (int page = From; page <= To; ++page) {
      if (!first && !Printer.newPage()) throw std::runtime_error("The printer did not take the next page.");
      first = false;
      FEngine.PaintPage(p, Printer, page, [&](QPainter& P, int No, const QRect& Area) {
        PaintPageMarks(P, setup, FDocTitle, No, Area);
      });
      Message(QString("Printing (%1)").arg(page));
      // Lets a click on Cancel through. FAbort is tested right after, so a job stops between pages
      // and not within one.
      QCoreApplication::processEvents();
      if (FAbort) {
        Printer.abort();
        throw TPrintCancelled();
      }
    }
  }
  // Some output errors show only when the painter finishes; without this test such a job would
  // count as done.
  if (!p.end()) throw std::runtime_error("The printer could not finish the document.");
  Message(PageLabelText());
}

void TForm_EditorPrint::Button_Print_Click() {
  setResult(0);
  if (!FSource || IsDocumentEmpty(*FSource)) return;
  // Reached through the event handling inside PrintPages while the first call is still running. It
  // only sets the flag, and the outer call ends the job.
  if (FPrinting) {
    FAbort = true;
    return;
  }
  // The PDF entry asks for its file first; a cancelled choice prints nothing.
  std::string pdfFile = FOutputFileName;
  // A file name set beforehand skips the question. Otherwise the last chosen file is suggested, or
  // the document title with .pdf.
  if (pdfFile.empty() && PdfChosen()) {
    pdfFile = FLastPdfFile;
    if (pdfFile.empty()) pdfFile = FDocTitle.toStdString() + ".pdf";
    const bool chosen = platform::ChoosePdfFile(this, pdfFile);
    if (!chosen || pdfFile.empty()) return;
    FLastPdfFile = pdfFile;
  }
  // Cleared before the job starts, so that an earlier cancel cannot stop this one or hide its
  // errors.
  FCancelledByUser = false;
  FAbort = false;
  FPrinting = true;
  SetPrintingState(true);
  std::unique_ptr<QPrinter> printer;
  try {
    int from = 1, to = 1, copies = 1;
    if (GetRangeAndCopies(from, to, copies)) {
      printer = CreateJobPrinter(pdfFile);
      printer->setDocName(programName());
      printer->setCollateCopies(true);
      int rounds = copies;
      // Copies are made either by the printer or by PrintPages, not by both. For 3 copies that
      // means a copy count of 3 with one round, or three rounds; combining them would print 9.
      if (printer->supportsMultipleCopies()) {
        printer->setCopyCount(copies);
        rounds = 1;
      }
      PrintPages(*printer, from, to, rounds);
    }
    SetPrintingState(false);
  } catch (const std::exception& e) {
    // The printer is null when the failure came before or while it was made, and then there is no
    // job to abort.
    if (printer) printer->abort();
    SetPrintingState(false);
    // A cancel stays silent, whether it arrives as the exception or only as the flag beside
    // another error.
    if (!FCancelledByUser && !dynamic_cast<const TPrintCancelled*>(&e)) ShowErrorMessage(e.what());
  }
  FPrinting = false;
  FCancelledByUser = false;
  FAbort = false;
}

void TForm_EditorPrint::Button_PrintCancel_Click() {
  // Only asks for the stop; PrintPages sees the flag after its next event handling and leaves by
  // the exception.
  if (FPrinting) FAbort = true;
  FCancelledByUser = true;
  SetPrintingState(false);
  Label_Msg->clear();
}

}  // namespace kelo
