/*
 * Prepares a rich text editor and carries out the commands used on it: following links, page
 * width, tagging and resetting the selection, and inserting pictures. Three replaceable functions
 * (printer metrics, link opener, picture chooser) are the state shared between calls, and while
 * one is empty the real printer, desktop or dialog is used. Page width runs from the printer's
 * metrics through EditorPageTextWidth to the editor's wrap mode. A picture runs from the
 * remembered folder through the chooser and a size check to a named document resource. Tagging and
 * resetting both widen the selection to whole fragments first.
 */
#include "graph/richtext/editor_helpers.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMouseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <limits>

#include "foundation/core/layout.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/control_items.h"
#include "graph/richtext/curve_links.h"
#include "platform/print/print_setup.h"

namespace kelo {

// Labels and patterns alternate between the bars, and PictureDialogFilters pairs them by position,
// so one extra or missing bar shifts every later pair.
const char* const SPictureFilter =
    "All (*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.emf;*.wmf|"
    "Windows bitmap (*.bmp)|*.bmp|PNG bitmap (*.png)|*.png|JPG bitmap (*.jpg)|*.jpg|"
    "Windows metafile (*.wmf)|*.wmf|Enhanced metafile (*.emf)|*.emf";

namespace {

// Both bounds apply: 16384 x 4096 is exactly 64 << 20 pixels and passes, while 16384 x 8192 has
// legal sides but too many pixels.
constexpr int32_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = 64LL << 20;

// A function-local static is built on first use, so setting or reading it does not depend on the
// order in which source files are initialised.
TPrinterICProvider& printerProvider() {
  static TPrinterICProvider p;
  return p;
}

TLinkOpener& linkOpener() {
  static TLinkOpener o;
  return o;
}

// Ctrl+click on a link opens it; a document may name anything, so only web
// and mail addresses are handed to the desktop.
class LinkFollower : public QObject {
 public:
  LinkFollower(TQRichViewEdit* Editor) : QObject(Editor), FEditor(Editor) {}
  bool eventFilter(QObject*, QEvent* E) override {
    // False hands the event on to the editor, so each early exit here leaves normal clicking and
    // selecting as it was.
    if (E->type() != QEvent::MouseButtonRelease) return false;
    auto* m = static_cast<QMouseEvent*>(E);
    if (m->button() != Qt::LeftButton || !(m->modifiers() & Qt::ControlModifier)) return false;
    // The filter sits on the viewport, so the mouse position is already in the viewport
    // coordinates anchorAt expects.
    const QString href = FEditor->anchorAt(m->position().toPoint());
    if (href.isEmpty()) return false;
    const QUrl url(href);
    const QString scheme = url.scheme().toLower();
    // Tags set by SetSelectionTag become anchors whatever their text, so an href may well be no
    // address at all; such a click falls through to the editor.
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
    if (linkOpener())
      linkOpener()(url);
    else
      QDesktopServices::openUrl(url);
    // The release is consumed, so the editor does not act on the same click as well.
    return true;
  }

