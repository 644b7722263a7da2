/*
 * Runs three modal dialogs that give a style from the style manager to a graph's layout, to
 * selected annotations or to a rich text editor. Each one saves the present look in its
 * constructor, builds its pages with buildAssignDialog, fills the list from the manager and
 * selects the row of the current style name. Assigning changes the target at once, and Undo puts
 * the saved look back. The Show functions do nothing without a global style manager; after the
 * modal run they turn the Assigned flag into their result. Copying goes through one replaceable
 * clipboard writer, and the test graph window likewise comes from a replaceable factory.
 */
#include "graph/dialogs/style_assign_dialogs.h"

#include "graph/dialogs/style_assign_builder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "graph/annot/graph_annot.h"
#include "graph/base/graph_messages.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/base/qgraph_base.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/style_manager.h"
#include "platform/main_window_sink.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {
// Held as a function-local static, so it exists from the first call on, even when a writer is
// registered during static initialisation. While it is empty, WriteStyleToClipboard takes its
// default path.
TStyleClipboardWriter& clipboardWriter() {
  static TStyleClipboardWriter w;
  return w;
}

// The message carries bare addresses as integers, so Style and Graph must be alive while the
// receiver handles it. Without a main window sink nothing is sent.
void tellMainWindow(const TGraphStyle_Base& Style, const TQGraph_Base& Graph) {
  if (platform::IMainWindowSink* Sink = platform::MainWindowSink())
    Sink->SendMessage(CM_GraphStyleAssigned, reinterpret_cast<int64_t>(&Style), reinterpret_cast<int64_t>(&Graph));
}

// A clipboard that cannot be written is reported; the dialog stays open.
bool copyStyle(const TGraphStyle_Base& Style) {
  try {
    // WriteStyleToClipboard returns true on both of its paths; a failure arrives as an exception,
    // which becomes false here so that the callers skip accept().
    return WriteStyleToClipboard(Style);
  } catch (const std::exception& E) {
    platform::UIServices().MessageDlg(E.what(), platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
    return false;
  }
}
}  // namespace

// Replaces the writer for the whole process; an empty Writer brings the default path back.
void SetStyleClipboardWriter(TStyleClipboardWriter Writer) { clipboardWriter() = std::move(Writer); }

bool WriteStyleToClipboard(const TGraphStyle_Base& Style) {
  if (clipboardWriter()) {
    clipboardWriter()(Style);
    return true;
  }
  // The clipboard list writes the style; it does not change it.
  CopyStyleToClipboard(const_cast<TGraphStyle_Base&>(Style));
  return true;
}

// Lines end in '\r' here; buildAssignDialog turns them into '\n' for its label, so another user of
// this text has to convert them too.
std::string StyleCopyExplanation(const std::string& Subject, const std::string& Target) {
  return "Via the clipboard the " + Subject + " can be assigned to\r" +
         "a style in the Style-Manager. \r"
         "\r"
         "Steps to take:\r"
         "\r"
         "- Click the \"Copy\" button below.\r"
         "- Open the Style-Manager (menu Preferences)\r"
         "- Issue Paste. \r"
         "- The Paste-Dialog opens and lets you select, \r"
         "  whether to create a new Style or update any selected one.\r"
         "  \r"
         "Alternatively paste the Style into " +
         Target;
}

// ====================================================================== test graph

namespace {

// One graph of the chosen kind: what the dialogs show without the style editors.
class TPlainTestGraph : public TTestGraphWindow {
 public:
  explicit TPlainTestGraph(QWidget* Parent) : TTestGraphWindow(Parent) {
    setWindowTitle("Test graph");
    auto* Lay = new QVBoxLayout(this);
    Lay->setContentsMargins(0, 0, 0, 0);
    // Owned by this window through the Qt parent; FGraph is only a plain pointer to it.
    FGraph = new TQGraph_Base(this);
    Lay->addWidget(FGraph);
    resize(360, 260);
  }
  void ShowStyle(int32_t GraphKind, const TGraphStyle_Layout& Style) override {
    // The kind is set before the style is copied, so the style's values win over whatever the
    // change of kind does to the layout. Changed() comes last, when both are in place.
    FGraph->SetGraphKind(GraphKind);
    CopyFrom(FGraph->Layout(), Style, false);
    FGraph->Changed();
  }
  TQGraph_Base& Graph() override { return *FGraph; }

