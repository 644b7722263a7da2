/*
 * Owns the named styles of four kinds, stores them in streams and style files, and carries edits
 * into open graphs, annotations, the picture and the text editors. One global manager holds the
 * styles in force, while ApplyStyleManagerChanges takes a second, working manager that has been
 * edited. Each style there remembers its applied name, which links it to its counterpart in the
 * global list even after a rename. The changes are therefore pushed while the global list still
 * has the old values, and only then is the global list replaced and are the applied names renewed.
 */
#include "graph/style/style_manager.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/core/global.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/richedit.h"
#include "graph/base/graph_server.h"
#include "graph/base/qgraph_base.h"
#include "graph/annot/graph_annot.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_factory.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"
#include "platform/main_window_sink.h"
#include "platform/ui_services.h"

namespace kelo {

// Written behind the stream header by SaveToFile. LoadFromFile refuses a file whose identifier
// fails the check with EFileVersion.
const char* const SStyleFileIdentifier = "Tumlex KeloTemplate 000 1.000";
// Without the dot, as the dialogs take it for a default suffix. The name filter in
// setUpStyleFileDialog and the default file name spell the same extension out and have to change
// with it.
const char* const SStyleFileExtension = "kelt";
const char* const SStyleFileDefaultName = "KeloStyles.kelt";
// Entry for "no style" in combos and lists. It carries no style pointer, which tells it apart from
// a style that happens to have this name.
const char* const SNoStyleItem = "--- no style ---";

namespace {

// Bounds for what a stream may claim before anything is allocated.
constexpr int32_t MaxStoredStyles = 100000;
// Limit on the stored count, not on the manager's own slots: a block may hold more names than this
// manager has slots for.
constexpr int32_t MaxStoredSlots = 1000;
constexpr int32_t MaxNameLength = 4096;

// The styles by kind and name as SameStyleName compares them (each character case folded),
// in list order: linking every style to its ancestor by a search of the list took the square
// of the count (a style file of 20,000 styles half a minute).
class TNameIndex {
 public:
  // Appending in list order keeps the earliest style first within each entry, so duplicates
  // resolve as they do in a linear search.
  explicit TNameIndex(const std::vector<std::unique_ptr<TGraphStyle_Base>>& Styles) {
    for (const auto& s : Styles) Map[key(s->StyleKind(), s->Name)].push_back(s.get());
  }
  // The first style of Kind named Name, as FindAncestorOf finds it.
  TGraphStyle_Base* Find(int32_t Kind, const std::string& Name) const {
    // The map only narrows the candidates and SameStyleName decides. The key must therefore fold
    // at least as much as SameStyleName does, or a match would be missed.
    const auto it = Map.find(key(Kind, Name));
    if (it == Map.end()) return nullptr;
    for (TGraphStyle_Base* s : it->second)
      if (SameStyleName(s->Name, Name)) return s;
    return nullptr;
  }