 private:
  TQRichViewEdit* FEditor;
};

TPictureFileChooser& pictureChooser() {
  static TPictureFileChooser c;
  return c;
}

// A margin that is not finite, or whose conversion throws, counts as 0, so one bad value does not
// stop the page width from being computed.
int32_t pixels(int32_t Unit, double X) {
  if (!std::isfinite(X)) return 0;
  try {
    return LayoutUnitToPixels(Unit, X);
  } catch (const std::exception&) {
    return 0;
  }
}

// The plain format text typed next takes: no object, picture or tag of the item before the caret.
QTextCharFormat plainFormat(QTextCharFormat F) {
  // This must come before the object type is reset: isImageFormat looks at that type and would no
  // longer recognise the picture.
  if (F.isImageFormat()) {
    for (int p : {int(QTextFormat::ImageName), int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                  int(QTextFormat::ImageQuality)})
      F.clearProperty(p);
  }
  F.setObjectType(QTextFormat::NoObject);
  F.clearProperty(TagProperty);
  F.clearProperty(QTextFormat::IsAnchor);
  F.clearProperty(QTextFormat::AnchorHref);
  return F;
}

// Curve links count through their own object type; a tagged run of ordinary text does not count.
bool isItemFormat(const QTextCharFormat& F) { return F.objectType() != QTextFormat::NoObject || F.isImageFormat(); }

// The whole fragments touched by [Start, End): an item counts when some of it is selected.
std::pair<int, int> wholeItems(const QTextDocument& Doc, int Start, int End) {
  // The range starts out inverted, so when no fragment is touched the result has first >= second,
  // which callers take as "nothing to do". With Start 5, End 8 and fragments [3,6) and [6,12), the
  // answer is {3, 12}.
  int s = End, e = Start;
  for (QTextBlock b = Doc.findBlock(Start); b.isValid() && b.position() <= End; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const int a = fr.position(), z = fr.position() + fr.length();
      // Fragments that only meet the range at an edge are left out: one ending at Start or
      // beginning at End has no selected character.
      if (z <= Start || a >= End) continue;
      s = std::min(s, a);
      e = std::max(e, z);
    }
  return {s, e};
}

std::string kindName(int32_t Kind) { return Kind == rpkPicture ? "Picture" : "Text"; }

bool runPictureDialog(const std::string& Folder, int32_t& FilterIndex, std::string& FileName) {
  QFileDialog d(nullptr, QStringLiteral("Open picture"), QString::fromStdString(Folder));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setOption(QFileDialog::ReadOnly, false);
  d.setSizeGripEnabled(true);
  const QStringList filters = DecodablePictureDialogFilters();
  d.setNameFilters(filters);
  // The index is 1-based; 0 or one past the list, as after a failed load or when fewer formats can
  // be decoded, leaves the dialog's own first choice.
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) d.selectNameFilter(filters[FilterIndex - 1]);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  FileName = d.selectedFiles().front().toStdString();
  // Converts back to 1-based; a filter not found gives -1 + 1 = 0, which the range check above
  // ignores next time.
  FilterIndex = int32_t(filters.indexOf(d.selectedNameFilter())) + 1;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- set-up and state

void SetupDocumentEditor(TQRichViewEdit& Editor) {
  Editor.setFrameShape(QFrame::NoFrame);
  // A layout is made only for a parent that has none; an existing one is left to place the editor
  // itself.
  if (QWidget* parent = Editor.parentWidget(); parent && !parent->layout()) {
    auto* l = new QVBoxLayout(parent);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(&Editor);
  }
  Editor.setLineWrapMode(QTextEdit::WidgetWidth);
  Editor.setTabChangesFocus(false);
  Editor.setAcceptRichText(true);
  Editor.setAcceptDrops(true);
  Editor.setUndoRedoEnabled(true);
  Editor.setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
  InstallCurveLinkHandler(*Editor.document());
  InstallControlItemHandler(*Editor.document());
  // The editor is the follower's parent and deletes it, so the pointer the follower keeps does not
  // outlive its target.
  Editor.viewport()->installEventFilter(new LinkFollower(&Editor));
  // Text typed after a picture or a curve link is plain text, not another
  // object. Only at a bare caret: with a selection the format would be
  // applied to the selected text.
  TQRichViewEdit* e = &Editor;
  // Setting the format from inside its own change signal can raise the signal again. That ends by
  // itself, because plainFormat removes exactly what the condition tests for.
  QObject::connect(&Editor, &QTextEdit::currentCharFormatChanged, &Editor, [e](const QTextCharFormat& F) {
    if ((isItemFormat(F) || F.hasProperty(TagProperty)) && !e->textCursor().hasSelection())
      e->setCurrentCharFormat(plainFormat(F));
  });
}

void SetLinkOpener(TLinkOpener Opener) { linkOpener() = std::move(Opener); }

// An empty QTextDocument still has one block and counts its closing paragraph separator as a
// character, hence 1 and not 0. A lone picture makes the count 2, so it is not empty.
bool IsDocumentEmpty(const QTextDocument& Doc) { return Doc.blockCount() <= 1 && Doc.characterCount() <= 1; }
bool IsDocumentEmpty(const TQRichViewEdit& Editor) { return IsDocumentEmpty(*Editor.document()); }

// ---------------------------------------------------------------- printer and page width

std::optional<TPrinterMetrics> CreatePrinterIC(const TEditorPrintSetupRec& Setup) {
  if (printerProvider()) return printerProvider()(Setup);
  try {
    if (QPrinterInfo::availablePrinters().isEmpty()) return std::nullopt;
    // The system may have printers but no default one; the first in the list is taken then.
    QPrinter printer(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().front()
                                                            : QPrinterInfo::defaultPrinter(),
                     QPrinter::HighResolution);
    if (!printer.isValid()) return std::nullopt;
    // The paper is set before the rectangles are read, since their sizes depend on page size and
    // orientation.
    SetPrinterPaper(printer, Setup);
    TPrinterMetrics m;
    m.Resolution = printer.resolution();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    m.PhysicalWidth = paper.width();
    // The unprintable strip at the left edge, in device dots like the width above.
    m.OffsetX = page.left() - paper.left();
    if (m.Resolution <= 0 || m.PhysicalWidth <= 0) return std::nullopt;
    return m;
  } catch (...) {
    return std::nullopt;
  }
}

void SetPrinterICProvider(TPrinterICProvider Provider) { printerProvider() = std::move(Provider); }

void SetPrinterPaper(QPrinter& Printer, const TEditorPrintSetupRec& Setup) {
  // Only orientation 2 is landscape; every other value, 0 included, prints as portrait.
  Printer.setPageSize(platform::PageSizeOfPaperCode(Setup.PaperSize));
  Printer.setPageOrientation(Setup.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Example: 96 pixels per inch, a page 4960 dots wide with offset 100 at 600 dpi, and margins of
// 100 pixels together give 96 * 4860 / 600 = 777.6, less 100 is 677.6, times 1.05 is 711.48, so
// 712.
int32_t EditorPageTextWidth(const TEditorPrintSetupRec& Setup) {
  const std::optional<TPrinterMetrics> m = CreatePrinterIC(Setup);
  if (!m || m->Resolution <= 0) return 0;
  const double s = GetScreenPixelsPerInch();
  const double margins = double(pixels(Setup.Unit, Setup.LeftMargin)) + pixels(Setup.Unit, Setup.RightMargin);
  const double w = std::ceil(1.05 * (s * double(m->PhysicalWidth - m->OffsetX) / m->Resolution - margins));
  // Margins wider than the page give 1 and not 0, because 0 would tell ApplyEditorPageSetup to use
  // screen layout.
  if (!std::isfinite(w) || w < 1) return 1;
  // The cap comes before the cast, since converting a double beyond the range of int32_t is
  // undefined.
  return w > 1e6 ? 1000000 : int32_t(w);
}

void ApplyEditorPageSetup(TQRichViewEdit& Editor, int32_t Mode, const TEditorPrintSetupRec& Setup) {
  if (Mode != 0 && Mode != 1) return;
  const int32_t w = Mode == 1 ? EditorPageTextWidth(Setup) : 0;
  if (w <= 0) {
    Editor.setLineWrapMode(QTextEdit::WidgetWidth);
    Editor.setLineWrapColumnOrWidth(0);
  } else {
    Editor.setLineWrapMode(QTextEdit::FixedPixelWidth);
    Editor.setLineWrapColumnOrWidth(w);
  }
}

// ---------------------------------------------------------------- editing

void SetSelectionTag(TQRichViewEdit& Editor, const std::string& Text) {
  QTextCursor c = Editor.textCursor();
  if (!c.hasSelection()) return;
  const auto [s, e] = wholeItems(*Editor.document(), c.selectionStart(), c.selectionEnd());
  // The selection may hold no fragment at all, for example only a paragraph break between empty
  // paragraphs.
  if (s >= e) return;
  std::string value;
  const bool curveLink = IsCurveLinkTag(Text, value);
  // The cursors made below edit the same document, so their changes join this block and are undone
  // in one step.
  c.beginEditBlock();
  // Fragment by fragment: merging an absent property cannot clear one.
  for (QTextBlock b = Editor.document()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
    // Positions are collected before anything is changed: setting a format can split or merge
    // fragments, which would upset the iterator. Formatting does not move characters, so the
    // stored positions stay valid.
    std::vector<std::pair<int, int>> frags;
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().position() >= s && it.fragment().position() < e)
        frags.emplace_back(it.fragment().position(), it.fragment().length());
    for (auto [pos, len] : frags) {
      QTextCursor r(Editor.document());
      r.setPosition(pos);
      r.setPosition(pos + len, QTextCursor::KeepAnchor);
      QTextCursor probe(Editor.document());
      probe.setPosition(pos + 1);  // the format of the character at pos
      QTextCharFormat f = probe.charFormat();
      if (Text.empty()) {
        f.clearProperty(TagProperty);
        f.clearProperty(QTextFormat::IsAnchor);
        f.clearProperty(QTextFormat::AnchorHref);
      } else {
        f.setProperty(TagProperty, QString::fromStdString(Text));
        // An ordinary tag is also the address LinkFollower reads through anchorAt. A curve-link
        // tag is no address, so it is stored as a tag only.
        if (!curveLink) {
          f.setAnchor(true);
          f.setAnchorHref(QString::fromStdString(Text));
        }
      }
      r.setCharFormat(f);
    }
  }
  c.endEditBlock();
}

// Text style 0 must exist in the editor's style table; it is read before anything else is checked.
void ResetToNormalFont(TQRichViewEdit& Editor) {
  QTextDocument& doc = *Editor.document();
  const QTextCharFormat normal = TQRichViewEdit::CharFormatOf(Editor.Style().TextStyles[0], 0);
  QTextCursor c = Editor.textCursor();
  std::pair<int, int> range{0, 0};
  if (c.hasSelection()) range = wholeItems(doc, c.selectionStart(), c.selectionEnd());
  // Reached without a selection, and also when the selection covers only paragraph breaks; both
  // change just the typing format.
  if (range.first >= range.second) {
    Editor.setCurrentCharFormat(normal);
    QTextCursor probe(&doc);
    probe.setPosition(c.position());
    // A cursor's charFormat describes the character before it, so the probe sees the link just
    // left of the caret. The blank inserted below gives the caret ordinary text to stand behind,
    // so typing no longer takes its format from the link.
    const bool afterLink = c.position() > 0 && doc.characterAt(c.position() - 1) == QChar::ObjectReplacementCharacter &&
                           IsCurveLinkFormat(probe.charFormat());
    if (afterLink) {
      c.insertText(" ", normal);
      Editor.setTextCursor(c);
    }
    return;
  }
  const int anchor = c.anchor(), pos = c.position();
  c.beginEditBlock();
  for (QTextBlock b = doc.findBlock(range.first); b.isValid() && b.position() < range.second; b = b.next()) {
    std::vector<std::pair<int, int>> frags;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // Pictures and inline objects are skipped and keep their format, tag included: the normal
      // format would wipe the object type or picture name that makes them what they are.
      if (fr.position() >= range.first && fr.position() < range.second && !isItemFormat(fr.charFormat()))
        frags.emplace_back(fr.position(), fr.length());
    }
    for (auto [p, len] : frags) {
      QTextCursor r(&doc);
      r.setPosition(p);
      r.setPosition(p + len, QTextCursor::KeepAnchor);
      r.setCharFormat(normal);  // style 0, no tag
    }
  }
  // Styles no run uses any more are left in the table: indices stored in
  // other documents and the undo stack still name them.
  c.endEditBlock();
  // Anchor and position are restored separately, so a selection made backwards keeps its
  // direction. Only formats changed, so both numbers are still right.
  QTextCursor sel(&doc);
  sel.setPosition(anchor);
  sel.setPosition(pos, QTextCursor::KeepAnchor);
  Editor.setTextCursor(sel);
  doc.setModified(true);
}

QTextFrame* PlaceCaretAt(TQRichViewEdit& Editor, int X, int Y) {
  const QTextCursor c = Editor.cursorForPosition(QPoint(X, Y));
  Editor.setTextCursor(c);
  return c.currentFrame();
}

// Bit i picks line i: Warnings 5 has bits 0 and 2 set and lists "Unknown picture" and "Unknown
// style". Some bits share a text, so a line can appear twice; bits above 7 add no line.
std::string ReadingWarningsText(TRVReadWarnings Warnings, const std::string& Prefix) {
  static const char* const lines[8] = {"Unknown picture",   "Unknown graph",     "Unknown style",
                                       "Unknown symbol",    "Character problem", "Character problem",
                                       "Invalid picture",   "Unknown style"};
  if (Warnings == 0) return {};
  std::string out = Prefix + "\n";
  for (int i = 0; i < 8; ++i)
    if (Warnings & (1u << i)) out += std::string(lines[i]) + "\n";
  return out;
}

// ---------------------------------------------------------------- recent folders and pictures

void StoreRecentPath(const std::string& Section, const std::string& Folder, int32_t FilterIndex, int32_t Kind) {
  try {
    std::unique_ptr<TIniFile> ini = OpenUserIniFile();
    ini->WriteString(Section, "RecentPath_" + kindName(Kind), Folder);
    ini->WriteInteger(Section, "LastFilterIndex_" + kindName(Kind), FilterIndex);
  } catch (...) {
  }
}

void LoadRecentPath(const std::string& Section, std::string& Folder, int32_t& FilterIndex, int32_t Kind) {
  try {
    std::unique_ptr<TIniFile> ini = OpenUserIniFile();
    const std::string docs = SettingsDocumentsFolder();
    // The default covers a missing key only; a key stored with an empty value is caught by the
    // next line.
    Folder = ini->ReadString(Section, "RecentPath_" + kindName(Kind), docs);
    if (Folder.empty()) Folder = docs;
    // The caller's value goes in as the default, so FilterIndex must be initialised before the
    // call.
    FilterIndex = ini->ReadInteger(Section, "LastFilterIndex_" + kindName(Kind), FilterIndex);
  } catch (...) {
    // Looking up the documents folder can itself be what failed, so it is tried again under its
    // own guard, and the folder ends up empty if it fails twice.
    try {
      Folder = SettingsDocumentsFolder();
    } catch (...) {
      Folder.clear();
    }
    FilterIndex = 0;
  }
}

// The label's own parenthesis is cut and rebuilt from the pattern half, as Qt reads patterns from
// there, separated by blanks: "All (*.jpg;*.jpeg...)" becomes "All (*.jpg *.jpeg ...)".
QStringList PictureDialogFilters() {
  const QStringList parts = QString::fromLatin1(SPictureFilter).split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    QString text = parts[i];
    const qsizetype open = text.indexOf(u'(');
    if (open > 0) text = text.left(open).trimmed();
    out << text + " (" + patterns + ")";
  }
  return out;
}

// A filter left with no pattern is dropped and later ones move up. The remembered filter index
// counts in this shorter list, so it can mean another filter once the set of decodable formats
// changes.
QStringList DecodablePictureDialogFilters() {
  const QList<QByteArray> formats = QImageReader::supportedImageFormats();
  QStringList out;
  for (const QString& f : PictureDialogFilters()) {
    const qsizetype open = f.lastIndexOf(u'('), close = f.lastIndexOf(u')');
    if (open < 0 || close <= open) continue;
    QStringList kept;
    for (const QString& pattern : f.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts)) {
      // The text after the last dot, in lower case as Qt lists its formats: "*.jpg" is looked up
      // as "jpg".
      const QString ext = pattern.section(u'.', -1).toLower();
      if (formats.contains(ext.toLatin1())) kept << pattern;
    }
    if (!kept.isEmpty()) out << f.left(open).trimmed() + " (" + kept.join(u' ') + ")";
  }
  return out;
}