 private:
  TQGraph_Base* FGraph;
};

TTestGraphWindowFactory& testGraphFactory() {
  static TTestGraphWindowFactory factory;
  return factory;
}

}  // namespace

void SetTestGraphWindowFactory(TTestGraphWindowFactory Factory) { testGraphFactory() = std::move(Factory); }

std::unique_ptr<TTestGraphWindow> CreateTestGraphWindow(QWidget* Parent) {
  // A registered factory may decline by returning null; the plain test graph then steps in, so the
  // result is not null in either case.
  if (testGraphFactory())
    if (std::unique_ptr<TTestGraphWindow> w = testGraphFactory()(Parent)) return w;
  return std::make_unique<TPlainTestGraph>(Parent);
}

// ====================================================================== "Assigning Styles"

TFormStyleAssign_Layout::TFormStyleAssign_Layout(TQGraph_Base& Graph, QWidget* Parent)
    : TForm_HelpBase(Parent), FGraph(Graph), FTestGraph(CreateTestGraphWindow()) {
  setWindowTitle("Assigning Styles");
  // The two lambdas run inside this call, while the side column is being built. Check_Legends,
  // Check_Ranges and Button_TestGraph are therefore set when it returns, which the connect calls
  // below rely on.
  buildAssignDialog(
      *this,
      {"Assign a style from the style-manager to this graph.", "Current style-name of graph:", "&Assign to graph",
       "Assign Style to graph", StyleCopyExplanation("layout of this graph", "another graph."),
       "Graph-layout to Style-Manager"},
      [this](QWidget* Page, QVBoxLayout* Side) {
        auto* items = new QGroupBox("Settings include:", Page);
        auto* il = new QVBoxLayout(items);
        Check_Legends = new QCheckBox("Legends and units", items);
        Check_Ranges = new QCheckBox("Default Ranges, Bode- and Axis-types", items);
        il->addWidget(Check_Legends);
        il->addWidget(Check_Ranges);
        Side->addWidget(items);
      },
      [this](QWidget* Page, QVBoxLayout* Side) {
        Button_TestGraph = new QPushButton("Test &graph", Page);
        Side->addWidget(Button_TestGraph);
      });
  connect(Button_TestGraph, &QPushButton::clicked, this, [this] {
    FTestGraph->show();
    FTestGraph->raise();
  });
  connect(Listbox_Styles, &QListWidget::currentRowChanged, this, [this] { showSelectedInTest(); });

  // The state Undo goes back to. It is taken once, before an assignment is possible, and not
  // renewed later.
  CopyFrom(FWorkStyle, FGraph.Layout(), false);
  if (const TStyleManager* m = GlobalStyleManager()) m->FillStyleList(gst_Layout, false, *Listbox_Styles);
  selectGraphStyle();
  updateLabel();
  // Needed as an explicit call because selectGraphStyle changes the row with signals blocked.
  showSelectedInTest();
  PageControl->setCurrentIndex(0);
  resize(520, 360);
}

TFormStyleAssign_Layout::~TFormStyleAssign_Layout() = default;

const TGraphStyle_Layout* TFormStyleAssign_Layout::selectedStyle() const {
  const QListWidgetItem* Item = Listbox_Styles->currentItem();
  if (Item == nullptr) return nullptr;
  // Looked up by name: the list's pointers are the manager's, which may have changed meanwhile.
  const TStyleManager* m = GlobalStyleManager();
  // Null when the name is no longer in the manager or belongs to another class of style; both
  // callers check for it.
  return m ? dynamic_cast<const TGraphStyle_Layout*>(m->FindStyle(gst_Layout, Item->text().toStdString()))
           : nullptr;
}

// Selects the row whose text matches the graph's style name. With rows A, B, C the name B gives
// row 1, while an empty or unknown name gives row 0, so a filled list has a selection even for a
// graph without a style. Signals are blocked, so the caller has to refresh the test graph itself.
void TFormStyleAssign_Layout::selectGraphStyle() {
  const QSignalBlocker Block(Listbox_Styles);
  int Row = 0;
  const std::string& Name = FGraph.Layout().Name;
  for (int i = 0; !Name.empty() && i < Listbox_Styles->count(); ++i)
    if (SameStyleName(Listbox_Styles->item(i)->text().toStdString(), Name)) {
      Row = i;
      break;
    }
  if (Listbox_Styles->count() > 0) Listbox_Styles->setCurrentRow(Row);
}