 private:
  // The kind is the first character of the key, so a layout and an editor style both called
  // "Normal" get separate entries. Converting to UCS-4 first lets a character outside the 16-bit
  // range fold as one unit instead of as two surrogates.
  static std::u32string key(int32_t Kind, const std::string& Name) {
    std::u32string k(1, char32_t(Kind));
    for (const char32_t c : QString::fromStdString(Name).toUcs4()) k += QChar::toCaseFolded(c);
    return k;
  }
  // Borrowed pointers: an index is valid only while the style list and the names in it stay
  // unchanged, so it is built anew for each pass.
  std::unordered_map<std::u32string, std::vector<TGraphStyle_Base*>> Map;
};

// A local static is constructed on the first call, so the holder exists no matter which source
// file's initialisation asks for it first. It is empty until CreateStyleManager runs.
std::unique_ptr<TStyleManager>& globalManager() {
  static std::unique_ptr<TStyleManager> m;
  return m;
}

}  // namespace

// ====================================================================== life

TStyleManager::TStyleManager(int32_t SlotCount) {
  // A negative count gives no slots. Names and Kinds get the same length here because later loops
  // index both with one counter.
  const size_t n = static_cast<size_t>(std::max(SlotCount, 0));
  NewControl.Names.assign(n, std::string());
  NewControl.Kinds.assign(n, gst_Layout);
}

TStyleManager::~TStyleManager() = default;

// ====================================================================== content

void TStyleManager::Clear() {
  FileName.clear();
  Title.clear();
  Creator.clear();
  // Frees the styles, so pointers obtained from the Find methods or stored in combo and list items
  // become invalid. The slots for new controls are not touched.
  FStyles.clear();
  Tree.clear();
  Modified = false;
}

// Appends one "Normal" style of each kind without emptying the list, so a caller that wants only
// the defaults calls Clear first. The result counts as unmodified, since it can be rebuilt at any
// time.
void TStyleManager::SetDefaults() {
  FileName.clear();
  Title = "Base";
  Creator = ProgramIdentity().ProgramName;
  for (int32_t Kind : {gst_Layout, gst_Picture, gst_Annot, gst_Editor}) AddStyle(CreateGraphStyle(Kind, "Normal"));
  Modified = false;
}

int32_t TStyleManager::CountOfKind(int32_t Kind) const {
  return static_cast<int32_t>(
      std::count_if(FStyles.begin(), FStyles.end(), [Kind](const auto& s) { return s->StyleKind() == Kind; }));
}

// Takes ownership and ignores null. Names are not checked here: if two styles of a kind share a
// name, FindStyle returns the earlier one. MakeUniqueName or IsNameFree gives the caller a free
// name beforehand.
void TStyleManager::AddStyle(std::unique_ptr<TGraphStyle_Base> Style) {
  if (Style) FStyles.push_back(std::move(Style));
}

bool TStyleManager::DeleteStyle(TGraphStyle_Base* Style) {
  if (Style == nullptr) return false;
  auto it = std::find_if(FStyles.begin(), FStyles.end(), [Style](const auto& s) { return s.get() == Style; });
  if (it == FStyles.end()) return false;
  // Kind and name are copied before the erase because it destroys Style, and the loop below still
  // needs both to release the descendants. Afterwards the caller's pointer is dangling.
  const int32_t Kind = Style->StyleKind();
  const std::string Name = Style->Name;
  FStyles.erase(it);
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind && SameStyleName(s->AncestorName, Name)) s->ClearAncestor();
  return true;
}

// An empty name means "no style" and finds nothing, even if a nameless style is in the list.
TGraphStyle_Base* TStyleManager::FindStyle(int32_t Kind, const std::string& Name) const {
  if (Name.empty()) return nullptr;
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind && SameStyleName(s->Name, Name)) return s.get();
  return nullptr;
}

TGraphStyle_Base* TStyleManager::FirstOfKind(int32_t Kind) const {
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind) return s.get();
  return nullptr;
}

std::string TStyleManager::FirstNameOfKind(int32_t Kind) const {
  const TGraphStyle_Base* s = FirstOfKind(Kind);
  return s ? s->Name : std::string();
}

// Searches by the name a style had when MarkAppliedName last ran. A style renamed from "A" to "B"
// since then is still found under "A", the name that graphs and new-control slots hold.
TGraphStyle_Base* TStyleManager::FindByAppliedName(int32_t Kind, const std::string& Name) const {
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind && SameStyleName(s->AppliedName, Name)) return s.get();
  return nullptr;
}

// Translates an applied name into the present one; the result is empty when the style has been
// deleted.
std::string TStyleManager::CurrentNameOf(int32_t Kind, const std::string& AppliedName) const {
  const TGraphStyle_Base* s = FindByAppliedName(Kind, AppliedName);
  return s ? s->Name : std::string();
}

TGraphStyle_Base* TStyleManager::FindAncestorOf(const TGraphStyle_Base& Style) const {
  if (Style.AncestorName.empty()) return nullptr;
  for (const auto& s : FStyles)
    if (s->StyleKind() == Style.StyleKind() && SameStyleName(s->Name, Style.AncestorName)) return s.get();
  return nullptr;
}

// Has to run whenever the list is replaced, because each style's snapshot is set from the ancestor
// found by name in the present list. An ancestor that is not found gives a null snapshot.
void TStyleManager::RelinkSnapshots() {
  const TNameIndex Index(FStyles);
  for (const auto& s : FStyles) {
    const TGraphStyle_Base* a = s->AncestorName.empty() ? nullptr : Index.Find(s->StyleKind(), s->AncestorName);
    // A style naming itself inherits from nothing.
    s->SetAncestorSnapshot(a == s.get() ? nullptr : a);
  }
}

// Drops links that lead nowhere: no ancestor set, an empty name, the style itself, or a name that
// no style of the same kind has.
void TStyleManager::CleanAncestorLinks() {
  const TNameIndex Index(FStyles);
  for (const auto& s : FStyles)
    if (!s->HasAncestor() || SameStyleName(s->AncestorName, s->Name) || s->AncestorName.empty() ||
        Index.Find(s->StyleKind(), s->AncestorName) == nullptr)
      s->ClearAncestor();
}

