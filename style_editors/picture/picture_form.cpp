/*
 * Shows a copy of a graph in a window, lets the user set its size, contents and formats, and sends
 * the result to the clipboard, the printer or a file. AssignGraph copies a source into one of the
 * window's own graphs, which becomes Current_. The picture style record holds the settings:
 * ApplySize turns its lengths into widget pixels and shows the measured result in the edits, while
 * ResizeHook carries a mouse drag back into the record. Updating_ marks the times when code fills
 * the controls, so that their signals are not taken for user input.
 */
#include "style_editors/picture/picture_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/text/strings.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/base/graph_drag.h"
#include "graph/base/graph_messages.h"
#include "graph/base/qgraph_base.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/style/graph_style_picture.h"
#include "graph/style/style_manager.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/actions/graph_actions.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "style_editors/picture/picture_export.h"
#include "style_editors/picture/picture_style_assign.h"

namespace kelo {

namespace {

QString qs(const std::string& S) { return QString::fromStdString(S); }

// Returns a reference to the pointer, so the same function reads, sets and clears the single
// window. The destructor of TForm_Picture sets it back to null.
TForm_Picture*& theForm() {
  static TForm_Picture* form = nullptr;
  return form;
}

// Pixels of a stored length; a length beyond the pixel range is the largest the screen allows.
int32_t lengthPixels(int32_t Unit, double Length, int32_t Limit) {
  // Limit must be at least 10, as std::clamp needs ordered bounds. With a limit of 19200, a length
  // of 4 pixels becomes 10 and one of 30000 becomes 19200. Infinite and NaN lengths skip the
  // conversion and take the limit.
  int32_t px = 0;
  try {
    px = std::isfinite(Length) ? LayoutUnitToPixels(Unit, Length) : Limit;
  } catch (const std::exception&) {
    // A conversion that throws is treated like a length that is too large, so sizing goes on with
    // a usable number.
    px = Limit;
  }
  return std::clamp(px, 10, Limit);
}

QSize screenSize() {
  // Without a primary screen a fixed size stands in, so the limits computed from it never become
  // zero.
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1920, 1080);
}

// The graph's widget size for a requested size (both without the closing edge, as the graph
// counts its rectangles). Mode 0 asks for the plot area: a graph of fixed aspect derives the
// length that was not set (Code 2: the height from the width, 1: the width from the height).
// Mode 1 asks for the whole picture, which is then exactly that size; a plot of fixed aspect
// keeps its ratio inside it.
TGraphSize outerSizeFor(TQGraph_Base& G, int32_t Mode, int32_t Code, const TGraphSize& Laid) {
  // FitSizes receives the wanted plot lengths and writes the widget size into outer. In mode 1 it
  // is not called, and the laid-out size goes through unchanged.
  TGraphSize outer = Laid;
  if (Mode == 0) G.FitSizes(Code, Laid, outer);
  return outer;
}

// The plot area (mode 0) or the whole picture without legends below (mode 1), edges included.
TGraphSize measuredSize(TQGraph_Base& G, int32_t Mode) {
  if (Mode == 0) return G.GetPlotSize();
  return G.PictureSize(0);
}

// The position in this list is the number stored as PixelFormat, and UpdateControls clamps it to
// 0..8. Reordering the entries changes the meaning of stored styles, and a new entry needs a wider
// clamp.
const char* const SPixelFormats[] = {"Device", "1 bit", "4 bit", "8 bit", "15 bit", "16 bit", "24 bit", "32 bit", "b/w"};
// The position is stored as CopyFormat and clamped to 0..3 in UpdateControls, so order and count
// must stay in step with that.
const char* const SCopyFormats[] = {"WMF - Vector, Windows Metafile", "PNG - Bitmap compressed",
                                    "JPG - Bitmap compressed", "BMP - Bitmap"};

}  // namespace

// ====================================================================== the legends strip

TDrawLegendsControl::TDrawLegendsControl(TQGraph_Curves* Owner, QWidget* Parent) : QWidget(Parent), Graph_(Owner) {
  setObjectName("LegendsStrip");
  // Stays hidden until UpdateLegendsStrip finds a legend block to show.
  hide();
}

// Only stores the layout and asks for no repaint; UpdateLegendsStrip calls update() after it has
// placed the strip.
void TDrawLegendsControl::SetLegendLayout(int32_t LineHeight, int32_t Columns, const TRect& Rect) {
  LineHeight_ = LineHeight;
  Columns_ = Columns;
  Rect_ = Rect;
}

void TDrawLegendsControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // With no visible graph or no legend list there is nothing to take the look from, so the strip
  // is painted plain white.
  if (!Graph_ || !Graph_->isVisible() || !Graph_->HasLegendListbox(false)) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  const TCurveLegendLook look = Graph_->GetLegendListLook();
  const TAreaPaint area = Graph_->GetAreaPaint(2);
  GraphCanvas canvas(p);
  canvas.SetPpi(Graph_->Ppi());
  canvas.Font = look.Font;
  // The legend's own background is used only when the paint type of area 2 is 0; with other types
  // the strip is filled white.
  canvas.Brush = TCanvasBrush{area.PaintType == 0 ? look.Background : clWhite, bsSolid};
  canvas.Pen.Style = psClear;
  canvas.FillRect(TRect{0, 0, width(), height()});
  // LineHeight_ and Rect_ come from GetLegendBlockRect by way of SetLegendLayout. The block is
  // drawn only once a positive line height has been set.
  if (LineHeight_ > 0) Graph_->DrawLegendBlock(canvas, Rect_, LineHeight_, Columns_);
}

// ====================================================================== the actions