void TFormStyleAssign_Layout::updateLabel() {
  const std::string& Name = FGraph.Layout().Name;
  Label_StyleName->setText(Name.empty() ? "(No style-name assigned)" : QString::fromStdString(Name));
}

// The test window takes the kind of the real graph, so the style is seen on the same sort of plot.
// With no style found it keeps what it showed before.
void TFormStyleAssign_Layout::showSelectedInTest() {
  if (const TGraphStyle_Layout* s = selectedStyle()) FTestGraph->ShowStyle(FGraph.GetGraphKind(), *s);
}

void TFormStyleAssign_Layout::AssignSelected() {
  const TGraphStyle_Layout* s = selectedStyle();
  if (s == nullptr) return;
  // The two check boxes are read at each click, so the same style can be assigned again with other
  // parts included.
  AssignStyleKeepingParts(FGraph.Layout(), *s, Check_Legends->isChecked(), Check_Ranges->isChecked());
  FGraph.Changed();
  updateLabel();
  // The main window is not told yet: ShowAssignLayoutStyleDialog does that once after closing,
  // with the layout that is then in force.
  Assigned = true;
  Button_Undo->setEnabled(true);
}

// Goes back to the layout from the opening of the dialog, however many styles were assigned since.
// It informs the main window itself, because clearing Assigned makes ShowAssignLayoutStyleDialog
// skip its message and return 0.
void TFormStyleAssign_Layout::Undo() {
  if (!Assigned) return;
  CopyFrom(FGraph.Layout(), FWorkStyle, false);
  FGraph.Changed();
  tellMainWindow(FWorkStyle, FGraph);
  selectGraphStyle();
  updateLabel();
  showSelectedInTest();
  Assigned = false;
  Button_Undo->setEnabled(false);
}

// Copies the layout the graph has now, not the style selected in the list; a selection that was
// not assigned has no effect on the clipboard. If the copy fails, the dialog stays open and
// OpenManager keeps its value.
void TFormStyleAssign_Layout::CopyAndClose() {
  if (!copyStyle(FGraph.Layout())) return;
  OpenManager = Check_OpenManager->isChecked();
  accept();
}

// Returns 0 when no assignment stands, 1 when one does, and -1 when one does and the style manager
// is to open as well. A request for the manager alone also gives 0, as -0 is 0.
int32_t ShowAssignLayoutStyleDialog(TQGraph_Base& Graph) {
  if (GlobalStyleManager() == nullptr) return 0;
  TFormStyleAssign_Layout Dialog(Graph, Graph.window());
  PlaceFormNextToControl(&Graph, &Dialog, 3);
  // The dialog must have its place first, since the test graph is positioned relative to it.
  PlaceFormNextToControl(&Dialog, &Dialog.TestGraph(), 1);
  RunModal(Dialog);
  Dialog.TestGraph().hide();
  int32_t Result = 0;
  if (Dialog.Assigned) {
    tellMainWindow(Graph.Layout(), Graph);
    Result = 1;
  }
  if (Dialog.OpenManager) {
    Result = -Result;
    // Posted rather than sent, so the graph handles it from the event loop after this call. Qt
    // takes ownership of the event, which is why it is allocated with new.
    QCoreApplication::postEvent(&Graph, new TGraphMessageEvent(wm_GraphDialog, 0, 2));
  }
  return Result;
}

// ====================================================================== "Assigning Annotation Styles"