void TStyleManager::RenameAncestorRefs(const TGraphStyle_Base& Style) {
  for (const auto& s : FStyles)
    if (s.get() != &Style && !s->AncestorName.empty() && SameStyleName(s->AncestorName, Style.PreviousName))
      s->AncestorName = Style.Name;
}

void TStyleManager::NotifyRename(const TGraphStyle_Base& Style) {
  for (const auto& s : FStyles) s->FollowRename(Style);
}

// The new name may equal the style's own, so changing only its case is allowed. A name that is
// blank after trimming or taken by another style of the kind changes nothing and returns false.
bool TStyleManager::RenameStyle(TGraphStyle_Base& Style, const std::string& NewName) {
  const std::string Name = TrimText(NewName);
  if (Name.empty() || !IsNameFree(Style.StyleKind(), &Style, Name)) return false;
  // The order matters: descendants are recognised by PreviousName and receive Name, so the new
  // name is set first and MarkPreviousName comes last. Marking earlier would leave the descendants
  // pointing at the old name.
  Style.Name = Name;
  RenameAncestorRefs(Style);
  NotifyRename(Style);
  Style.MarkPreviousName();
  Modified = true;
  return true;
}

void TStyleManager::MarkAppliedNames() {
  for (const auto& s : FStyles) s->MarkAppliedName();
}

// Must run before MarkAppliedNames, while the applied names are still the ones the slots hold. A
// slot with "A" becomes "B" after that rename; a slot whose style was deleted becomes empty, and
// createForNewControl then falls back to the first style of the kind.
void TStyleManager::UpdateNewControlNames() {
  for (int32_t i = 0; i < NewControl.Count(); ++i)
    NewControl.Names[i] = CurrentNameOf(NewControl.Kinds[i], NewControl.Names[i]);
}

// Compares Style with the entry of the same kind and name in this manager. A style that is not in
// the list counts as changed.
bool TStyleManager::IsUnchanged(const TGraphStyle_Base& Style) const {
  const TGraphStyle_Base* s = FindStyle(Style.StyleKind(), Style.Name);
  return s != nullptr && s->IsSameAs(Style);
}

std::vector<std::string> TStyleManager::NamesOfKind(int32_t Kind) const {
  std::vector<std::string> Names;
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind) Names.push_back(s->Name);
  return Names;
}

// Each item carries the address of its style, valid only until that style is deleted or the list
// is replaced by Clear, a load or AssignFrom. The combo must be refilled after any of these.
void TStyleManager::FillStyleCombo(int32_t Kind, bool WithNone, QComboBox& Combo) const {
  Combo.clear();
  if (WithNone) Combo.addItem(SNoStyleItem);
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind)
      Combo.addItem(QString::fromStdString(s->Name), QVariant::fromValue(static_cast<void*>(s.get())));
}

void TStyleManager::FillStyleList(int32_t Kind, bool WithNone, QListWidget& List) const {
  List.clear();
  if (WithNone) List.addItem(SNoStyleItem);
  for (const auto& s : FStyles)
    if (s->StyleKind() == Kind) {
      // Passing the list to the constructor inserts the item and makes the list its owner, so it
      // is neither added nor deleted here.
      auto* Item = new QListWidgetItem(QString::fromStdString(s->Name), &List);
      Item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s.get())));
    }
}

// Without a template the proposal is "Style-1". If the proposal is taken, a "1" is appended until
// it is free: "Style-10" becomes "Style-101", then "Style-1011".
std::string TStyleManager::MakeUniqueName(int32_t Kind, const TGraphStyle_Base* Template) const {
  std::string Name = "Style-1";
  if (Template != nullptr) {
    const std::string& T = Template->Name;
    // Walks back over the trailing digits, so d ends at the first of them. The cast is needed
    // because isdigit is undefined for negative char values, which bytes of UTF-8 names can have.
    size_t d = T.size();
    while (d > 0 && std::isdigit(static_cast<unsigned char>(T[d - 1]))) --d;
    const std::string Stem = T.substr(0, d);
    const std::string Digits = T.substr(d);
    // The number is counted up only where it looks like a counter: "Style-9" gives "Style-10",
    // "Style3" gives "Style4" and "7" gives "8", whereas "Report12" gives "Report12-1". At most
    // nine digits are accepted, which keeps the conversion in range. Leading zeros are lost, so
    // "Style-007" gives "Style-8".
    const bool Counted = !Digits.empty() && Digits.size() < 10 &&
                         (Stem.empty() || Stem == "Style" || Stem.back() == '-');
    Name = Counted ? Stem + std::to_string(std::stoll(Digits) + 1) : T + "-1";
  }
  while (HasStyle(Kind, Name)) Name += "1";
  return Name;
}