TActions_Picture::TActions_Picture(TForm_Picture* Owner) : QObject(Owner), Owner_(Owner) {
  setObjectName("Actions_Picture");
  // Creates an action, gives it the shortcut and hint that are not empty, and connects it with the
  // window as context object. The object name matters, because Action() looks actions up by it.
  auto make = [this](const char* Name, const char* Caption, const char* Keys, const char* Hint, auto Run) {
    auto* a = new QAction(QString::fromUtf8(Caption), Owner_);
    a->setObjectName(Name);
    if (*Keys) a->setShortcut(QKeySequence(QString::fromUtf8(Keys)));
    a->setShortcutContext(Qt::WindowShortcut);
    if (*Hint) a->setToolTip(QString::fromUtf8(Hint)), a->setStatusTip(QString::fromUtf8(Hint));
    QObject::connect(a, &QAction::triggered, Owner_, Run);
    // An action's shortcut works only when the action belongs to a widget, so each one is added to
    // the window itself and does not depend on a menu.
    Owner_->addAction(a);
    return a;
  };
  TForm_Picture* w = Owner_;
  Action_CopyPic = make("Action_CopyPic", "&Copy pic", "Ctrl+Shift+C", "Copy picture to clipboard", [w] { w->CopyPicture(); });
  Action_PrintPic = make("Action_PrintPic", "&Print...", "Ctrl+Shift+P", "Print picture", [w] { w->PrintPicture(); });
  Action_SavePic = make("Action_SavePic", "&Save...", "Ctrl+Shift+S", "", [w] { w->SavePicture(); });
  Action_FormClose = make("Action_FormClose", "Close", "", "", [w] { w->hide(); });
  Action_SwapControls = make("Action_SwapControls", "&Swap controls", "", "Size and settings", [w] { w->SwapControls(); });
  Action_Styles_Picture =
      make("Action_Styles_Picture", "&Styles...", "", "Get settings from styles", [w] { w->ShowStyleAssignDialog(); });
  Action_Help = make("Action_Help", "Help", "", "", [w] { ShowHelpFor(4, w); });
  InstallGraphActions();
  GraphActions = CreateGraphActions(Owner_);
  for (QAction* a : GraphActions) a->setShortcutContext(Qt::WindowShortcut);
  FollowFocus(GraphActions, Owner_);
  PopMenu_Main = new QMenu(Owner_);
  PopMenu_Main->setObjectName("PopMenu_Main");
  // Both stay null until Prepare has attached the shared graph menus and looked them up.
  PopMenu_Curves = nullptr;
  PopMenu_Graph = nullptr;
}

QAction* TActions_Picture::Action(const char* Name) const { return Owner_->findChild<QAction*>(Name); }

void TActions_Picture::Prepare() {
  // Needs the window's Graph and ListBox_Legends, so it must run after buildControls. It is meant
  // to run once: a second call would add another set of separators to the menus.
  Action_Styles_Picture->setVisible(GlobalStyleManager() != nullptr);
  PopMenu_Main->addAction(Action_Styles_Picture);
  PopMenu_Main->addSeparator();
  for (QAction* a : {Action_CopyPic, Action_SavePic, Action_PrintPic}) PopMenu_Main->addAction(a);
  PopMenu_Main->addSeparator();
  for (QAction* a : {Action_SwapControls, Action_Help, Action_FormClose}) PopMenu_Main->addAction(a);
  // The shared menus of the curve graph and its legend list, with the window's commands after them.
  AttachGraphPopups(Owner_->Graph, Owner_->ListBox_Legends, GraphActions);
  // AttachGraphPopups hands back no menus, so they are found by object name among the direct
  // children. A changed name there gives null here, and the loop below then skips that menu.
  PopMenu_Graph = Owner_->Graph->findChild<QMenu*>("PopMenu_CurvesGraph", Qt::FindDirectChildrenOnly);
  PopMenu_Curves = Owner_->ListBox_Legends->findChild<QMenu*>("PopMenu_LegendList", Qt::FindDirectChildrenOnly);
  for (QMenu* m : {PopMenu_Graph, PopMenu_Curves}) {
    if (!m) continue;
    m->addSeparator();
    for (QAction* a : {Action_CopyPic, Action_SavePic, Action_PrintPic}) m->addAction(a);
    m->addSeparator();
    m->addAction(Action_Help);
    m->addAction(Action_FormClose);
  }
  // The copy, cut, duplicate, delete, select-all and show/hide items of the
  // marker and annotation submenus act on their items only and carry no keys.
  for (const char* sub : {"PopMenu_Marker", "PopMenu_Annotations"})
    if (QMenu* m = PopMenu_Graph ? PopMenu_Graph->findChild<QMenu*>(sub) : nullptr)
      for (QAction* item : m->actions()) item->setShortcut(QKeySequence());
}

void TActions_Picture::ActionList_Update() {
  // isVisible is false as long as the window itself is hidden, even for a graph that is ready to
  // show. The state is therefore asked again when a graph is taken over and when the window
  // becomes active.
  const bool any = Owner_->CurrentGraph() && Owner_->CurrentGraph()->isVisible();
  for (QAction* a : {Action_CopyPic, Action_PrintPic, Action_SavePic}) a->setEnabled(any);
  for (QAction* a : {Action_FormClose, Action_SwapControls, Action_Styles_Picture, Action_Help}) a->setEnabled(true);
}

// ====================================================================== the window

TForm_Picture::TForm_Picture(QWidget* Owner) : TForm_HelpBase(Owner, Qt::Window) {
  setObjectName("Form_Picture");
  setWindowTitle("Export as picture");
  SetHelpContext(1280);
  setModal(false);
  Settings_.SaveFolder = GetMyDocumentsPath();
  // The order matters from here on: the actions need the graph and the list box made by
  // buildControls, and the tool tips below are read from the actions.
  buildControls();
  Actions = new TActions_Picture(this);
  Actions->Prepare();
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { Actions->PopMenu_Main->popup(mapToGlobal(P)); });
  Button_CopyPic->setToolTip(Actions->Action_CopyPic->toolTip());
  Button_PrintPic->setToolTip(Actions->Action_PrintPic->toolTip());
  connect(Button_Style, &QPushButton::clicked, this, [this] { ShowStyleAssignDialog(); });
  connect(Button_CopyPic, &QPushButton::clicked, this, [this] { CopyPicture(); });
  connect(Button_PrintPic, &QPushButton::clicked, this, [this] { PrintPicture(); });
  connect(Button_SavePic, &QPushButton::clicked, this, [this] { SavePicture(); });
  Group_Styles->setVisible(GlobalStyleManager() != nullptr);
  Check_ProcWin->setVisible(true);
  prepareGraph(Graph);
  // The strip repeats the graph's legends outside the graph widget, so it has to be laid out again
  // after each refresh and each change of the legends.
  Graph->OnRefresh = [this](TQGraph_Base*) { UpdateLegendsStrip(); };
  Graph->OnLegendsChanged = [this](TQGraph_Curves*) { UpdateLegendsStrip(); };
  Current_ = Graph;
  // The stored side, style name, save format and folder.
  int32_t format = Settings_.SaveFormat;
  // The present values go in as defaults for the loading call, which takes all four by reference.
  std::string styleName, folder = Settings_.SaveFolder;
  LoadPictureExportSettings(RightSide_, format, styleName, folder);
  // A stored number may lie outside the known formats; it is clamped because SavePicture builds
  // the dialog's filter number from it.
  Settings_.SaveFormat = std::clamp(format, 0, PictureSaveFormatCount - 1);
  Settings_.SaveFolder = folder;
  // The style comes before UpdateControls, which copies the style's values into the edits, boxes
  // and lists.
  ApplyStyleByName(styleName);
  placeControls();
  UpdateControls();
  Actions->ActionList_Update();
  resize(980, 640);
}

