#pragma once
// TForm_Editor: the document window of window kind 5, a rich-text document
// of formatted text, pictures and links. Its tool bar follows the caret; the
// main window's editor actions reach it through the action router; the
// document travels in the window's block in our rich-document format.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "foundation/ui/editorrecords.h"
#include "foundation/ui/richeditstyles.h"
#include "platform/qt/action_router.h"

class QButtonGroup;
class QComboBox;
class QMenu;
class QMimeData;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;

namespace kelo {

class TQRichViewEdit;
class TEditorStyleValue;
class TForm_EditorFont;
class TForm_EditorParagraph;
class TGraphStyle_Editor;
class TPanel_GraphBase;
class TSymbolButton;
class TTextColourButton;

// Private messages of the editor window (posted to itself as TGraphMessageEvent).
constexpr uint32_t CM_EditorGraphPanel = 0xA711;   // wParam panel kind; creates a graph panel being read
constexpr uint32_t CM_EditorFileDeferred = 0xA712;  // wParam 1 RTF, 2 text; lParam 0 export, 1 import
constexpr uint32_t CM_EditorCaretToPoint = 0xA713;  // wParam x, lParam y (viewport coordinates)

// Chooses the file of an import (Save false) or export: starts in Folder with
// the 1-based FilterIndex (1 RTF, 2 text); on OK fills FileName and
// FilterIndex and answers true. Tests replace the dialog; an empty function
// restores it.
using TEditorFileChooser =
    std::function<bool(bool Save, const std::string& Folder, int32_t& FilterIndex, std::string& FileName)>;
void SetEditorFileChooser(TEditorFileChooser Chooser);

// The graphs a document gets from a document window (graph windows only), and
// from project-tree nodes: a window node its window's, a folder node those of
// every window below it, in tree order.
void CollectGraphsOfWindow(QWidget* Window, std::vector<TQGraph_Base*>& List);
void CollectGraphsOfTreeNodes(const std::vector<QTreeWidgetItem*>& Nodes, std::vector<TQGraph_Base*>& List);

class TForm_Editor : public TForm_Wek_Base, public IActionTarget {
 public:
  TForm_Editor(QWidget* MainWindow, int32_t CreateMode);
  ~TForm_Editor() override;

  // The editor menu becomes the rich-text control's pop-up menu; the others
  // go to embedded graphs.
  void SetMenus(QMenu* EditorMenu, QMenu* GraphMenu, QMenu* ContourMenu, QMenu* LegendMenu);

  TQRichViewEdit* Editor() const { return FEditor; }
  const std::string& FileName() const { return FFileName; }
  int32_t GraphSizing() const { return FGraphSizing; }
  int32_t LoadApply() const { return FLoadApply; }
  bool IsReadOnly() const;
  // The page set-up of the control's editor style.
  TEditorPrintSetupRec& PrintSetup();

  // The control's editor style as a graph style (a copy), and taking one back.
  std::unique_ptr<TGraphStyle_Editor> StyleCopy();
  void TakeStyle(const TGraphStyle_Editor& Style);

  // ---- graphs
  // Inserts a copy of Graph at the caret (nothing when read-only).
  void InsertGraph(TQGraph_Base* Graph);
  // Deselects, inserts each graph in order, then formats once.
  void InsertGraphList(const std::vector<TQGraph_Base*>& Graphs);
  void InsertGraphsOfWindow(QWidget* Window);
  void InsertGraphsOfTreeNodes(const std::vector<QTreeWidgetItem*>& Nodes);
  // Panel kinds as bits (1 << kind); 0 accepts every kind.
  bool HasGraphs(uint32_t Kinds, bool SelectionOnly) const;
  bool CollectGraphPanels(uint32_t Kinds, bool SelectionOnly, std::vector<TPanel_GraphBase*>& List) const;
  // The printing command: the print dialog with preview; its page set-up
  // becomes the editor style's, also after Cancel. Nothing for an empty document.
  bool PrintDocument();

  TForm_EditorFont* FontDialog = nullptr;
  TForm_EditorParagraph* ParagraphDialog = nullptr;

  // Shows an RTF file read-only (the start document).
  void OpenReadOnly(const std::string& FileName);
  // Follows a link's tag as a Ctrl+click does.
  void FollowLink(const std::string& Tag);