// Except is the style being renamed, which must not block its own name; null checks against the
// whole list.
bool TStyleManager::IsNameFree(int32_t Kind, const TGraphStyle_Base* Except, const std::string& Name) const {
  for (const auto& s : FStyles)
    if (s.get() != Except && s->StyleKind() == Kind && SameStyleName(s->Name, Name)) return false;
  return true;
}

// ====================================================================== new controls

template <class T>
std::unique_ptr<T> TStyleManager::createForNewControl(int32_t Kind) {
  // The copy starts from reset values, so a usable style is returned even when the manager has
  // none of this kind.
  auto Style = std::make_unique<T>();
  Style->Reset();
  const TGraphStyle_Base* Source = nullptr;
  // Current may be -1 or out of range, and its slot may be empty or name a style that is gone. In
  // all these cases the first style of the kind is taken.
  if (NewControl.Current >= 0 && NewControl.Current < NewControl.Count())
    Source = FindStyle(Kind, NewControl.Names[NewControl.Current]);
  if (Source == nullptr) Source = FirstOfKind(Kind);
  if (Source == nullptr) {
    NewControl.Current = -1;
    return Style;
  }
  CopyFrom(*Style, *Source, false);
  // With no slot current, the style just used is entered into the still empty slots of its kind,
  // so later controls start from the same style by name. Slots that already have a name keep it.
  if (NewControl.Current == -1)
    for (int32_t i = 0; i < NewControl.Count(); ++i)
      if (NewControl.Kinds[i] == Kind && NewControl.Names[i].empty()) NewControl.Names[i] = Source->Name;
  return Style;
}

std::unique_ptr<TGraphStyle_Layout> TStyleManager::CreateLayoutForNewControl() {
  return createForNewControl<TGraphStyle_Layout>(gst_Layout);
}

std::unique_ptr<TGraphStyle_Editor> TStyleManager::CreateEditorForNewControl() {
  return createForNewControl<TGraphStyle_Editor>(gst_Editor);
}

// ====================================================================== streams and files

void TStyleManager::SaveToStream(TQStreamer& S) const {
  // The reader depends on this exact order. Each style is preceded by its kind, because the loader
  // must create the right object before that object can read itself. Tree is written as raw bytes
  // behind its length.
  S.WriteBlockBegin(StyleManagerBlockVersion);
  S.WriteString(FileName);
  S.WriteString(Title);
  S.WriteString(Creator);
  S.WriteInteger(Count());
  for (const auto& s : FStyles) {
    S.WriteInteger(s->StyleKind());
    s->SaveToStream(S);
  }
  S.WriteInteger(static_cast<int32_t>(Tree.size()));
  if (!Tree.empty()) S.WriteBuffer(Tree.data(), static_cast<int64_t>(Tree.size()));
  S.WriteInteger(NewControl.Count());
  for (const std::string& n : NewControl.Names) S.WriteString(n);
  S.WriteBlockEnd();
}

void TStyleManager::LoadFromStream(TQStreamer& S) {
  const int32_t v = S.ReadBlockBegin(StyleManagerBlockVersion);
  // The stored file name is read past only to keep the position; the manager's own FileName stays,
  // and callers such as LoadFromFile set it themselves.
  S.SkipString(0, 0, MaxNameLength);
  std::string NewTitle, NewCreator;
  S.ReadString(NewTitle, 0, 0, MaxNameLength);
  S.ReadString(NewCreator, 0, 0, MaxNameLength);
  int32_t n = 0;
  S.ReadInteger(n);
  // Every style takes at least its kind and two block headers.
  if (n < 0 || n > MaxStoredStyles) RaiseStreamReadError();
  // Checks the claimed count against the data before memory is reserved: 1,000 styles, for
  // example, need at least 28,000 readable bytes.
  S.CheckReadable(int64_t(n) * 28);
  std::vector<std::unique_ptr<TGraphStyle_Base>> List;
  List.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t Kind = -1;
    S.ReadInteger(Kind);
    std::unique_ptr<TGraphStyle_Base> Style = NewStyleOfKind(Kind);
    Style->LoadFromStream(S);
    List.push_back(std::move(Style));
  }
  int32_t TreeSize = 0;
  S.ReadInteger(TreeSize);
  if (TreeSize < 0) RaiseStreamReadError();
  S.CheckReadable(TreeSize);
  std::vector<uint8_t> NewTree(static_cast<size_t>(TreeSize));
  if (TreeSize > 0) S.ReadBuffer(NewTree.data(), TreeSize);
  // Starts from the present names, because a version 1 block stores none and a later one may have
  // fewer slots than this manager.
  TStringVector Names = NewControl.Names;
  if (v > 1) {
    int32_t Slots = 0;
    S.ReadInteger(Slots);
    if (Slots < 0 || Slots > MaxStoredSlots) RaiseStreamReadError();
    for (int32_t i = 0; i < Slots; ++i) {
      std::string Name;
      S.ReadString(Name, 0, 0, MaxNameLength);
      // Surplus names are still read, to stay in step with the stream, and then dropped.
      if (i < NewControl.Count()) Names[i] = Name;
    }
  }
  S.ReadBlockEnd();
  // Everything was read into locals, and the members change only after the block has closed
  // properly. An exception before this point leaves the manager as it was.
  Title = std::move(NewTitle);
  Creator = std::move(NewCreator);
  FStyles = std::move(List);
  Tree = std::move(NewTree);
  NewControl.Names = std::move(Names);
  RelinkSnapshots();
}