TFormStyleAssign_Annot::TFormStyleAssign_Annot(TQGraph_Base& Graph, std::vector<TGraphAnnot*> Annotations,
                                               QWidget* Parent)
    : TForm_HelpBase(Parent), FGraph(Graph), FAnnotations(std::move(Annotations)) {
  setWindowTitle("Assigning Annotation Styles");
  buildAssignDialog(
      *this,
      {"Assign a style from the style-manager to selected annotation(s).",
       "Current style-name of selected annotation:", "&Assign to annotation(s)", "Assign Style to annotation(s)",
       StyleCopyExplanation("layout of the selected annotation", "another selected annotation."),
       "Annotation to Style-Manager"},
      [this](QWidget* Page, QVBoxLayout* Side) {
        Image_Preview = new QLabel(Page);
        Image_Preview->setFixedSize(200, 120);
        Image_Preview->setFrameShape(QFrame::StyledPanel);
        Side->addWidget(Image_Preview);
      },
      [](QWidget*, QVBoxLayout*) {});
  connect(Listbox_Styles, &QListWidget::currentRowChanged, this, [this] { DrawPreview(); });

  // The label was given a fixed size when the side column was built, so the image is 200 x 120
  // pixels although the dialog has not been shown yet.
  FPreview = QImage(Image_Preview->size(), QImage::Format_RGB32);
  for (TGraphAnnot* a : FAnnotations) {
    // One copy for each annotation, in the order of FAnnotations. Undo pairs the two lists by
    // index, so neither may be reordered or changed in length while the dialog is open.
    auto Copy = std::make_unique<TAnnotParamClass>();
    Copy->Assign(a->Param());
    FUndoCopies.push_back(std::move(Copy));
  }
  if (const TStyleManager* m = GlobalStyleManager()) m->FillStyleList(gst_Annot, false, *Listbox_Styles);
  selectFirstStyle();
  updateLabel();
  DrawPreview();
  PageControl->setCurrentIndex(0);
  resize(560, 360);
}

TFormStyleAssign_Annot::~TFormStyleAssign_Annot() = default;

const TGraphStyle_Annot* TFormStyleAssign_Annot::selectedStyle() const {
  const QListWidgetItem* Item = Listbox_Styles->currentItem();
  const TStyleManager* m = GlobalStyleManager();
  if (Item == nullptr || m == nullptr) return nullptr;
  return dynamic_cast<const TGraphStyle_Annot*>(m->FindStyle(gst_Annot, Item->text().toStdString()));
}

// The first annotation speaks for the whole selection: its style name picks the row, and row 0
// serves when there is no annotation, no name or no match. Signals are blocked, so callers draw
// the preview themselves.
void TFormStyleAssign_Annot::selectFirstStyle() {
  const QSignalBlocker Block(Listbox_Styles);
  if (Listbox_Styles->count() == 0) return;
  int Row = 0;
  const std::string Name = FAnnotations.empty() ? std::string() : FAnnotations.front()->Param().StyleName;
  for (int i = 0; !Name.empty() && i < Listbox_Styles->count(); ++i)
    if (SameStyleName(Listbox_Styles->item(i)->text().toStdString(), Name)) {
      Row = i;
      break;
    }
  Listbox_Styles->setCurrentRow(Row);
}

void TFormStyleAssign_Annot::updateLabel() {
  const std::string Name = FAnnotations.empty() ? std::string() : FAnnotations.front()->Param().StyleName;
  Label_StyleName->setText(Name.empty() ? "(No style-name assigned)" : QString::fromStdString(Name));
}

// Paints a temporary annotation with the selected style's parameters into FPreview and shows the
// result in the label. Without a selected style the pane is plain white.
void TFormStyleAssign_Annot::DrawPreview() {
  FPreview.fill(Qt::white);
  if (const TGraphStyle_Annot* s = selectedStyle()) {
    TGraphAnnot Example(nullptr);
    Example.SetPanelRect(TRect{0, 0, FPreview.width() - 1, FPreview.height() - 1});
    TAnnotParamClass P;
    P.Assign(s->Params());
    P.Text = "Example annotation";
    // Dropped so that the sample text is what remains to be shown, not content that came along
    // with the style.
    P.Document.clear();
    Example.SetParams(P);
    // Starting at 0.05 with a size of 0.9 ends at 0.95, which leaves the same margin on both
    // sides.
    Example.PosX = Example.PosY = 0.05;
    Example.SetRelativeSize(0.9, 0.9);
    Example.Relayout();
    // Painter and Canvas live only in this block: painting has to be finished before FPreview is
    // converted to a pixmap below.
    QPainter Painter(&FPreview);
    GraphCanvas Canvas(Painter);
    Example.PaintForOutput(Canvas);
  }
  Image_Preview->setPixmap(QPixmap::fromImage(FPreview));
}

void TFormStyleAssign_Annot::AssignSelected() {
  const TGraphStyle_Annot* s = selectedStyle();
  if (s == nullptr) return;
  // The saved copies in FUndoCopies are left alone, so after several assignments Undo still
  // returns to the state at opening.
  for (TGraphAnnot* a : FAnnotations) a->TakeStyleLook(s->Params(), s->Name);
  FGraph.Changed();
  updateLabel();
  Assigned = true;
  Button_Undo->setEnabled(true);
}