void SetPictureFileChooser(TPictureFileChooser Chooser) { pictureChooser() = std::move(Chooser); }

bool InsertPictureFile(TQRichViewEdit& Editor, const std::string& FileName, std::string& Error) {
  QImageReader r(QString::fromStdString(FileName));
  r.setAutoTransform(true);
  // The size is asked for before decoding, so an oversized picture is refused without allocating
  // its pixels. Some formats cannot tell it in advance; for those InsertPictureImage checks the
  // decoded image.
  const QSize s = r.size();
  if (s.isValid() && (s.width() > kMaxPictureSide || s.height() > kMaxPictureSide ||
                      int64_t(s.width()) * s.height() > kMaxPicturePixels)) {
    Error = "The picture is too large";
    return false;
  }
  QImage img;
  if (!r.read(&img) || img.isNull()) {
    Error = r.errorString().toStdString();
    return false;
  }
  // The image is known not to be null here, so the size bounds are the only reason left for a
  // refusal.
  if (!InsertPictureImage(Editor, img, QFileInfo(QString::fromStdString(FileName)).fileName())) {
    Error = "The picture is too large";
    return false;
  }
  return true;
}

bool InsertPictureImage(TQRichViewEdit& Editor, const QImage& Image, const QString& Name) {
  if (Image.isNull() || Image.width() > kMaxPictureSide || Image.height() > kMaxPictureSide ||
      int64_t(Image.width()) * Image.height() > kMaxPicturePixels)
    return false;
  QTextDocument& doc = *Editor.document();
  // Another picture of that name keeps its own.
  QString name = Name;
  // Names are tried as "a.png", "a.png-2", "a.png-3" until one is free. The contents are not
  // compared, so inserting the same file twice stores it twice.
  for (int n = 2; doc.resource(QTextDocument::ImageResource, QUrl(name)).isValid(); ++n)
    name = Name + "-" + QString::number(n);
  doc.addResource(QTextDocument::ImageResource, QUrl(name), Image);
  QTextImageFormat f;
  f.setName(name);
  // The picture takes over the text style number at the caret, so its run names a style as the
  // text around it does.
  const QTextCharFormat cur = Editor.textCursor().charFormat();
  f.setProperty(TQRichViewEdit::TextStyleNoProperty, cur.intProperty(TQRichViewEdit::TextStyleNoProperty));
  QTextCursor c = Editor.textCursor();
  c.insertImage(f);
  Editor.setTextCursor(c);
  return true;
}