namespace {
// The styles' content: stamps are new for every default set and say nothing of it.
std::vector<uint8_t> stylesBytes(const TStyleManager& M) {
  TQStreamer S = TQStreamer::CreateInMemory();
  for (int32_t i = 0; i < M.Count(); ++i) {
    TGraphStyle_Base* Style = M.Items(i);
    // The stamp is zero only while the style is written and is then put back, so the comparison
    // leaves the styles as they were.
    const uint64_t Kept = Style->Stamp;
    Style->Stamp = 0;
    Style->SaveToStream(S);
    Style->Stamp = Kept;
  }
  return std::vector<uint8_t>(S.GetMemory(), S.GetMemory() + S.GetSize());
}
}  // namespace

// Marks the manager modified when the project brought styles that differ from those present, which
// later makes PromptSaveStyleFile offer to save them. Title, tree and slot names do not count, and
// an existing Modified flag is never cleared here.
void TStyleManager::LoadFromProject(TQStreamer& S) {
  const std::vector<uint8_t> Before = stylesBytes(*this);
  LoadFromStream(S);
  if (stylesBytes(*this) != Before) Modified = true;
}

// Copies through a memory stream, so this manager gets its own new style objects and pointers to
// its former ones become invalid. FileName and Modified are not carried over. Assigning to itself
// is a no-op.
void TStyleManager::AssignFrom(const TStyleManager& Other) {
  if (&Other == this) return;
  TQStreamer S = TQStreamer::CreateInMemory();
  S.WriteBlockBegin(1);
  Other.SaveToStream(S);
  S.WriteBlockEnd();
  S.Rewind();
  S.ReadBlockBegin(1);
  LoadFromStream(S);
  S.ReadBlockEnd();
}

void TStyleManager::SaveToFile(const std::string& AFileName) {
  // The file is composed completely in memory before the disk is touched. FileName and Modified
  // change only after the save has succeeded, since an exception leaves the method first.
  TQStreamer S = TQStreamer::CreateInMemory();
  S.WriteIdentifier(SStreamFileHeader);
  S.WriteBlockBegin(1);
  S.WriteVersionAndIdentifier(SStyleFileIdentifier);
  SaveToStream(S);
  S.WriteBlockEnd();
  SaveStreamSafely(AFileName, S);
  FileName = AFileName;
  Modified = false;
}

void TStyleManager::LoadFromFile(const std::string& AFileName) {
  // Kept because AssignFrom below overwrites the slot names with those from the file.
  const TStylesForNewControlRec Slots = NewControl;
  try {
    TQStreamer S = TQStreamer::CreateForRead(AFileName);
    if (!S.CheckIdentifier(SStreamFileHeader, true)) throw EFileVersion();
    // The file is read into a separate manager, so an unreadable or foreign one fails before this
    // manager's styles are replaced. It gets the same number of slots, which lets the names
    // transfer one to one.
    TStyleManager Loaded(NewControl.Count());
    S.ReadBlockBegin(1);
    if (!S.ReadVersionAndCheckIdentifier(SStyleFileIdentifier, 0, 0)) throw EFileVersion();
    Loaded.LoadFromStream(S);
    S.ReadBlockEnd();
    AssignFrom(Loaded);
    FileName = AFileName;
    Modified = false;
  } catch (...) {
    NewControl = Slots;
    RelinkSnapshots();
    throw;
  }
  // A style file never changes the defaults of new controls.
  NewControl = Slots;
  RelinkSnapshots();
}