  // ---- commands
  // Text style conversions: 1 bold, 2 italic, 3 underline (from the tool
  // buttons), 4 font dialog, 5 PendingFontSize, 6 default font, 7 the
  // selector's colour. Applied to the selection, else to text typed next.
  void ApplyStyleConversion(int32_t Code);
  // Paragraph conversions: 1 alignment from the buttons, 2 paragraph dialog, 3 default.
  void ApplyParaStyleConversion(int32_t Code);
  // What the font (code 4) and paragraph (code 2) conversions take from their
  // dialog: the default style, or the dialog's values stored into a copy.
  template <class TStyle>
  struct TStyleChoice {
    bool UseDefault;  // no default initialiser: clang 14 cannot generate code for one here
    std::function<void(TStyle&)> Store;
  };
  void SetFontChoice(TStyleChoice<TRVTextStyle> Choice) { FFontChoice = std::move(Choice); }
  void SetParaChoice(TStyleChoice<TRVParaStyle> Choice) { FParaChoice = std::move(Choice); }
  // The style number conversion Code makes of text style From (adds a style when needed).
  int32_t ConvertTextStyle(int32_t From, int32_t Code);
  int32_t ConvertParaStyle(int32_t From, int32_t Code);
  void SetPendingFontSizeText(const std::string& Text);  // the size box's click
  void SetTextColour(const QColor& Colour);              // the colour selector's choice, applied
  void InsertSymbol(const QString& Character);
  // Sizes the selected graphs (0 one third, 1 one half, 2 full width).
  void SizeGraphs(int32_t Choice);
  void FindCommand();
  void FindNextCommand();  // on from the caret, then from the start
  void ReplaceCommand();   // replaces every occurrence, as one undo step
  void FontCommand();
  void ParagraphCommand();
  void LayoutCommand();
  void AttachURLCommand();
  void ImportCommand();
  void ExportCommand();
  // The deferred part of both (what message 0xA712 runs).
  void RunDeferredFile(int32_t FilterIndex, bool Import);

  // The tool bar's controls.
  QToolBar* Toolbar = nullptr;
  QToolButton* Btn_LeftJustify = nullptr;
  QToolButton* Btn_CenterJustify = nullptr;
  QToolButton* Btn_Justify = nullptr;
  QToolButton* Btn_Size1 = nullptr;
  QToolButton* Btn_Size2 = nullptr;
  QToolButton* Btn_Size3 = nullptr;
  QToolButton* Btn_Normal = nullptr;
  QToolButton* Btn_Bold = nullptr;
  QToolButton* Btn_Italics = nullptr;
  QToolButton* Btn_Underline = nullptr;
  QToolButton* Btn_DefaultPara = nullptr;
  QComboBox* Combo_FontSize = nullptr;
  TTextColourButton* ColorSelector = nullptr;
  TSymbolButton* CharacterSelector = nullptr;
  QWidget* Panel_Editor = nullptr;

  // ---- document-window slots
  bool ConfirmClose() override;
  void SaveToStream(TQStreamer& S) override;
  bool LoadFromStream(TQStreamer& S, bool ApplyIds) override;
  void AfterLoad(bool Flag) override;
  void ClearModified() override;
  bool IsEditor(QWidget* Control) override;
  bool UpdateLegendsAction(QAction* Action) override;
  bool ExecuteLegendsAction(QObject* Argument) override;
  bool UpdateAction(QAction* Action) override;
  bool ExecuteAction(QAction* Action) override;

 protected:
  bool event(QEvent* E) override;
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void ApplyDocumentStyle(const TGraphStyle_Editor& Style);
  // Reads FileName (Rich Text, else plain text) into the editor under a progress
  // job whose dialog, with Cancel, shows when it takes more than a moment.
  // FreshStyles: the document starts from the editor's styles that its text uses.
  // False when cancelled: the editor keeps what it had. Reading errors are raised.
  bool loadFile(const std::string& FileName, bool Rtf, bool FreshStyles);
  void buildToolbar();
  void doShow();
  void syncToolbarToText();
  void syncToolbarToPara();
  void enableToolbar();
  void showSizingButton();
  void contentChanged();
  void fontSizeClick();
  void formatQuietly();
  // The selection's runs (else text typed next) get the style Convert makes of theirs.
  void convertTextStyles(const std::function<int32_t(int32_t From)>& Convert);
  void panelClick(TPanel_GraphBase* Panel);
  TPanel_GraphBase* createPanel(int32_t Kind);
  bool acceptsDrag(const QMimeData* Data) const;
  void dropGraphs(const QMimeData* Data, const QPoint& Pos);
  TEditorStyleValue& editorStyle();

  TQRichViewEdit* FEditor = nullptr;
  std::string FFileName;
  QPointer<QMenu> FGraphMenu, FLegendMenu, FContourMenu;
  bool FUpdating = false;
  int32_t FPendingFontSize = 10;
  int32_t FGraphSizing = 2;
  int32_t FLoadApply = 0;
  int32_t FQuiet = 0;  // programmatic changes: no modified notification
  QColor FTextColour = Qt::red;
  QString FFindText;
  bool FFindCase = false;
  std::optional<TStyleChoice<TRVTextStyle>> FFontChoice;
  std::optional<TStyleChoice<TRVParaStyle>> FParaChoice;
  QButtonGroup* FAlignGroup = nullptr;
  QButtonGroup* FSizeGroup = nullptr;
  // Without a style manager the control's editor style has no page set-up of its own.
  TEditorPrintSetupRec FOwnPrintSetup;
};

}  // namespace kelo