void TFormStyleAssign_Annot::Undo() {
  if (!Assigned) return;
  for (size_t i = 0; i < FAnnotations.size(); ++i) FAnnotations[i]->SetParams(*FUndoCopies[i]);
  FGraph.Changed();
  selectFirstStyle();
  updateLabel();
  DrawPreview();
  Assigned = false;
  Button_Undo->setEnabled(false);
}

// The first annotation's parameters and style name are packed into a temporary style for the
// clipboard. With no annotations nothing happens and the dialog stays open. The request for the
// style manager is posted right here, because ShowAssignAnnotStyleDialog reports only whether an
// assignment stands.
void TFormStyleAssign_Annot::CopyAndClose() {
  if (FAnnotations.empty()) return;
  TGraphStyle_Annot Style;
  Style.Params().Assign(FAnnotations.front()->Param());
  Style.Name = FAnnotations.front()->Param().StyleName;
  if (!copyStyle(Style)) return;
  if (Check_OpenManager->isChecked())
    QCoreApplication::postEvent(&FGraph, new TGraphMessageEvent(wm_GraphDialog, 0, 2));
  accept();
}

bool ShowAssignAnnotStyleDialog(TQGraph_Base& Graph, const std::vector<TGraphAnnot*>& Annotations) {
  if (GlobalStyleManager() == nullptr) return false;
  TFormStyleAssign_Annot Dialog(Graph, Annotations, Graph.window());
  PlaceFormNextToControl(&Graph, &Dialog, 3);
  RunModal(Dialog);
  // An assignment that was undone counts as none, since Undo clears the flag.
  return Dialog.Assigned;
}

// ====================================================================== "Assigning Editor Styles"

TFormStyleAssign_Editor::TFormStyleAssign_Editor(TQRichViewEdit& Editor, QWidget* Parent)
    : TForm_HelpBase(Parent), FEditor(Editor), FUndo(std::make_unique<TGraphStyle_Editor>("Default")) {
  setWindowTitle("Assigning Editor Styles");
  SetHelpContext(2250);
  buildAssignDialog(
      *this,
      {"Assign a style from the style-manager to this Editor.", "Current style-name of editor:",
       "&Assign to editor", "Assign Style to editor", StyleCopyExplanation("layout of this editor", "another editor."),
       "Editor-layout to Style-Manager"},
      [](QWidget*, QVBoxLayout*) {}, [](QWidget*, QVBoxLayout*) {});
  // No OK: the dialog only closes.
  if (auto* Box = findChild<QDialogButtonBox*>()) {
    // The builder made OK and Help. Setting the buttons anew replaces them, so the Help caption
    // has to be set after this, and Close needs its own connection because the builder connected
    // only the accepted signal.
    Box->setStandardButtons(QDialogButtonBox::Close | QDialogButtonBox::Help);
    Box->button(QDialogButtonBox::Help)->setText("&Help");
    connect(Box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Removes the builder's help handler; otherwise one click would run both that one and the
    // handler connected next.
    disconnect(Box, &QDialogButtonBox::helpRequested, nullptr, nullptr);
    connect(Box, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(0, this); });
  }
  // The editor may hold a full TGraphStyle_Editor or just the TEditorStyleValue part. In the
  // second case only that part is saved, and the rest of FUndo stays as its constructor left it.
  if (const auto* Own = dynamic_cast<const TGraphStyle_Editor*>(&FEditor.EditorStyle()))
    CopyFrom(*FUndo, *Own, false);
  else
    static_cast<TEditorStyleValue&>(*FUndo) = FEditor.EditorStyle();
  if (const TStyleManager* m = GlobalStyleManager()) m->FillStyleList(gst_Editor, false, *Listbox_Styles);
  selectEditorStyle();
  updateLabel();
  PageControl->setCurrentIndex(0);
  resize(520, 340);
}

TFormStyleAssign_Editor::~TFormStyleAssign_Editor() = default;

