/*
 * Wraps one plain-text memo as an embeddable notes page and ties its text to the project's
 * modified state. The constructor builds the memo, connects its change signal and then calls
 * Reset, which leaves it empty in the default font. User edits and SetText pass through
 * textChanged to MemoChange, which tells the main window's sink. Reset and LoadFromStream block
 * that signal, so clearing or loading the page does not count as an edit.
 */
#include "app/docwin/wekdoc.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "platform/main_window_sink.h"

namespace kelo {

namespace {
// The memo widget keeps its text 8 pixels off its left edge.
class TNotesMemo : public QPlainTextEdit {
 public:
  explicit TNotesMemo(QWidget* Parent) : QPlainTextEdit(Parent) {}
  // setViewportMargins is protected in Qt, which is why the memo needs a subclass.
  void SetLeftMargin(int Px) { setViewportMargins(Px, 0, 0, 0); }
};
}  // namespace

TForm_WekDoc::TForm_WekDoc(QWidget* Owner, QMenu* PopupMenu) : TForm_HelpBase(Owner, Qt::Widget) {
  setWindowFlags(Qt::Widget);  // a page inside its window, never a window of its own
  setObjectName("Form_WekDoc");
  setWindowTitle("Editor");
  setFont(QFont("Verdana"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FMemo = new TNotesMemo(this);
  FMemo->setObjectName("Memo");
  FMemo->setFrameShape(QFrame::NoFrame);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setTabChangesFocus(false);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setAutoFillBackground(true);
  lay->addWidget(FMemo);
  // The menu is only borrowed and its pointer is captured, so it must live as long as the memo can
  // ask for it; with a null menu the memo keeps Qt's own context menu.
  if (PopupMenu) {
    FMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FMemo, &QWidget::customContextMenuRequested, this,
            [this, PopupMenu](const QPoint& P) { PopupMenu->popup(FMemo->mapToGlobal(P)); });
  }
  // Edits mark the project modified, so that closing asks to save them.
  connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });
  Reset();
}

void TForm_WekDoc::Reset() {
  {
    const QSignalBlocker block(FMemo);
    FMemo->clear();
  }
  ApplyFont(EditorFontDefault());
}

void TForm_WekDoc::ApplyFont(const TEditorFontRec& Font) {
  QFont f(QString::fromStdString(Font.Name.empty() ? std::string("Courier New") : Font.Name));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(Font.Size > 0 ? Font.Size : 10);
  f.setBold(Font.Style & fsBold);
  f.setItalic(Font.Style & fsItalic);
  f.setUnderline(Font.Style & fsUnderline);
  f.setStrikeOut(false);
  FMemo->setFont(f);
  // The distance is in pixels, so it must be worked out again for each font: a space 8 pixels wide
  // gives tab stops every 64.
  FMemo->setTabStopDistance(QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')) * 8);
  QPalette p = FMemo->palette();
  const QPalette standard = QPalette();
  p.setColor(QPalette::Text, Font.Color == clNone ? standard.color(QPalette::Text) : ToQColor(Font.Color));
  const QColor back = Font.BkColor == clNone ? standard.color(QPalette::Base) : ToQColor(Font.BkColor);
  p.setColor(QPalette::Base, back);
  // The strip freed by the left margin lies outside the viewport, so Window takes the same colour
  // as Base to hide the seam.
  p.setColor(QPalette::Window, back);
  FMemo->setPalette(p);
}

void TForm_WekDoc::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(1);
  S.WriteString(Text());
  S.WriteBlockEnd();
}

void TForm_WekDoc::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(1);
  std::string text;
  S.ReadString(text, 0, 0, -1);
  S.ReadBlockEnd();
  const QSignalBlocker block(FMemo);
  FMemo->setPlainText(QString::fromStdString(text));
}

void TForm_WekDoc::ClearModified() { FMemo->document()->setModified(false); }
bool TForm_WekDoc::IsModified() const { return FMemo->document()->isModified(); }

std::string TForm_WekDoc::Text() const { return FMemo->toPlainText().toStdString(); }

void TForm_WekDoc::SetText(const std::string& Text) { FMemo->setPlainText(QString::fromStdString(Text)); }

void TForm_WekDoc::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  // The cast holds because the constructor creates FMemo as a TNotesMemo.
  static_cast<TNotesMemo*>(FMemo)->SetLeftMargin(8);
}

// Goes straight to QWidget, past TForm_HelpBase, so a key that arrives here is ignored and travels
// on to the parent.
void TForm_WekDoc::keyPressEvent(QKeyEvent* E) { QWidget::keyPressEvent(E); }

// Code 0: the project was modified.
void TForm_WekDoc::MemoChange() {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->SendMessage(platform::wm_MainModified, 0, 0);
}

}  // namespace kelo
