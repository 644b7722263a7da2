#include "app/docwin/page_parts.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/wekdoc.h"

namespace kelo {

TDocStatusLine::TDocStatusLine(QWidget* Owner) {
  FBar = new QStatusBar(Owner);
  FBar->setObjectName("StatusBar");
  FBar->setSizeGripEnabled(false);
  FPane = new QLabel(FBar);
  FPane->setObjectName("StatusPane_Msg");
  FProgress = new QProgressBar(FBar);
  FProgress->setObjectName("ProgressBar");
  FProgress->setRange(0, 100);
  FProgress->setValue(0);
  FProgress->setTextVisible(false);
  FProgress->setFixedWidth(120);
  FProgress->setMaximumHeight(14);
  FBar->addWidget(FPane, 1);
  FBar->addPermanentWidget(FProgress);
}

void TDocStatusLine::SetText(const std::string& Text, bool RefreshNow) {
  FPane->setText(QString::fromStdString(Text));
  FPane->setToolTip(FPane->text());
  if (RefreshNow) FPane->repaint();
}

void TDocStatusLine::SetProgress(int32_t Percent) { FProgress->setValue(std::clamp(Percent, 0, 100)); }

void TDocStatusLine::Clear() {
  FPane->clear();
  FPane->setToolTip(QString());
  FProgress->setValue(0);
}

void DeletePagesFrom(QTabWidget* Pages, int First) {
  for (int i = Pages->count() - 1; i >= First; --i) {
    QWidget* w = Pages->widget(i);
    Pages->removeTab(i);
    delete w;
  }
}

void KeepFirstPages(QTabWidget* Pages, int Count) {
  QTabBar* bar = Pages->tabBar();
  for (int i = 0; i < Pages->count() && i < Count; ++i) {
    bar->setTabButton(i, QTabBar::RightSide, nullptr);
    bar->setTabButton(i, QTabBar::LeftSide, nullptr);
  }
}

TForm_WekDoc* AddNotesPage(QTabWidget* Pages, QMenu* DocMenu, QWidget*& Sheet) {
  Sheet = new QWidget(Pages);
  Sheet->setObjectName("TabSheet_Doc");
  auto* lay = new QVBoxLayout(Sheet);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* doc = new TForm_WekDoc(Sheet, DocMenu);
  doc->setWindowFlags(Qt::Widget);
  lay->addWidget(doc);
  Pages->addTab(Sheet, "Doc");
  return doc;
}

}  // namespace kelo