TForm_Picture::~TForm_Picture() {
  // The side, format, style name and folder are written only here, so they are kept for the next
  // session when the window is destroyed, not when it is hidden.
  SavePictureExportSettings(RightSide_, Settings_.SaveFormat, Settings_.Style->Name, Settings_.SaveFolder);
  // The child widgets are destroyed after this body has run. The graph lets go of its list box
  // while both still exist.
  Graph->SetLegendListbox(nullptr);
  // The window can also be deleted by its Qt parent. Clearing the pointer lets CreatePictureForm
  // build a new one and keeps PictureForm from returning a dead object.
  if (theForm() == this) theForm() = nullptr;
}

void TForm_Picture::buildControls() {
  Layout_ = new QHBoxLayout(this);
  Layout_->setContentsMargins(0, 0, 0, 0);
  Layout_->setSpacing(0);

  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  // The canvas keeps the size layoutCanvas gives it, and the area scrolls when a picture is larger
  // than the view.
  ScrollBox->setWidgetResizable(false);
  QPalette pal = ScrollBox->palette();
  pal.setColor(QPalette::Window, QColor(165, 187, 192));
  ScrollBox->viewport()->setPalette(pal);
  ScrollBox->viewport()->setAutoFillBackground(true);
  // Created without a parent, since setWidget makes the scroll area its owner.
  Canvas_ = new QWidget;
  Canvas_->setPalette(pal);
  Canvas_->setAutoFillBackground(true);
  ScrollBox->setWidget(Canvas_);
  ScrollBox->viewport()->setAcceptDrops(true);
  // Graph drags may land on the viewport, on the canvas or on a graph, so all of them share this
  // window's event filter.
  ScrollBox->viewport()->installEventFilter(this);
  Canvas_->setAcceptDrops(true);
  Canvas_->installEventFilter(this);

  Panel_Controls = new QWidget(this);
  Panel_Controls->setObjectName("Panel_Controls");
  Panel_Controls->setFixedWidth(292);
  auto* pl = new QVBoxLayout(Panel_Controls);
  pl->setContentsMargins(6, 6, 6, 6);

  Group_Styles = new QGroupBox("Export as Picture styles", Panel_Controls);
  auto* sl = new QHBoxLayout(Group_Styles);
  Label_Stylename = new QLabel(Group_Styles);
  QFont bold = Label_Stylename->font();
  bold.setBold(true);
  Label_Stylename->setFont(bold);
  Button_Style = new QPushButton("&Style...", Group_Styles);
  sl->addWidget(Label_Stylename, 1);
  sl->addWidget(Button_Style);
  pl->addWidget(Group_Styles);

  Group_Size = new QGroupBox("Size", Panel_Controls);
  auto* zl = new QGridLayout(Group_Size);
  NEd_GraphWidth = new TYDNEdit(Group_Size);
  NEd_GraphHeight = new TYDNEdit(Group_Size);
  for (TYDNEdit* e : {NEd_GraphWidth, NEd_GraphHeight}) {
    e->Setup(3, ut_SCI, 100.0, 1.0, 10000.0);
    e->SetAA_Spin(sed_lin);
    e->SetAA_SpinLinStep(1.0);
    e->SetAA_Show_Buttons(true);
    e->AA_OnReturnPressed = [this](TYDCustomEdit* S) { NEd_GraphSize_OnReturnPressed(S); };
    e->AA_OnSpinValue = [this](TYDNEdit* S, double X) { NEd_GraphSize_OnSpinValue(S, X); };
    // The filter sees the edits lose focus, which is when a typed length is taken over.
    e->installEventFilter(this);
  }
  NEd_GraphWidth->setObjectName("NEd_GraphWidth");
  NEd_GraphHeight->setObjectName("NEd_GraphHeight");
  auto* lw = new QLabel("&Width", Group_Size);
  auto* lh = new QLabel("&Height", Group_Size);
  lw->setBuddy(NEd_GraphWidth);
  lh->setBuddy(NEd_GraphHeight);
  Label_Units = new QLabel("Units: ", Group_Size);
  zl->addWidget(lw, 0, 0);
  zl->addWidget(NEd_GraphWidth, 0, 1);
  zl->addWidget(lh, 1, 0);
  zl->addWidget(NEd_GraphHeight, 1, 1);
  zl->addWidget(Label_Units, 2, 0, 1, 2);
  Radio_SizingMode = new TChoiceGroup("Sizing", {"Graph area", "Outer frame"}, Group_Size);
  Radio_SizingMode->OnClick = [this] { OnSettings(); };
  zl->addWidget(Radio_SizingMode, 3, 0, 1, 2);
  pl->addWidget(Group_Size);

  Group_Include = new QGroupBox("&Include in export", Panel_Controls);
  auto* il = new QGridLayout(Group_Include);
  // Each box calls OnSettings on every toggle, including toggles made by code; the Updating_ test
  // there sorts those out.
  auto check = [this](const char* Name, const char* Caption, const char* Hint) {
    auto* c = new QCheckBox(Caption, Group_Include);
    c->setObjectName(Name);
    c->setToolTip(Hint);
    connect(c, &QCheckBox::toggled, this, [this] { OnSettings(); });
    return c;
  };
  Check_DrawLegends = check("Check_DrawLegends", "Legends", "Render curve legends as part of the picture");
  Check_ShowNames = check("Check_ShowNames", "Formula names", "Show curve names used for formula-calculation");
  Check_OnlyLegends = check("Check_OnlyLegends", "Only text", "Show only legend text - no curve names, no hints");
  Check_ProcWin = check("Check_ProcWin", "Process window", "Outline of process window visible on copy");
  Check_ShowHeader = check("Check_ShowHeader", "Header", "Show header");
  il->addWidget(Check_DrawLegends, 0, 0);
  il->addWidget(Check_ShowNames, 1, 0);
  il->addWidget(Check_OnlyLegends, 2, 0);
  il->addWidget(Check_ProcWin, 0, 1);
  il->addWidget(Check_ShowHeader, 1, 1);
  pl->addWidget(Group_Include);

  Group_CopyFormat = new QGroupBox("&Format for copy to clipboard", Panel_Controls);
  auto* cl = new QVBoxLayout(Group_CopyFormat);
  Combo_CopyFormat = new QComboBox(Group_CopyFormat);
  Combo_CopyFormat->setObjectName("Combo_CopyFormat");
  for (const char* f : SCopyFormats) Combo_CopyFormat->addItem(f);
  Combo_PixelFormat = new QComboBox(Group_CopyFormat);
  Combo_PixelFormat->setObjectName("Combo_PixelFormat");
  for (const char* f : SPixelFormats) Combo_PixelFormat->addItem(f);
  cl->addWidget(Combo_CopyFormat);
  cl->addWidget(Combo_PixelFormat);
  // Connected after the lists are filled: adding the first item moves the current index from -1 to
  // 0, which would otherwise run OnSettings before Graph exists.
  connect(Combo_CopyFormat, &QComboBox::currentIndexChanged, this, [this] { OnSettings(); });
  connect(Combo_PixelFormat, &QComboBox::currentIndexChanged, this, [this] { OnSettings(); });
  pl->addWidget(Group_CopyFormat);

  Group_Buttons = new QGroupBox("Export the picture", Panel_Controls);
  auto* bl = new QHBoxLayout(Group_Buttons);
  Button_CopyPic = new QPushButton("&Copy pic", Group_Buttons);
  Button_PrintPic = new QPushButton("&Print...", Group_Buttons);
  Button_SavePic = new QPushButton("&Save...", Group_Buttons);
  for (QPushButton* b : {Button_CopyPic, Button_PrintPic, Button_SavePic}) bl->addWidget(b);
  pl->addWidget(Group_Buttons);
  // Return in the size edits applies the size; it presses no button.
  for (QPushButton* b : Panel_Controls->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  Panel_Legends = new QWidget(Panel_Controls);
  auto* ll = new QVBoxLayout(Panel_Legends);
  ll->setContentsMargins(0, 0, 0, 0);
  // The graph is created before the list box and the strip because both take it in their
  // constructors. Graph and strip are direct children of the canvas, which is where layoutCanvas
  // looks for them.
  Graph = new TQGraph_Curves(Canvas_);
  Graph->setObjectName("Graph");
  ListBox_Legends = new TQGListbox(Graph, Panel_Legends);
  ListBox_Legends->setObjectName("ListBox_Legends");
  ListBox_Legends->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ll->addWidget(ListBox_Legends);
  pl->addWidget(Panel_Legends, 1);
  LegendsStrip = new TDrawLegendsControl(Graph, Canvas_);
}

void TForm_Picture::placeControls() {
  // The order in a horizontal layout decides the side, so both widgets are taken out and added
  // again. On the first call neither is in the layout, and removing them does nothing.
  Layout_->removeWidget(Panel_Controls);
  Layout_->removeWidget(ScrollBox);
  if (RightSide_) {
    Layout_->addWidget(ScrollBox, 1);
    Layout_->addWidget(Panel_Controls);
  } else {
    Layout_->addWidget(Panel_Controls);
    Layout_->addWidget(ScrollBox, 1);
  }
}

void TForm_Picture::prepareGraph(TQGraph_Base* G) {
  G->hide();
  G->move(0, 0);
  // The copy draws as a picture does: control-coloured areas white, and it
  // never marks the project changed.
  G->PlainColour = clWhite;
  G->UsePlainColour = 1;
  // The picture is the copy as the window shows it, whatever room its layout leaves.
  G->PictureOfOutputRect = true;
  G->SetLoading(true);
  // The caption is kept in the window and not in the graph: setting it changes Caption_ and the
  // window title, and reading it returns Caption_. All the window's graphs share this one text.
  G->OnSetCaption = [this](TQGraph_Base*, const std::string& Text) { graphCaptionSet(Text); };
  G->OnGetCaption = [this](TQGraph_Base*, std::string& Text) { Text = Caption_; };
  G->OnChange = [this](TQGraph_Base*) {
    UpdateControls();
    UpdateLegendsStrip();
  };
  G->setAcceptDrops(true);
  // Lets graphs dragged onto the copy reach eventFilter before the graph's own drop handling.
  G->installEventFilter(this);
}

TQGraph_Base* TForm_Picture::GraphOfKind(int32_t Kind) {
  // Cartesian and polar graphs share the one permanent curve graph. Other kinds are created on
  // first use and then kept in Others_, so menus and hooks are set up once per kind. The result is
  // null for a kind that cannot be created, and callers must check for it.
  if (Kind == gk_Cartesian || Kind == gk_Polar) return Graph;
  const auto it = Others_.find(Kind);
  if (it != Others_.end()) return it->second;
  TQGraph_Base* g = CreateGraphOfKind(Kind, Canvas_);
  if (!g && Kind == gk_Contour) g = new TQGraph_Contour(Canvas_);
  if (!g) return nullptr;
  g->setObjectName(Kind == gk_Contour ? "Contour" : "Ballon");
  prepareGraph(g);
  // The window's commands on the copy's own menu.
  auto* menu = new QMenu(g);
  for (QAction* a : {Actions->Action_CopyPic, Actions->Action_SavePic, Actions->Action_PrintPic}) menu->addAction(a);
  menu->addSeparator();
  menu->addAction(Actions->Action_Help);
  menu->addAction(Actions->Action_FormClose);
  g->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(g, &QWidget::customContextMenuRequested, menu, [g, menu](const QPoint& P) { menu->popup(g->mapToGlobal(P)); });
  Others_[Kind] = g;
  // The new graph was not in Others_ when the hooks were last set, so they are set again for all
  // graphs.
  SetResizeHooks();
  return g;
}

bool TForm_Picture::isOwnGraph(const TQGraph_Base* G) const {
  if (G == Graph) return true;
  for (const auto& [kind, g] : Others_)
    if (g == G) return true;
  return false;
}

uint16_t TForm_Picture::include() const { return GetPictureStyle().Picture.Include; }

void TForm_Picture::takeCurrentLayoutUnit() {
  // Converts the stored lengths when the program's layout unit has changed since they were stored.
  // The picture keeps its physical size and only the numbers change. It must run before a value in
  // the current unit is written into the record, or Width and Height would end up in different
  // units.
  TStylePictureRec& p = GetPictureStyle().Picture;
  const int32_t unit = CurrentLayoutUnit();
  if (p.Unit == unit) return;
  p.Width = ConvertLayoutUnits(p.Unit, unit, p.Width);
  p.Height = ConvertLayoutUnits(p.Unit, unit, p.Height);
  p.Unit = unit;
}

void TForm_Picture::graphCaptionSet(const std::string& Text) {
  Caption_ = TrimText(Text);
  setWindowTitle(Caption_.empty() ? QStringLiteral("Export as picture")
                                  : QString("Export as picture [%1]").arg(qs(Caption_)));
}

void TForm_Picture::notifyMain() { SendToMainForm(0); }

// ---------------------------------------------------------------- taking over a graph

void TForm_Picture::AssignGraph(TQGraph_Base* Source) {
  // One of the window's own graphs cannot be its source, because the clearing below would empty it
  // before it was copied.
  if (Source && isOwnGraph(Source)) return;
  Graph->Clear();
  Graph->hide();
  for (const auto& [kind, g] : Others_) {
    g->Clear();
    g->hide();
    // The callback refers to the previous source, so it is dropped before another graph is taken
    // over.
    if (auto* c = dynamic_cast<TQGraph_Contour*>(g)) c->OnGetCrossLines = nullptr;
  }
  LegendsStrip->hide();
  TQGraph_Base* target = Graph;
  if (Source) {
    const int32_t kind = Source->GetGraphKind();
    if (kind == gk_Contour || kind == gk_Balloon) target = GraphOfKind(kind);
  }
  // A kind this program cannot copy yet shows nothing.
  if (!target) {
    Source = nullptr;
    target = Graph;
  }
  Current_ = target;
  if (Source) {
    std::string caption;
    Source->GetGraphCaption(caption);
    target->SetGraphCaption(caption);
    TStylePictureRec& p = GetPictureStyle().Picture;
    // With no usable width stored, the picture starts at the source's size. The negated test also
    // catches NaN. The unit is brought up to date first, as the pixels are converted into p.Unit.
    if (!(p.Width > 0)) {
      takeCurrentLayoutUnit();
      p.Width = PixelsToLayoutUnit(p.Unit, Source->width());
      p.Height = PixelsToLayoutUnit(p.Unit, Source->height());
    }
    target->AssignPictureCopy(*Source);
    if (auto* contour = dynamic_cast<TQGraph_Contour*>(target)) {
      // A contour picture carries its level legend and the cross lines its
      // window shows; the lines are asked of the source while it lives.
      contour->ShowLevelLegend = true;
      contour->SetProcessWindowActive(true);
      if (auto* from = dynamic_cast<TQGraph_Contour*>(Source)) {
        contour->SetYIsoSettings(from->GetYIsoSettings());
        // The source window may be closed while the copy is still shown. The QPointer then turns
        // null and the callback reports no lines.
        QPointer<TQGraph_Contour> source = from;
        contour->OnGetCrossLines = [source](TQGraph_Contour*, bool& V, bool& H, double& X, double& Y) {
          if (source && source->OnGetCrossLines) source->OnGetCrossLines(source, V, H, X, Y);
          else V = H = false;
        };
      }
    }
    Graph->ShowIdentifiers = (include() & spi_FormulaNames) != 0;
    Graph->PlainLegends = (include() & spi_OnlyLegendText) != 0;
  } else {
    graphCaptionSet({});
  }
  Graph->DataChanged();
  SetResizeHooks();
  UpdateControls();
  UpdateEnabling();
  // Visibility is set before ApplySize, because both the legends strip and the canvas size depend
  // on which children are visible.
  target->setVisible(Source != nullptr);
  // isVisibleTo ignores whether the window itself is on screen yet, so the legend list is right
  // even before the window is shown.
  Panel_Legends->setVisible(Graph->isVisibleTo(this) || (Source && target == Graph));
  ApplySize(0);
  Actions->ActionList_Update();
}

// ---------------------------------------------------------------- sizing

void TForm_Picture::ApplySize(int32_t Code) {
  // Lays out the current graph from the style record. Code tells which length is derived: 2 keeps
  // the width and derives the height, 1 does the reverse, and 0 keeps both. A typed width
  // therefore arrives as Code 2, and the measured height is what goes into the record and its
  // edit.
  TQGraph_Base* g = Current_;
  if (!g) return;
  const TStylePictureRec& p = GetPictureStyle().Picture;
  Graph->ShowIdentifiers = (p.Include & spi_FormulaNames) != 0;
  Graph->PlainLegends = (p.Include & spi_OnlyLegendText) != 0;
  g->SetShowCaption((p.Include & spi_Header) != 0);
  const QSize screen = screenSize();
  // The limit is ten screens per direction: on a screen 1920 pixels wide a width can reach 19200
  // pixels.
  const TGraphSize requested{lengthPixels(p.Unit, p.Width, 10 * screen.width()),
                             lengthPixels(p.Unit, p.Height, 10 * screen.height())};
  // The graph counts its output and plot rectangles with both edges: a widget
  // of w pixels draws a picture of w + 1, and a plot laid out for n is n + 1.
  const TGraphSize laid{requested.Width - 1, requested.Height - 1};
  const TGraphSize outer = outerSizeFor(*g, p.SizingMode, Code, laid);
  g->resize(std::max(1, outer.Width), std::max(1, outer.Height));
  // The size is measured below, so the graph has to be rebuilt at its new widget size first.
  g->RebuildBuffer();
  g->Refresh(0);
  UpdateLegendsStrip();
  const TGraphSize measured = measuredSize(*g, p.SizingMode);
  // The requested pixels were computed with the unit the lengths were stored in. The record
  // changes to the current unit only now, before the derived length is written into it.
  takeCurrentLayoutUnit();
  TStylePictureRec& s = GetPictureStyle().Picture;
  // Only the derived length is stored. The one the user gave stays exactly as entered, so rounding
  // to whole pixels does not creep into it.
  if (Code == 1) s.Width = PixelsToLayoutUnit(s.Unit, measured.Width);
  if (Code == 2) s.Height = PixelsToLayoutUnit(s.Unit, measured.Height);
  ShowSizeInEdits(Code, measured);
  layoutCanvas();
}

void TForm_Picture::ShowSizeInEdits(int32_t Code, const TGraphSize& Size) {
  // The earlier value is restored instead of false, so a call from inside another update does not
  // end that update's protection.
  const bool was = Updating_;
  Updating_ = true;
  const int32_t unit = CurrentLayoutUnit();
  // With Code 1 or 2 only the derived edit is rewritten, which leaves the number in the edit the
  // user is working in untouched.
  if (Code == 0 || Code == 1) NEd_GraphWidth->SetValue(PixelsToLayoutUnit(unit, Size.Width));
  if (Code == 0 || Code == 2) NEd_GraphHeight->SetValue(PixelsToLayoutUnit(unit, Size.Height));
  Updating_ = was;
}

void TForm_Picture::SetResizeHooks() {
  // The sizing mode is handed over with the hook, so this must run again whenever the mode changes
  // or a graph is added.
  const int32_t mode = GetPictureStyle().Picture.SizingMode;
  // The lambda captures nothing and gets the window through Data, which is the this pointer passed
  // along below.
  auto hook = [](void* Data, TQGraph_Base* G, int32_t Dimension, const TGraphSize& Size) {
    static_cast<TForm_Picture*>(Data)->ResizeHook(G, Dimension, Size);
  };
  Graph->SetResizeHook(true, mode, hook, this);
  for (const auto& [kind, g] : Others_) g->SetResizeHook(true, mode, hook, this);
}

void TForm_Picture::ResizeHook(TQGraph_Base* G, int32_t Dimension, const TGraphSize& Size) {
  // Applied after the graph's own mouse handling is done.
  QPointer<TQGraph_Base> graph = G;
  QMetaObject::invokeMethod(
      this,
      [this, graph, Dimension, Size] {
        // By the time the queued call runs, the graph may be gone or another one may have become
        // current; the old drag then no longer counts.
        if (!graph || graph != Current_) return;
        const QSize screen = screenSize();
        TGraphSize s = Size;
        // Only the dragged length is clamped. A drag to 3 pixels is taken as 10.
        if (Dimension == 1) s.Width = std::clamp(s.Width, 10, 10 * screen.width());
        else s.Height = std::clamp(s.Height, 10, 10 * screen.height());
        // Mode 1 takes only the dragged length.
        const int32_t mode = GetPictureStyle().Picture.SizingMode;
        TGraphSize laid{s.Width - 1, s.Height - 1};
        // The graph's own width() or height() is used for the other side as it stands, because
        // widget sizes already lack the closing edge. A drag to width 400 gives 399 by the present
        // height.
        if (mode != 0) laid = Dimension == 1 ? TGraphSize{laid.Width, graph->height()} : TGraphSize{graph->width(), laid.Height};
        // Dimension 1 is the width. A dragged width asks for the height to be derived, which is
        // Code 2, and a dragged height asks for Code 1.
        const TGraphSize outer = outerSizeFor(*graph, mode, Dimension == 1 ? 2 : 1, laid);
        graph->resize(std::max(1, outer.Width), std::max(1, outer.Height));
        graph->RebuildBuffer();
        graph->Refresh(0);
        UpdateLegendsStrip();
        const TGraphSize measured = measuredSize(*graph, GetPictureStyle().Picture.SizingMode);
        takeCurrentLayoutUnit();
        TStylePictureRec& p = GetPictureStyle().Picture;
        // Unlike in ApplySize, both lengths are stored, since a drag gives no typed number that
        // would have to be kept.
        p.Width = PixelsToLayoutUnit(p.Unit, measured.Width);
        p.Height = PixelsToLayoutUnit(p.Unit, measured.Height);
        ShowSizeInEdits(0, measured);
        layoutCanvas();
        notifyMain();
      },
      Qt::QueuedConnection);
}

void TForm_Picture::layoutCanvas() {
  // Starts from a single pixel, so the canvas has a valid size even with nothing visible.
  // QRect::right() is the last column inside: a graph 300 wide at x 0 ends at 299, and the canvas
  // becomes 311 wide.
  QRect all(0, 0, 1, 1);
  for (QWidget* w : Canvas_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isVisibleTo(Canvas_)) all |= w->geometry();
  Canvas_->resize(all.right() + 12, all.bottom() + 12);
}

// ---------------------------------------------------------------- controls

void TForm_Picture::UpdateControls() {
  // Fills the controls from the style record without changing the record. Updating_ is set
  // throughout, as every setter here may send the signal that runs OnSettings, which would write
  // half-filled controls back into the record.
  const bool was = Updating_;
  Updating_ = true;
  const TGraphStyle_Picture& style = GetPictureStyle();
  const TStylePictureRec& p = style.Picture;
  Label_Stylename->setText(qs(style.Name));
  // Limits and decimals for the current unit have to be in place before the values are put into
  // the edits.
  Form_Activate();
  const int32_t unit = CurrentLayoutUnit();
  // Converted for display only; the record keeps its own unit until takeCurrentLayoutUnit runs.
  NEd_GraphWidth->SetValue(ConvertLayoutUnits(p.Unit, unit, p.Width));
  NEd_GraphHeight->SetValue(ConvertLayoutUnits(p.Unit, unit, p.Height));
  Radio_SizingMode->SetItemIndex(std::clamp(p.SizingMode, 0, 1));
  Check_ProcWin->setChecked((p.Include & spi_ProcWin) != 0);
  Check_DrawLegends->setChecked((p.Include & spi_CurveLegends) != 0);
  Check_ShowNames->setChecked((p.Include & spi_FormulaNames) != 0);
  Check_OnlyLegends->setChecked((p.Include & spi_OnlyLegendText) != 0);
  Check_ShowHeader->setChecked((p.Include & spi_Header) != 0);
  Combo_CopyFormat->setCurrentIndex(std::clamp(p.CopyFormat, 0, 3));
  Combo_PixelFormat->setCurrentIndex(std::clamp(p.PixelFormat, 0, 8));
  UpdateEnabling();
  Updating_ = was;
}

void TForm_Picture::Form_Activate() {
  const int32_t unit = CurrentLayoutUnit();
  Label_Units->setText(qs("Units: " + LayoutUnitText(unit)));
  NEd_GraphWidth->SetupLengthLimits(unit);
  NEd_GraphHeight->CopyLengthLimits(*NEd_GraphWidth);
  // Pixels show no decimals, inches three and the remaining units one.
  for (TYDNEdit* e : {NEd_GraphWidth, NEd_GraphHeight}) e->SetAA_Decimals(unit == lu_Pixel ? 0 : unit == lu_Inch ? 3 : 1);
}

void TForm_Picture::UpdateEnabling() {
  // Legend options apply to the curve graph only. Formula names also need curve names to be shown,
  // so that box is disabled while "Only text" is checked.
  const bool curves = Current_ == Graph;
  Check_DrawLegends->setEnabled(curves);
  Check_OnlyLegends->setEnabled(curves);
  Check_ShowNames->setEnabled(curves && !Check_OnlyLegends->isChecked());
}

void TForm_Picture::UpdateLegendsStrip() {
  // The strip belongs to the curve graph, so it stays hidden while another kind of graph is
  // current.
  const bool show = (include() & spi_CurveLegends) != 0 && Current_ == Graph && Graph->isVisibleTo(this);
  TRect r{};
  int32_t lineHeight = 0, columns = 0;
  if (!show || !Graph->GetLegendBlockRect(r, lineHeight, columns) || lineHeight <= 0) {
    LegendsStrip->hide();
    // Hiding the strip makes the occupied area smaller, so the canvas is sized again on this path
    // too.
    layoutCanvas();
    return;
  }
  LegendsStrip->SetLegendLayout(lineHeight, columns, r);
  // Placed directly below the graph and as wide as it, so graph and legends look like one picture.
  // The height is at least 1 pixel, even for an empty block.
  LegendsStrip->setGeometry(Graph->x(), Graph->y() + Graph->height(), Graph->width(), std::max(1, r.Bottom - r.Top));
  LegendsStrip->show();
  LegendsStrip->update();
  layoutCanvas();
}

void TForm_Picture::OnSettings() {
  if (Updating_) return;
  TStylePictureRec& p = GetPictureStyle().Picture;
  // A group or list with no selection reports -1, which is stored as the first choice.
  p.SizingMode = std::max(0, Radio_SizingMode->ItemIndex());
  p.CopyFormat = std::max(0, Combo_CopyFormat->currentIndex());
  p.PixelFormat = std::max(0, Combo_PixelFormat->currentIndex());
  const std::pair<QCheckBox*, uint16_t> bits[] = {{Check_ProcWin, spi_ProcWin},
                                                  {Check_DrawLegends, spi_CurveLegends},
                                                  {Check_ShowNames, spi_FormulaNames},
                                                  {Check_OnlyLegends, spi_OnlyLegendText},
                                                  {Check_ShowHeader, spi_Header}};
  // Sets or clears just the five bits that have a box here. Other bits of Include pass through
  // unchanged.
  for (auto [box, bit] : bits) p.Include = box->isChecked() ? uint16_t(p.Include | bit) : uint16_t(p.Include & ~bit);
  UpdateEnabling();
  // The sizing mode may have just changed, and the hooks carry a copy of it.
  SetResizeHooks();
  ApplySize(0);
  notifyMain();
}

void TForm_Picture::NEd_GraphSize_OnReturnPressed(TYDCustomEdit* Sender) {
  if (Updating_) return;
  // The edit Return was pressed in counts; the other length follows for a graph of fixed aspect.
  applyTypedLengths(Sender == NEd_GraphWidth, Sender == NEd_GraphHeight);
  notifyMain();
}

bool TForm_Picture::applyTypedLengths(bool Width, bool Height) {
  // The edits hold values in the current unit, so the record has to be in that unit before they
  // are stored.
  takeCurrentLayoutUnit();
  // Both are read before either is applied: sizing writes the other edit.
  double w = 0, h = 0;
  // A length takes part only if it was asked for and its edit yields a value. When neither does,
  // nothing is resized and false tells the caller that there is no change to report.
  Width = Width && NEd_GraphWidth->TryGetValue(w, true);
  Height = Height && NEd_GraphHeight->TryGetValue(h, true);
  if (!Width && !Height) return false;
  TStylePictureRec& p = GetPictureStyle().Picture;
  // Clearing the mark keeps TakeTypedLengths from applying the same number again when the edit
  // loses focus.
  if (Width) p.Width = w, NEd_GraphWidth->SetModified(false);
  if (Height) p.Height = h, NEd_GraphHeight->SetModified(false);
  // Two typed lengths are both kept (0). A width alone lets the height follow (2), and a height
  // alone lets the width follow (1).
  ApplySize(Width && Height ? 0 : Width ? 2 : 1);
  return true;
}

void TForm_Picture::TakeTypedLengths() {
  // Applies lengths that were typed but not confirmed with Return. The copy, save and print
  // commands call it first, so the exported picture has the size the edits show.
  if (!Updating_ && applyTypedLengths(NEd_GraphWidth->Modified(), NEd_GraphHeight->Modified())) notifyMain();
}

void TForm_Picture::NEd_GraphSize_OnSpinValue(TYDNEdit* Sender, double Value) {
  if (Updating_) return;
  // The spin value is in the current unit, so the record is converted before it is stored.
  takeCurrentLayoutUnit();
  TStylePictureRec& p = GetPictureStyle().Picture;
  const int32_t code = Sender == NEd_GraphWidth ? 2 : 1;
  (code == 2 ? p.Width : p.Height) = Value;
  UpdateEnabling();
  ApplySize(code);
  notifyMain();
}

// ---------------------------------------------------------------- styles

void TForm_Picture::ApplyStyleByName(const std::string& Name) {
  if (const TStyleManager* m = GlobalStyleManager()) {
    // An empty or unknown name falls back to the first picture style. Without a style manager, or
    // without any picture style in it, the present style stays and only the label is refreshed.
    const TGraphStyle_Base* s = Name.empty() ? nullptr : m->FindStyle(gst_Picture, Name);
    if (!s) s = m->FirstOfKind(gst_Picture);
    if (const auto* picture = dynamic_cast<const TGraphStyle_Picture*>(s)) CopyFrom(GetPictureStyle(), *picture, false);
  }
  Label_Stylename->setText(qs(GetPictureStyle().Name));
}

void TForm_Picture::StyleChanged() {
  // While hidden, nothing is laid out: the new values are already in the record, and AssignGraph
  // applies them when a graph is taken over.
  if (isVisible()) {
    UpdateControls();
    SetResizeHooks();
    ApplySize(0);
  }
  notifyMain();
}

void TForm_Picture::ApplyPictureStyle(const TGraphStyle_Picture& Style) {
  CopyFrom(GetPictureStyle(), Style, false);
  StyleChanged();
}

void TForm_Picture::SaveToStream(TQStreamer& Streamer) const { Settings_.SaveToStream(Streamer); }

void TForm_Picture::LoadFromStream(TQStreamer& Streamer) {
  Settings_.LoadFromStream(Streamer);
  UpdateControls();
  if (isVisible()) ApplySize(0);
}

// ---------------------------------------------------------------- commands

bool TForm_Picture::CopyPicture() {
  TakeTypedLengths();
  // With no graph shown the command quietly does nothing. It returns true on that path too, and
  // also after an error that was reported to the user.
  if (!Current_ || !Current_->isVisibleTo(this)) return true;
  try {
    CopyPictureToClipboard(GetPictureStyle(), *Current_);
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
  }
  return true;
}

void TForm_Picture::showSaveError(const std::string& Message) {
  ShowErrorMessage("Unfortunately unable to save file \n" + Message);
}

bool TForm_Picture::SavePicture() {
  TakeTypedLengths();
  if (!Current_ || !Current_->isVisibleTo(this)) return true;
  // The dialog counts its filters from 1 and the formats count from 0: format 2 is passed as
  // filter 3 and comes back as 3 - 1.
  int32_t filter = Settings_.SaveFormat + 1;
  std::string name;
  // A cancelled dialog or an empty name leaves the stored format and folder as they were.
  if (!ChoosePictureSaveFile(this, Settings_.SaveFolder, filter, name) || name.empty()) return true;
  // A typed picture extension chooses the format; the name then ends in the format's.
  const int32_t format = PictureFormatOfName(name, std::clamp(filter - 1, 0, PictureSaveFormatCount - 1));
  // Format and folder are remembered before the file is written, so the next dialog starts there
  // even if writing fails.
  Settings_.SaveFormat = format;
  name = AddPictureExtension(name, format);
  Settings_.SaveFolder = ExtractFilePath(name);
  notifyMain();
  try {
    const TGraphStyle_Picture& style = GetPictureStyle();
    if (format == psf_Wmf || format == psf_Emf) SavePictureAsMetafile(format == psf_Emf, style, *Current_, name);
    else if (format == psf_Svg) SavePictureAsSvg(style, *Current_, name);
    else SavePictureAsBitmap(format, style, *Current_, name);
  } catch (const Exception& E) {
    showSaveError(E.Message);
  }
  return true;
}

bool TForm_Picture::PrintPicture() {
  TakeTypedLengths();
  if (!Current_ || !Current_->isVisibleTo(this)) return true;
  // The picture is painted into a metafile first, and that finished picture is what goes to the
  // printer dialog.
  PrintMetafile(this, PaintPrintPicture(*Current_, include()));
  return true;
}

bool TForm_Picture::SwapControls() {
  // The new side is stored with the other settings when the window is destroyed.
  RightSide_ = !RightSide_;
  placeControls();
  return true;
}

bool TForm_Picture::ShowStyleAssignDialog() {
  ShowAssignPictureStyleDialog(this, GetPictureStyle(),
                               [this](const TGraphStyle_Base& Style) {
                                 // The dialog passes the general style type, so anything that is
                                 // not a picture style is ignored.
                                 if (const auto* p = dynamic_cast<const TGraphStyle_Picture*>(&Style))
                                   ApplyPictureStyle(*p);
                               });
  return true;
}

// ---------------------------------------------------------------- events

bool TForm_Picture::AcceptsGraphDrag(const QMimeData* Data) const {
  // Curve drags and other data are refused first. A graph drag must then name a source that still
  // exists and is not one of this window's own graphs.
  if (!IsGraphDragObject(Data)) return false;
  const auto* drag = dynamic_cast<const TGraphDragObj*>(Data);
  const TQGraph_Base* g = drag ? drag->SourceGraph() : nullptr;
  return g && g != Current_ && !isOwnGraph(g);
}

bool TForm_Picture::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::FocusOut:
      // A length typed and left counts as if Return had been pressed.
      if (Watched == NEd_GraphWidth || Watched == NEd_GraphHeight) TakeTypedLengths();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* e = static_cast<QDragMoveEvent*>(Event);
      if (!IsGraphDragObject(e->mimeData())) break;  // curve drags go to the graph
      if (AcceptsGraphDrag(e->mimeData())) e->acceptProposedAction();
      else e->ignore();
      // The event ends here even when the drag is refused, so the graph below does not handle a
      // whole-graph drag itself.
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(Event);
      if (!IsGraphDragObject(e->mimeData())) break;
      if (!AcceptsGraphDrag(e->mimeData())) return true;
      // The cast needs no null test, since AcceptsGraphDrag has just found a source through the
      // same cast. The QPointer covers a source that is destroyed before the queued call runs.
      QPointer<TQGraph_Base> source = dynamic_cast<const TGraphDragObj*>(e->mimeData())->SourceGraph();
      e->acceptProposedAction();
      // Taken over once the drag has ended.
      QMetaObject::invokeMethod(this, [this, source] {
        if (source) AssignGraph(source);
      }, Qt::QueuedConnection);
      return true;
    }
    default: break;
  }
  return TForm_HelpBase::eventFilter(Watched, Event);
}