// ====================================================================== pushing edits

void TStyleManager::pushInto(TGraphStyle_Base& Target, int32_t Kind) const {
  // Old is the style in force under the target's name and New is the edited one that was applied
  // under that name. For a rename from "A" to "B", a target still called "A" finds "A" in the
  // global list and "B" here.
  const TStyleManager* Global = GlobalStyleManager();
  if (Global == nullptr || Target.Name.empty()) return;
  const TGraphStyle_Base* Old = Global->FindStyle(Kind, Target.Name);
  const TGraphStyle_Base* New = FindByAppliedName(Kind, Target.Name);
  // Both are needed for the three-way merge, so a target whose style was deleted or never applied
  // stays as it is. For instance, with line width 1 in Old and 2 in New, a layout having 1 changes
  // to 2, while one set to 3 by hand keeps 3.
  if (Old != nullptr && New != nullptr) Target.MergeFromAncestor(*New, *Old, false);
}

void TStyleManager::PushToGraphs() const {
  if (GlobalStyleManager() == nullptr || (CountOfKind(gst_Layout) == 0 && CountOfKind(gst_Annot) == 0)) return;
  const TStyleManager* Global = GlobalStyleManager();
  TQGraph_Server& Server = GraphServer();
  for (int32_t i = 0; i < Server.Count(); ++i) {
    TQGraph_Base* Graph = Server.Items(i);
    pushInto(Graph->Layout(), gst_Layout);
    // Only marker graphs have annotations; for other graphs the layout above is all there is to
    // push.
    auto* Marker = dynamic_cast<TQGraph_Marker*>(Graph);
    if (Marker == nullptr) continue;
    for (int32_t a = 0; a < Marker->Annotations.Count(); ++a) {
      TAnnotParamClass& P = Marker->Annotations[a]->Param();
      if (P.StyleName.empty()) continue;
      // Annotations hold parameters and a style name rather than a style object, so the lookup
      // that pushInto does is repeated here and the parameters are merged directly.
      const auto* Old = dynamic_cast<const TGraphStyle_Annot*>(Global->FindStyle(gst_Annot, P.StyleName));
      const auto* New = dynamic_cast<const TGraphStyle_Annot*>(FindByAppliedName(gst_Annot, P.StyleName));
      if (Old == nullptr || New == nullptr) continue;
      P.MergeChanges(New->Params(), Old->Params(), false);
      // A merge with names follows a rename in the dialog.
      P.StyleName = New->Name;
      Marker->Annotations[a]->ApplyLayout();
    }
  }
}

void TStyleManager::PushToPicture(TGraphStyle_Picture* PictureStyle) const {
  if (GlobalStyleManager() == nullptr || PictureStyle == nullptr || FStyles.empty()) return;
  pushInto(*PictureStyle, gst_Picture);
}

void TStyleManager::PushToEditors() const {
  if (CountOfKind(gst_Editor) == 0) return;
  // Editors whose style object is not a TGraphStyle_Editor are passed over.
  for (TQRichViewEdit* e : RichViewEditServer().Editors())
    if (auto* Style = dynamic_cast<TGraphStyle_Editor*>(&e->EditorStyle())) pushInto(*Style, gst_Editor);
}

// ====================================================================== the global manager

TStyleManager* GlobalStyleManager() { return globalManager().get(); }

// Replaces an existing global manager and thereby destroys its styles. Slot 5 serves the editors
// and all other slots serve layouts.
TStyleManager& CreateStyleManager(int32_t SlotCount) {
  auto& m = globalManager();
  m = std::make_unique<TStyleManager>(SlotCount);
  for (int32_t i = 0; i < m->NewControl.Count(); ++i) m->NewControl.Kinds[i] = i == 5 ? gst_Editor : gst_Layout;
  // The hook looks the manager up at each call instead of capturing it, so it never holds a stale
  // pointer after the manager is replaced; without a manager it returns null.
  EditorStyleHooks().CreateCurrentEditorStyle = []() -> std::unique_ptr<TEditorStyleValue> {
    if (TStyleManager* g = GlobalStyleManager()) return g->CreateEditorForNewControl();
    return nullptr;
  };
  return *m;
}

void FreeStyleManager() {
  EditorStyleHooks().CreateCurrentEditorStyle = nullptr;
  globalManager().reset();
}

