#pragma once
// Base classes of the program's dialogs and document windows.
#include <QDialog>
#include <cstdint>

namespace kelo {

// Every dialog derives from this: F1 opens the help at the form's help context.
class TForm_HelpBase : public QDialog {
 public:
  explicit TForm_HelpBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  // Help context number of the form (0: none, the help contents are shown).
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t context) { FHelpContext = context; }

 protected:
  bool event(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  int32_t FHelpContext = 0;
};

class TForm_LinkBase;

// Notified when a linked window closes for good.
class TLinkObject {
 public:
  virtual ~TLinkObject() = default;
  virtual void LinkedFormClosed(TForm_LinkBase* form) = 0;
};

// A window that others link to by identifier (graphs, curve windows ...).
class TForm_LinkBase : public TForm_HelpBase {
 public:
  explicit TForm_LinkBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  uint64_t LinkId() const { return FLinkId; }
  void SetLinkId(uint64_t id) { FLinkId = id; }
  int32_t WindowNumber() const { return FWindowNumber; }
  TLinkObject* Link() const { return FLink; }
  void SetLink(TLinkObject* link) { FLink = link; }
  // Draws the next window number and a fresh link id (again for a window whose
  // restored id duplicates another's).
  void AssignLinkIds();
  virtual void LinkChanged() {}
  // Window numbers run over the whole run; the first window gets 1.
  static int32_t LastWindowNumber();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  uint64_t FLinkId = 0;
  int32_t FWindowNumber = 0;
  TLinkObject* FLink = nullptr;
};

}  // namespace kelo