bool TForm_Picture::event(QEvent* Event) {
  if (static_cast<uint32_t>(Event->type()) == wm_OpenStyleManager) {
    auto& m = static_cast<TGraphMessageEvent&>(*Event);
    // Only the value 2 opens the manager, at the picture style in use. The message is marked as
    // answered for other values as well.
    if (m.LParam == 2) ShowStyleManager(true, gst_Picture, GetPictureStyle().Name);
    m.Result = 1;
    return true;
  }
  return TForm_HelpBase::event(Event);
}

void TForm_Picture::changeEvent(QEvent* Event) {
  TForm_HelpBase::changeEvent(Event);
  // The layout unit and the graph's visibility may have changed while another window was active,
  // so both are looked at again on return.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
    Form_Activate();
    Actions->ActionList_Update();
  }
}

void TForm_Picture::closeEvent(QCloseEvent* Event) {
  // Closing only hides the window; it keeps its settings.
  Event->ignore();
  hide();
}

void TForm_Picture::keyPressEvent(QKeyEvent* Event) {
  // Return belongs to the size edits, Escape closes as the close command does.
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) return;
  if (Event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  TForm_HelpBase::keyPressEvent(Event);
}

// ====================================================================== module operations

TForm_Picture& CreatePictureForm(QWidget* Owner) {
  // The owner counts only for the call that creates the window; later calls return the existing
  // one, whatever they pass.
  if (!theForm()) theForm() = new TForm_Picture(Owner);
  return *theForm();
}