// A settings file that cannot be read gives an empty name, which LoadDefaultStyleFile treats as no
// template chosen.
std::string StyleTemplateFileName() {
  try {
    std::unique_ptr<TIniFile> Ini = OpenUserIniFile();
    return Ini->ReadString("Styles", "TemplateFilename", "");
  } catch (...) {
    return {};
  }
}

// A failure to write the setting is ignored: the name is then simply not remembered.
void SetStyleTemplateFileName(const std::string& AFileName) {
  try {
    std::unique_ptr<TIniFile> Ini = OpenUserIniFile();
    Ini->WriteString("Styles", "TemplateFilename", AFileName);
  } catch (...) {
  }
}

// The present name serves as the default, so a missing entry leaves its slot unchanged.
void LoadNewControlStyleNames(const TIniFile& Ini, TStyleManager& Manager) {
  for (int32_t i = 0; i < Manager.NewControl.Count(); ++i)
    Manager.NewControl.Names[i] =
        Ini.ReadString("Styles", "StylenameNewControl_" + std::to_string(i), Manager.NewControl.Names[i]);
}

void SaveNewControlStyleNames(TIniFile& Ini, const TStyleManager& Manager) {
  for (int32_t i = 0; i < Manager.NewControl.Count(); ++i)
    Ini.WriteString("Styles", "StylenameNewControl_" + std::to_string(i), Manager.NewControl.Names[i]);
}

// Always ends with a usable set: a missing name, a missing file and a file that fails to load all
// lead to the built-in defaults. Clear also empties FileName, so a later save asks where to write.
void LoadDefaultStyleFile() {
  TStyleManager* m = GlobalStyleManager();
  if (m == nullptr) return;
  const std::string Name = StyleTemplateFileName();
  try {
    if (!Name.empty() && QFileInfo::exists(QString::fromStdString(Name))) {
      m->LoadFromFile(Name);
      return;
    }
  } catch (...) {
  }
  m->Clear();
  m->SetDefaults();
}

// The entries may be unset, so callers test each one before calling it.
TStyleManagerHooks& StyleManagerHooks() {
  static TStyleManagerHooks h;
  return h;
}

void ApplyStyleManagerChanges(TStyleManager& Working) {
  TStyleManager* Global = GlobalStyleManager();
  if (Global == nullptr) return;
  TGraphStyle_Picture* Picture = StyleManagerHooks().PictureStyle ? StyleManagerHooks().PictureStyle() : nullptr;
  // The three pushes must precede AssignFrom, because they read the old values from the global
  // manager. Once it holds the edited styles, old and new would no longer differ.
  Working.PushToGraphs();
  Working.PushToPicture(Picture);
  Working.PushToEditors();
  Global->AssignFrom(Working);
  // AssignFrom has brought over the slot names as they were before any rename, so they are
  // translated first and the applied names are renewed afterwards.
  Global->UpdateNewControlNames();
  Global->MarkAppliedNames();
  Global->Modified = Working.Modified;
  TQGraph_Server& Server = GraphServer();
  // Graphs and editors are told to update only now, when both their own settings and the global
  // list are final.
  for (int32_t i = 0; i < Server.Count(); ++i) Server.Items(i)->Changed();
  RichViewEditServer().ApplyEditorStyleToAll();
  if (StyleManagerHooks().PictureStyleChanged) StyleManagerHooks().PictureStyleChanged();
  if (StyleManagerHooks().RefreshAll) StyleManagerHooks().RefreshAll();
  // Lets the same working manager be applied again. After a rename from "A" to "B" the annotations
  // hold "B"; if the applied name here stayed "A", the next push would not find their style.
  Working.MarkAppliedNames();
  // The project changed, and the style menus list the new names.
  if (platform::IMainWindowSink* Sink = platform::MainWindowSink()) {
    Sink->SendMessage(platform::wm_MainModified, 0, 0);
    Sink->PostMessage(CM_StyleMenusChanged, 0, 0);
  }
}

// ====================================================================== file dialogs

std::string StyleFileFolder() {
  try {
    return GetUserSettingsFolder();
  } catch (...) {
    return SettingsProgramFolder();
  }
}

namespace {
void setUpStyleFileDialog(QFileDialog& d) {
  d.setNameFilters({"Kelo styles (*.kelt)"});
  d.setDefaultSuffix(SStyleFileExtension);
  d.setOption(QFileDialog::DontUseNativeDialog, false);
  d.setSizeGripEnabled(true);
}
}  // namespace

