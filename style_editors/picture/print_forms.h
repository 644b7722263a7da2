#pragma once
// Printing dialogs: "Print Control" (TForm_PrintBase) shows and remembers the
// printer, its paper size and orientation and runs one print job; "Printing..."
// (TForm_PrintAbort) is shown while the job runs; "Printing Picture"
// (TForm_PicturePrint) prints one picture at its physical screen size through
// the page printer TPrintingPicture.
//
// The printer choice, paper size ("PageSize", paper codes of print_setup.h) and
// orientation ("Orientation", 1 portrait, 2 landscape) live in the settings
// section "Printer Settings" and are written only when the page set-up is
// confirmed. "PDF file" prints without a printer.
#include <QPicture>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ui/forms.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPaintDevice;
class QPainter;
class QPrinter;
class QPushButton;

namespace kelo {

// "Printing...": a status line and "&Cancel" (also Esc) that marks the job aborted.
class TForm_PrintAbort : public TForm_HelpBase {
 public:
  explicit TForm_PrintAbort(QWidget* Parent = nullptr);
  QLabel* StatusPane;
  QPushButton* Button_Esc;
  void SetStatus(const std::string& Text);
  bool IsAborted() const { return Aborted_; }
  void Button_AbortClick();
  void Reset() { Aborted_ = false; }

 protected:
  void reject() override { Button_AbortClick(); }

 private:
  bool Aborted_ = false;
};

// "Print Control": the base of the print dialogs.
class TForm_PrintBase : public TForm_HelpBase {
 public:
  TForm_PrintBase(QWidget* Owner, const std::string& Title);
  ~TForm_PrintBase() override;

  QGroupBox* Group_Printer;
  QComboBox* Combo_Printer_Name;  // the printer list; its entry is the current printer
  QLabel* Label_Printer_PageSize;
  QLabel* Label_Printer_Orientation;
  QPushButton* Button_Setup;
  QPushButton* Button_Print;
  QPushButton* Button_Esc;
  QPushButton* Button_Help;

  // Reads "Printer Settings" and applies them to the current printer (the
  // form's create step; the constructor runs it).
  void FormCreate();
  // The page set-up dialog of the current printer; confirmed, its paper and
  // orientation are shown and written to the settings with the printer's name.
  void Button_SetupClick();
  // Runs the job; closes the dialog when it ran, shows an error and stays open when it failed.
  void Button_Print_Click();
  void Button_HelpClick();
  // Another printer of the list becomes the current one.
  void Combo_Printer_Change();
  bool IsAborted() const;

  const std::string& Title() const { return Title_; }
  QPrinter& Printer() { return *Printer_; }
  int32_t PaperCode() const { return PaperCode_; }
  int32_t OrientationCode() const { return Orientation_; }
  TForm_PrintAbort& PrintAbort() { return *PrintAbort_; }
  // The PDF file of the last job into "PDF file".
  const std::string& LastPdfFile() const { return LastPdf_; }

 protected:
  // Draws the job on the printer's page (empty in the base).
  virtual void Print(QPainter& Painter, QPrinter& Printer);

 private:
  void selectPrinter(const QString& Name);
  void applyPaper();
  void showLabels();
  void setControlsEnabled(bool On);

  TForm_PrintAbort* PrintAbort_;
  std::string Title_;
  std::unique_ptr<QPrinter> Printer_;
  int32_t PaperCode_ = 9;
  int32_t Orientation_ = 1;
  std::string LastPdf_;
  bool Filling_ = false;
};

// What the picture print dialog prints: a vector picture of Size pixels made
// at Dpi pixels per inch (the screen's).
struct TPrintPicture {
  QPicture Picture;
  QSize Size;
  QPoint Dpi{96, 96};
  bool IsEmpty() const { return Picture.isNull() || Size.isEmpty(); }
};

// Where a picture of w x h pixels at the screen's resolution lies on a page of
// W x H device pixels: its physical size at the printer's resolution,
// horizontally centred, its top a quarter of the free height down. Never
// scaled to fit: a larger picture extends past the page.
struct TPicturePlacement {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TPicturePlacement&, const TPicturePlacement&) = default;
};
TPicturePlacement PlacePicture(QSize Picture, QSize Page, QPoint ScreenDpi, QPoint PrinterDpi);

// The page printer base: a heading and a title.
class TPrintingBase {
 public:
  TPrintingBase(std::string Heading, std::string Title) : Heading(std::move(Heading)), Title(std::move(Title)) {}
  virtual ~TPrintingBase() = default;
  std::string Heading, Title;
};

class TPrintingPicture : public TPrintingBase {
 public:
  using TPrintingBase::TPrintingBase;
  // Draws Picture on the painter's Page (a printer, or any device with a
  // resolution); nothing for an empty picture.
  void DrawPicture(QPainter& Painter, QPaintDevice& Page, const TPrintPicture& Picture);
};

// "Printing Picture".
class TForm_PicturePrint : public TForm_PrintBase {
 public:
  TForm_PicturePrint(QWidget* Owner, const std::string& Title);
  TPrintPicture Picture;

 protected:
  void Print(QPainter& Painter, QPrinter& Printer) override;
};

// Prints a copy of Picture through the picture print dialog, run modally.
void PrintMetafile(QWidget* Owner, const TPrintPicture& Picture);

}  // namespace kelo
