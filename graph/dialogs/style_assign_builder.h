#pragma once
// The common build of the "Assigning ... Styles" dialogs: an "Assign" page
// (style list, current name, the dialog's own side controls around Assign and
// Undo) and a "copy to the style manager" page, with OK and Help. The dialog
// class brings the named controls and AssignSelected, Undo and CopyAndClose.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "foundation/ui/procs.h"

namespace kelo {

// The texts that tell the assign dialogs apart.
struct TAssignDialogTexts {
  const char* Intro;
  const char* NameCaption;
  const char* AssignCaption;
  const char* AssignTab;
  std::string CopyText;
  const char* CopyTab;
};

// The assign dialogs: an "Assign" page (style list, current name, the
// dialog's own side controls around Assign and Undo) and a "copy to the style
// manager" page, with OK and Help.
template <typename Dialog, typename SideTop, typename SideBottom>
void buildAssignDialog(Dialog& D, const TAssignDialogTexts& T, SideTop&& FillSideTop, SideBottom&& FillSideBottom) {
  auto* Main = new QVBoxLayout(&D);
  D.PageControl = new QTabWidget(&D);
  Main->addWidget(D.PageControl);

  auto* Assign = new QWidget(D.PageControl);
  auto* al = new QVBoxLayout(Assign);
  al->addWidget(new QLabel(T.Intro, Assign));
  auto* nameRow = new QHBoxLayout();
  nameRow->addWidget(new QLabel(T.NameCaption, Assign));
  D.Label_StyleName = new QLabel("(Not taking part in Style management)", Assign);
  QFont bold = D.Label_StyleName->font();
  bold.setBold(true);
  D.Label_StyleName->setFont(bold);
  nameRow->addWidget(D.Label_StyleName, 1);
  al->addLayout(nameRow);
  auto* body = new QHBoxLayout();
  auto* listCol = new QVBoxLayout();
  auto* listLabel = new QLabel("&Styles from style-manager", Assign);
  D.Listbox_Styles = new QListWidget(Assign);
  listLabel->setBuddy(D.Listbox_Styles);
  listCol->addWidget(listLabel);
  listCol->addWidget(D.Listbox_Styles, 1);
  body->addLayout(listCol, 1);
  auto* side = new QVBoxLayout();
  FillSideTop(Assign, side);
  D.Button_Assign = new QPushButton(T.AssignCaption, Assign);
  D.Button_Undo = new QPushButton("Undo", Assign);
  D.Button_Undo->setEnabled(false);
  side->addWidget(D.Button_Assign);
  side->addWidget(D.Button_Undo);
  side->addStretch(1);
  FillSideBottom(Assign, side);
  body->addLayout(side);
  al->addLayout(body, 1);
  D.PageControl->addTab(Assign, T.AssignTab);

  auto* Copy = new QWidget(D.PageControl);
  auto* cl = new QVBoxLayout(Copy);
  cl->addWidget(new QLabel(QString::fromStdString(T.CopyText).replace('\r', '\n'), Copy));
  cl->addStretch(1);
  D.Button_Copy = new QPushButton("&Copy to clipboard and close", Copy);
  D.Check_OpenManager = new QCheckBox("&Open style-manager after copy and close", Copy);
  D.Check_OpenManager->setChecked(true);
  auto* copyRow = new QHBoxLayout();
  copyRow->addWidget(D.Button_Copy);
  copyRow->addStretch(1);
  cl->addLayout(copyRow);
  cl->addWidget(D.Check_OpenManager);
  D.PageControl->addTab(Copy, T.CopyTab);

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, &D);
  Main->addWidget(Buttons);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, &D, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::helpRequested, &D, [&D] { ShowHelpFor(4, &D); });
  QObject::connect(D.Button_Assign, &QPushButton::clicked, &D, [&D] { D.AssignSelected(); });
  QObject::connect(D.Listbox_Styles, &QListWidget::itemDoubleClicked, &D, [&D] { D.AssignSelected(); });
  QObject::connect(D.Button_Undo, &QPushButton::clicked, &D, [&D] { D.Undo(); });
  QObject::connect(D.Button_Copy, &QPushButton::clicked, &D, [&D] { D.CopyAndClose(); });
}

}  // namespace kelo