// A given file name only determines the starting folder. AFileName is changed solely when a file
// was chosen and the result is true.
bool OpenStyleFileDialog(QWidget* Owner, std::string& AFileName) {
  const QString Dir = AFileName.empty() ? QString::fromStdString(StyleFileFolder())
                                        : QFileInfo(QString::fromStdString(AFileName)).absolutePath();
  QFileDialog d(Owner, "Open style file", Dir);
  setUpStyleFileDialog(d);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  AFileName = d.selectedFiles().front().toStdString();
  return true;
}

bool SaveStyleFileDialog(QWidget* Owner, std::string& AFileName) {
  // The proposed path is stored in AFileName at once, so a caller that started with an empty name
  // finds it there even after a cancel; only the result tells whether the user agreed.
  if (AFileName.empty())
    AFileName = QDir(QString::fromStdString(StyleFileFolder())).filePath(SStyleFileDefaultName).toStdString();
  const QFileInfo Info(QString::fromStdString(AFileName));
  QFileDialog d(Owner, "Save style file", Info.absolutePath());
  setUpStyleFileDialog(d);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.selectFile(Info.fileName());
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  AFileName = d.selectedFiles().front().toStdString();
  return true;
}

bool OpenUserIconPictureDialog(QWidget* Owner, const std::string& Filter, std::string& AFileName,
                               int32_t& FilterIndex, std::string& Folder) {
  QFileDialog d(Owner, "Open picture", QString::fromStdString(Folder));
  QStringList Filters;
  // "Text|pattern|Text|pattern" pairs.
  const QStringList Parts = QString::fromStdString(Filter).split('|');
  // Converts each pair to the form Qt expects: "Bitmaps|*.bmp;*.dib" becomes "Bitmaps (*.bmp
  // *.dib)". A last text without a pattern is dropped.
  for (qsizetype i = 0; i + 1 < Parts.size(); i += 2)
    Filters << QString("%1 (%2)").arg(Parts[i], QString(Parts[i + 1]).replace(';', ' '));
  if (!Filters.isEmpty()) d.setNameFilters(Filters);
  // FilterIndex counts from 1, so anything outside the list, such as 0, leaves the dialog's own
  // first choice.
  if (FilterIndex >= 1 && FilterIndex <= Filters.size()) d.selectNameFilter(Filters[FilterIndex - 1]);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setSizeGripEnabled(true);
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  const QFileInfo Chosen(d.selectedFiles().front());
  if (!Chosen.exists()) return false;
  AFileName = Chosen.absoluteFilePath().toStdString();
  // indexOf returns -1 for an unknown filter, which becomes 0, meaning none selected.
  FilterIndex = static_cast<int32_t>(Filters.indexOf(d.selectedNameFilter())) + 1;
  Folder = Chosen.absolutePath().toStdString();
  return true;
}

std::string StyleFileSavePromptText(const std::string& AFileName) {
  const std::string Shown =
      AFileName.empty() ? "(new file)" : QFileInfo(QString::fromStdString(AFileName)).fileName().toStdString();
  return "Styles were modified in the Style-Manager earlier on.\r\n"
         "Styles will be saved together with the current project.\r\n"
         "However, in order to have these Styles available for New Projects,\r\n"
         "you would need to store these into a Style-File.\r\n"
         "Do you want to save Styles of this project into the current Style-File?\r\n"
         "\r\n"
         "  \"" +
         Shown + "\"";
}

// True means the caller may go on: nothing to save, the user declined, or the file was written.
// Cancelling either dialog or a failed save returns false.
bool PromptSaveStyleFile(QWidget* Owner) {
  TStyleManager* m = GlobalStyleManager();
  if (m == nullptr || !m->Modified) return true;
  using namespace platform;
  const int Answer = UIServices().MessageDlg(StyleFileSavePromptText(m->FileName), TMsgDlgType::Warning,
                                             mbYes | mbNo | mbCancel, mbYes);
  // Declining leaves Modified set, so the question comes up again the next time.
  if (Answer == mbNo) return true;
  if (Answer != mbYes) return false;
  std::string Name = m->FileName;
  // A remembered file that no longer exists is not silently recreated; the user confirms the place
  // first.
  if (Name.empty() || !QFileInfo::exists(QString::fromStdString(Name))) {
    if (!SaveStyleFileDialog(Owner, Name)) return false;
  }
  try {
    m->SaveToFile(Name);
    return true;
  } catch (const std::exception& e) {
    UIServices().MessageDlg(e.what(), TMsgDlgType::Error, mbOK, mbOK);
    return false;
  }
}

}  // namespace kelo