bool InsertPictureFromFile(const std::string& Section, TQRichViewEdit& Editor) {
  std::string folder;
  // Filter 1 is the starting choice when the settings hold no index.
  int32_t index = 1;
  LoadRecentPath(Section, folder, index, rpkPicture);
  std::string file;
  // Either way folder and index go in as the starting point, and index comes back as the user's
  // choice to be stored below.
  const bool ok = pictureChooser() ? pictureChooser()(folder, index, file) : runPictureDialog(folder, index, file);
  if (!ok || file.empty()) return false;
  folder = std::filesystem::path(file).parent_path().string();
  std::string error;
  if (!InsertPictureFile(Editor, file, error)) {
    ShowOpenFileError(file, error);
    // True although nothing was inserted, since the answer only says the dialog was confirmed.
    // Returning here also keeps the folder of a failed file from being remembered.
    return true;
  }
  StoreRecentPath(Section, folder, index, rpkPicture);
  SendToMainForm(0);
  return true;
}

// The gaps leave out the digits (48 to 57) and the control characters with the no-break space (127
// to 160).
QString GetSymbolCharacters() {
  QString s;
  for (int c = 32; c <= 47; ++c) s += QChar(c);
  for (int c = 58; c <= 126; ++c) s += QChar(c);
  for (int c = 161; c <= 254; ++c) s += QChar(c);
  return s;
}

}  // namespace kelo
