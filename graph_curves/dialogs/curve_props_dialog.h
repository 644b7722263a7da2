#pragma once
// "Curve properties" and "Graph Properties": read-only information dialogs of a
// curves graph (origin, history, data description, integrals). Each class
// remembers the page that was active when its last dialog closed.
#include <QPointer>
#include <cstdint>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace kelo {

class TQGraph_Curves;

// The lines of a page joined for a memo.
QString JoinMemoLines(const TStringVector& Lines);

class TForm_PropertyBase : public TForm_HelpBase {
 public:
  QTabWidget* PageControl() const { return Pages_; }
  QPlainTextEdit* Memo(int32_t Page) const;

 protected:
  TForm_PropertyBase(QWidget* Owner, const QString& Caption, int32_t Context, const QStringList& PageNames,
                     int32_t& RememberedPage);
  void done(int R) override;
  void ActivateRememberedPage();
  QLabel* Image_Curve = nullptr;

 private:
  QTabWidget* Pages_ = nullptr;
  int32_t& Remembered_;
};

class TForm_CurveProperty : public TForm_PropertyBase {
 public:
  TForm_CurveProperty(QWidget* Owner, TQGraph_Curves& Graph);
  static int32_t& LastPage();
};

class TForm_GraphProperty : public TForm_PropertyBase {
 public:
  TForm_GraphProperty(QWidget* Owner, TQGraph_Curves& Graph);
  static int32_t& LastPage();
};

// Installs the two dialogs as the curves graph's properties hooks.
void InstallCurvePropertyDialogs();

}  // namespace kelo