void TFormStyleAssign_Editor::selectEditorStyle() {
  const QSignalBlocker Block(Listbox_Styles);
  int Row = 0;
  const std::string Name = FEditor.EditorStyle().StyleName();
  for (int i = 0; !Name.empty() && i < Listbox_Styles->count(); ++i)
    if (SameStyleName(Listbox_Styles->item(i)->text().toStdString(), Name)) {
      Row = i;
      break;
    }
  if (Listbox_Styles->count() > 0) Listbox_Styles->setCurrentRow(Row);
}

void TFormStyleAssign_Editor::updateLabel() {
  const std::string Name = FEditor.EditorStyle().StyleName();
  Label_StyleName->setText(Name.empty() ? "(No style-name assigned)" : QString::fromStdString(Name));
}

// Common path of AssignSelected and Undo. A style object of the full class is overwritten in
// place, so references to it stay valid; otherwise the editor is handed the new style. This must
// come before ApplyEditorStyle, which gets only the editor and so has to find the style there.
void TFormStyleAssign_Editor::applyToEditor(const TGraphStyle_Editor& Style) {
  if (auto* Own = dynamic_cast<TGraphStyle_Editor*>(&FEditor.EditorStyle()))
    CopyFrom(*Own, Style, false);
  else
    FEditor.SetEditorStyle(Style);
  ApplyEditorPageSetup(FEditor, 1, Style.PrintSetup);
  ApplyEditorStyle(FEditor);
  FEditor.viewport()->update();
}

void TFormStyleAssign_Editor::AssignSelected() {
  const QListWidgetItem* Item = Listbox_Styles->currentItem();
  const TStyleManager* m = GlobalStyleManager();
  if (Item == nullptr || m == nullptr) return;
  // The name is looked up at the moment of the click, and the pointer is used only within this
  // call, so a style removed from the manager meanwhile gives null and no assignment.
  const auto* s = dynamic_cast<const TGraphStyle_Editor*>(m->FindStyle(gst_Editor, Item->text().toStdString()));
  if (s == nullptr) return;
  applyToEditor(*s);
  updateLabel();
  Assigned = true;
  Button_Undo->setEnabled(true);
}

void TFormStyleAssign_Editor::Undo() {
  if (!Assigned) return;
  applyToEditor(*FUndo);
  selectEditorStyle();
  updateLabel();
  Assigned = false;
  Button_Undo->setEnabled(false);
}

void TFormStyleAssign_Editor::CopyAndClose() {
  const auto* Own = dynamic_cast<const TGraphStyle_Editor*>(&FEditor.EditorStyle());
  // Declared outside the if because Own may point to it until copyStyle has finished.
  TGraphStyle_Editor Plain;
  if (Own == nullptr) {
    static_cast<TEditorStyleValue&>(Plain) = FEditor.EditorStyle();
    Own = &Plain;
  }
  if (!copyStyle(*Own)) return;
  OpenManager = Check_OpenManager->isChecked();
  accept();
}

// The result has the same three values as for the layout dialog: 0, 1 for a standing assignment,
// and -1 when the style manager is to open too.
int8_t ShowAssignEditorStyleDialog(TQRichViewEdit* Editor) {
  if (Editor == nullptr || GlobalStyleManager() == nullptr) return 0;
  // Events keep running during the modal dialog and may delete the editor. The guard then turns
  // null, and the function returns before touching Editor again.
  QPointer<TQRichViewEdit> Guard(Editor);
  TFormStyleAssign_Editor Dialog(*Editor, Editor->window());
  PlaceFormNextToControl(Editor, &Dialog, 3);
  RunModal(Dialog);
  if (!Guard) return 0;
  int8_t Result = 0;
  if (Dialog.Assigned) {
    // The editor is converted to QWidget* before it becomes an integer, so the receiver must cast
    // the number back to QWidget* and not directly to the editor class.
    if (platform::IMainWindowSink* Sink = platform::MainWindowSink())
      Sink->SendMessage(CM_EditorStyleAssigned, reinterpret_cast<int64_t>(&Editor->EditorStyle()),
                        reinterpret_cast<int64_t>(static_cast<QWidget*>(Editor)));
    Result = 1;
  }
  if (Dialog.OpenManager) {
    PostToEditor(Editor, CM_RichEditStyleManager, 0, 2);
    // Negation widens the value to int, hence the cast back to int8_t.
    Result = static_cast<int8_t>(-Result);
  }
  return Result;
}

}  // namespace kelo