TForm_Picture* PictureForm() { return theForm(); }

void ShowPictureForm(TQGraph_Base& Graph) {
  BusyCursorOn();
  try {
    TForm_Picture& f = theForm() ? *theForm() : CreatePictureForm(nullptr);
    if (f.isVisible() && f.isMinimized()) {
      f.showNormal();
    } else {
      // Shown before the graph is taken over, because the action update at the end of AssignGraph
      // enables the export commands only for a graph that is really visible.
      f.show();
      BringWindowToTop(&f);
      f.AssignGraph(&Graph);
    }
  } catch (...) {
  }
  BusyCursorOff();
}

void ResetPictureForm() {
  TForm_Picture* f = PictureForm();
  if (!f) return;
  // Hidden first, so the steps below do not show on screen. The empty name selects the first
  // picture style, and the null source empties the graphs.
  f->hide();
  f->ApplyStyleByName({});
  f->SetResizeHooks();
  f->AssignGraph(nullptr);
}

// Deleting null does nothing, so this may be called without a window. The destructor clears the
// shared pointer.
void FreePictureForm() { delete theForm(); }

void InstallPictureExport(QWidget* MainWindow) {
  CreatePictureForm(MainWindow);
  SetCopyAsPictureHandler([](TQGraph_Base& Graph) { ShowPictureForm(Graph); });
  // The hook looks the window up at each call instead of capturing it, so it does nothing once the
  // window has been freed.
  StyleManagerHooks().PictureStyleChanged = [] {
    if (TForm_Picture* f = PictureForm()) f->StyleChanged();
  };
}

}  // namespace kelo
