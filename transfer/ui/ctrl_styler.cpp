/*
 * Colours import control text and completes its values while the user types. ScanIcfLine cuts one
 * line into tokens by byte offset, and highlightBlock turns these into UTF-16 ranges with a format
 * per token kind. For completion, TIcfMemo passes the text before the caret to
 * BeforeAutoCompletion, which stores the key in FKey; GetAutoCompletionList and
 * InsertAutoCompletionEntry then work from that stored key, so they must follow it. The scanner
 * keeps no state between lines, so a comment or quoted text ends with its line at the latest.
 */
#include "transfer/ui/ctrl_styler.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <algorithm>
#include <cctype>

#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/textfiles.h"
#include "transfer/core/keywords.h"

namespace kelo {

namespace {

// The cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
// blanks.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }
bool IsSymbol(char C) {
  switch (C) {
    case ' ': case '\t': case ',': case ';': case '.': case '(': case ')': case '=': case '-': case '/':
    case '\r': case '\n':
      return true;
    default:
      return false;
  }
}
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; }
bool IsCommentStart(char C) { return C == ';' || C == '/' || C == '|'; }
bool EndsWord(char C) { return IsSymbol(C) || C == '\'' || C == '"' || C == '[' || C == '|' || IsBlank(C); }

}  // namespace

// Each pass of the loop takes one stretch at i and moves i past it. The branches are tried in
// order, so a comment that opens a statement wins over everything, and a word is only what no
// earlier branch claimed. Plain words advance i without adding a token.
std::vector<TIcfToken> ScanIcfLine(std::string_view Line) {
  std::vector<TIcfToken> Out;
  const int32_t N = static_cast<int32_t>(Line.size());
  auto add = [&](int32_t Start, int32_t End, TIcfTokenKind Kind) {
    if (End <= Start) return;
    if (!Out.empty() && Out.back().Kind == Kind && Kind == TIcfTokenKind::Symbol &&
        Out.back().Start + Out.back().Length == Start) {
      Out.back().Length += End - Start;
      return;
    }
    Out.push_back({Start, End - Start, Kind});
  };
  bool StatementStart = true;  // the next word is the first item of a statement
  int32_t i = 0;
  while (i < N) {
    const char c = Line[i];
    if (StatementStart) {
      // A statement whose first character is a comment mark is read as a comment as a whole.
      int32_t j = i;
      while (j < N && IsBlank(Line[j]) && Line[j] != '\t' && Line[j] != ' ') ++j;
      while (j < N && (Line[j] == ' ' || Line[j] == '\t')) ++j;
      if (j < N && IsCommentStart(Line[j])) {
        // For "  ; note" this gives a Symbol at 0 of length 2 and a Comment at 2 of length 6. The
        // same happens after a ';' inside the line, since that starts a new statement.
        add(i, j, TIcfTokenKind::Symbol);
        add(j, N, TIcfTokenKind::Comment);
        return Out;
      }
    }
    if (c == '/' && i + 1 < N && Line[i + 1] == '/') {
      add(i, N, TIcfTokenKind::Comment);
      return Out;
    }
    if (c == '|') {
      // Inside a statement a '|' comment may close again, and scanning goes on behind it; without
      // a second '|' it runs to the end of the line.
      const size_t close = Line.find('|', static_cast<size_t>(i) + 1);
      const int32_t End = close == std::string_view::npos ? N : static_cast<int32_t>(close) + 1;
      add(i, End, TIcfTokenKind::Comment);
      i = End;
      continue;
    }
    if (c == '\'' || c == '"') {
      int32_t j = i + 1;
      while (j < N) {
        // 'it''s' is one token of 7 bytes: the doubled quote is stepped over as a pair and the
        // last one closes. A quote left open takes the rest of the line.
        if (Line[j] == c) {
          if (j + 1 < N && Line[j + 1] == c) {
            j += 2;  // a doubled quote stands for one
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      add(i, j, TIcfTokenKind::Quoted);
      StatementStart = false;
      i = j;
      continue;
    }
    if (c == '[') {
      const size_t close = Line.find(']', static_cast<size_t>(i) + 1);
      const int32_t End = close == std::string_view::npos ? N : static_cast<int32_t>(close) + 1;
      add(i, End, TIcfTokenKind::Quoted);
      StatementStart = false;
      i = End;
      continue;
    }
    if (IsSymbol(c) || IsBlank(c)) {
      add(i, i + 1, TIcfTokenKind::Symbol);
      // Blanks and other delimiters leave the flag as it is, so an indented first word still
      // counts as the statement's key.
      if (c == ';') StatementStart = true;
      ++i;
      continue;
    }
    if (IsDigit(c) || (c == '$' && i + 1 < N && IsHexDigit(Line[i + 1]))) {
      int32_t j = i + 1;
      if (c == '$') {
        while (j < N && IsHexDigit(Line[j])) ++j;
      } else {
        // An 'e' belongs to the number only when a digit, or a sign and a digit, follows: "1.5e-3"
        // is one token, while "2em" gives the number 2 and the word "em".
        while (j < N) {
          const char d = Line[j];
          if (IsDigit(d) || d == '.') {
            ++j;
          } else if ((d == 'e' || d == 'E') && j + 1 < N &&
                     (IsDigit(Line[j + 1]) ||
                      ((Line[j + 1] == '+' || Line[j + 1] == '-') && j + 2 < N && IsDigit(Line[j + 2])))) {
            j += 2;
          } else {
            break;
          }
        }
      }
      add(i, j, TIcfTokenKind::Number);
      StatementStart = false;
      i = j;
      continue;
    }
    // The character at i is known not to end a word, because the branches above took those, so j
    // can start one further and the word is never empty. Digits inside stay part of it: "x1" is
    // one word.
    int32_t j = i + 1;
    while (j < N && !EndsWord(Line[j])) ++j;
    const std::string_view Word = Line.substr(static_cast<size_t>(i), static_cast<size_t>(j - i));
    // A known key is coloured wherever it stands, an unknown one marked only as the first word of
    // a statement, so that plain values don't get underlined.
    if (FindImportCtrlKeyword(Word) != 0)
      add(i, j, TIcfTokenKind::Keyword);
    else if (StatementStart && StartsLikeKeyword(Word))
      add(i, j, TIcfTokenKind::UnknownKey);
    StatementStart = false;
    i = j;
  }
  return Out;
}

// ---------------------------------------------------------------- TMemoStyler_IC

namespace {

// Colours made for a white page, lightened on a dark one; the page's own background stays.
QTextCharFormat MakeFormat(const QColor& Colour, bool Bold, bool Italic) {
  QTextCharFormat F;
  F.setForeground(ReadableOn(Colour, QGuiApplication::palette().color(QPalette::Base)));
  if (Bold) F.setFontWeight(QFont::Bold);
  F.setFontItalic(Italic);
  return F;
}

// Keys whose value is one of a fixed set of words; typing "=" after one asks for the list. A new
// key needs an entry here and a case in ValuesOfKey, since an empty list is not shown.
const std::vector<int32_t>& WordKeys() {
  static const std::vector<int32_t> Keys = {
      wk_SingleColDataType, wk_LastLineModus,   wk_Stream_NumFormat,     wk_Stream_MatrixFormat,
      wk_DateFormat,        wk_Log_ParamType,   wk_Data_Format,          wk_Data_Domain,
      wk_Data_Phase_AngularFormat, wk_Data_LevelType, wk_Data_AbscUnit,  wk_Data_BaseUnit,
      wk_Scaling_Domain,    wk_Scaling_LevelType, wk_Scaling_AbscUnits,  wk_Scaling_BaseUnits,
      wk_Param_Coord_Type,  wk_Param_Coord_AngularFormat, wk_Graph_Type, wk_Graph_xAxis_Type,
      wk_Graph_yAxis_Type,  wk_Graph_zAxis_Type, wk_Graph_BodeType,      wk_Graph_Param_AsXAxis,
      wk_Graph_Param_AsYAxis};
  return Keys;
}

// Keys that take true or false. ValuesOfKey adds these two words for each key listed here, so a
// new flag needs no case of its own in the switch.
const std::vector<int32_t>& FlagKeys() {
  static const std::vector<int32_t> Keys = {
      wk_WantsDialog,     wk_WantsParameterDialog, wk_IsInterface,    wk_Stream_SepAbscissa,
      wk_SkipFirstColumn, wk_SkipFirstRow,         wk_Data_IsContPhase, wk_Data_LevelRefIsRms,
      wk_Data_IsSound,    wk_Data_IsPower,         wk_Data_IsImpedance, wk_Data_IsDateAbscissa,
      wk_Data_Conjugate,  wk_Scaling_Conjugate,    wk_Param_DrvIsRms, wk_Graph_New,
      wk_Graph_ShowRms};
  return Keys;
}

bool Contains(const std::vector<int32_t>& V, int32_t K) { return std::find(V.begin(), V.end(), K) != V.end(); }

}  // namespace

TMemoStyler_IC::TMemoStyler_IC(QObject* Owner) : QSyntaxHighlighter(Owner) {
  // The formats are indexed by the enum's value, so a new token kind needs a larger FFormats and
  // an entry here.
  FFormats[static_cast<int>(TIcfTokenKind::Comment)] = MakeFormat(Qt::gray, false, true);
  FFormats[static_cast<int>(TIcfTokenKind::Number)] = MakeFormat(QColor(0, 0, 128), false, false);
  FFormats[static_cast<int>(TIcfTokenKind::Keyword)] = MakeFormat(QColor(128, 0, 0), true, false);
  FFormats[static_cast<int>(TIcfTokenKind::Symbol)] = MakeFormat(Qt::red, false, false);
  FFormats[static_cast<int>(TIcfTokenKind::Quoted)] = MakeFormat(QColor(0, 128, 0), false, false);
  QTextCharFormat Unknown;
  Unknown.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  Unknown.setUnderlineColor(Qt::red);
  FFormats[static_cast<int>(TIcfTokenKind::UnknownKey)] = Unknown;
}

// Built once, on the first call. Counting starts at 1 because 0 stands for no key, and keys
// without a name are left out.
const std::vector<std::string>& TMemoStyler_IC::HintParameters() {
  static const std::vector<std::string> List = [] {
    std::vector<std::string> L;
    for (int32_t k = 1; k < ImportCtrlKeyCount; ++k) {
      std::string Name = GetImportCtrlKeyword(k);
      if (!Name.empty()) L.push_back(std::move(Name));
    }
    return L;
  }();
  return List;
}

const std::vector<std::string>& TMemoStyler_IC::KeywordList() {
  static const std::vector<std::string> List = [] {
    std::vector<std::string> L = HintParameters();
    for (auto& S : L)
      for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return L;
  }();
  return List;
}

bool TMemoStyler_IC::KeyOpensCompletion(int32_t Key) { return Contains(WordKeys(), Key) || Contains(FlagKeys(), Key); }

std::vector<std::string> TMemoStyler_IC::ValuesOfKey(int32_t Key) {
  std::vector<std::string> V;
  auto range = [&](std::string (*Text)(int32_t), int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) V.push_back(Text(i));
  };
  switch (Key) {
    case wk_SourceDesc: V = {"KELO_ImportControlFile"}; break;
    case wk_SingleColDataType: V = {"AutoAbsc", "FirstDelta", "JustAbsc"}; break;
    case wk_LastLineModus: V = {"BeginFile", "EndFile"}; break;
    case wk_DateFormat: V = {"DMY", "MDY", "YMD"}; break;
    case wk_Log_ParamType: V = {"", "Coord", "Driving", "Param", "Date"}; break;
    case wk_Data_Format:
      V = {"Real", "Real_Rms", "LeveldB", "Complex", "Complex_Rms", "Ampl_Phase", "Ampl_Rms_Phase", "LeveldB_Phase"};
      break;
    case wk_Data_Domain:
    case wk_Scaling_Domain: range(DomainText, 3); break;
    // Only the units the reader accepts ("cycles" is no value of these keys).
    case wk_Data_Phase_AngularFormat:
    case wk_Param_Coord_AngularFormat: range(AngleUnitText, 2); break;
    case wk_Data_LevelType:
    case wk_Scaling_LevelType:
      V = {"Peak", "Rms", "Power", "SoundPressure", "SoundPower", "Impedance10", "Impedance20", "Intensity1m"};
      break;
    case wk_Data_AbscUnit:
    case wk_Data_BaseUnit:
    case wk_Scaling_AbscUnits:
    case wk_Scaling_BaseUnits:
      for (int32_t k = 0; k < 40; ++k) V.push_back(UnitSymbolText(k, false, 1));
      break;
    case wk_Param_Coord_Type: range(CoordSystemText, 3); break;
    case wk_Graph_Type: V = {"Cartesian", "Polar", "Contour", "Balloon"}; break;
    case wk_Graph_xAxis_Type:
    case wk_Graph_yAxis_Type:
    case wk_Graph_zAxis_Type:
      for (int32_t t : {0, 1, 2, 4, 6, 10, 11, 12}) V.push_back(AxisTypeCode(t));
      break;
    case wk_Graph_BodeType:
      V = {"Real", "Ampl", "Mag", "LeveldB", "Imag", "Phase", "Complex", "Ampl_Phase", "Mag_Phase", "LeveldB_Phase"};
      break;
    case wk_Graph_Param_AsXAxis:
    case wk_Graph_Param_AsYAxis: V = {"x1", "x2", "x3", "Drv", "Param", "Date"}; break;
    default: break;
  }
  if (Contains(FlagKeys(), Key)) {
    V.push_back("true");
    V.push_back("false");
  }
  return V;
}

// FKey is written here and nowhere else, so it holds the key of the line last passed in, even
// after the caret has moved on. Call this before the other two hooks.
void TMemoStyler_IC::BeforeAutoCompletion(const std::string& Line, bool& Show) {
  std::string Left, Right;
  SplitAtSeparator(Line, Left, Right, false, "=");
  FKey = FindImportCtrlKeyword(Left);
  Show = KeyOpensCompletion(FKey);
}

void TMemoStyler_IC::GetAutoCompletionList(const std::string& /*Token*/, std::vector<std::string>& List) const {
  const std::vector<std::string> V = ValuesOfKey(FKey);
  List.insert(List.end(), V.begin(), V.end());
}

// The key is written anew in its own spelling, so whatever was typed before "=" is replaced
// together with the value.
void TMemoStyler_IC::InsertAutoCompletionEntry(std::string& Entry) const {
  if (FKey != 0) Entry = GetImportCtrlKeyword(FKey) + "=" + Entry;
}

void TMemoStyler_IC::highlightBlock(const QString& Text) {
  const std::string U = Text.toStdString();
  const std::vector<TIcfToken> Tokens = ScanIcfLine(U);
  if (Tokens.empty()) return;
  // Byte offsets to UTF-16 positions.
  std::vector<int32_t> Pos(U.size() + 1, 0);
  int32_t q = 0;
  for (size_t b = 0; b < U.size();) {
    const unsigned char c = static_cast<unsigned char>(U[b]);
    // The lead byte tells how many bytes a character has. For "é=1" Pos becomes 0, 0, 1, 2, 3, so
    // the token for 1 at byte 3 is drawn at position 2. Four-byte characters take two UTF-16
    // units, hence the step of 2.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (size_t k = 0; k < n && b + k < U.size(); ++k) Pos[b + k] = q;
    b += n;
    q += n == 4 ? 2 : 1;
  }
  Pos[U.size()] = q;
  for (const TIcfToken& T : Tokens) {
    const int32_t From = Pos[static_cast<size_t>(T.Start)];
    const int32_t To = Pos[static_cast<size_t>(T.Start + T.Length)];
    setFormat(From, To - From, Format(T.Kind));
  }
}

// ---------------------------------------------------------------- TIcfMemo

TIcfMemo::TIcfMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont F("DejaVu Sans Mono");
  F.setStyleHint(QFont::Monospace);
  F.setPointSize(10);
  setFont(F);
  setTabStopDistance(QFontMetricsF(F).horizontalAdvance(QLatin1Char(' ')) * 4);
  FStyler = new TMemoStyler_IC(this);
  // Qt attaches a highlighter by itself only to a QTextEdit parent; a QPlainTextEdit has to hand
  // over its document.
  FStyler->Attach(document());
  FModel = new QStringListModel(this);
  FCompleter = new QCompleter(FModel, this);
  FCompleter->setWidget(this);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  FCompleter->setModelSorting(QCompleter::UnsortedModel);
  connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& S) { InsertCompletion(S); });
  setAcceptDrops(true);
}

std::string TIcfMemo::lineBeforeCaret() const {
  const QTextCursor C = textCursor();
  return C.block().text().left(C.positionInBlock()).toStdString();
}

// Reads the line up to the caret, fills the model with the values of its key and opens the popup
// at the caret. Force only skips the check that the key wants a list; an empty list still returns
// false, as does a line with "=" behind an unknown key.
bool TIcfMemo::StartCompletion(bool Force) {
  const std::string Line = lineBeforeCaret();
  bool Show = false;
  FStyler->BeforeAutoCompletion(Line, Show);
  if (!Show && !Force) return false;
  std::string Left, Prefix;
  const bool HasEq = SplitAtSeparator(Line, Left, Prefix, false, "=");
  std::vector<std::string> List;
  FStyler->GetAutoCompletionList(Prefix, List);
  if (FStyler->CurrentKey() == 0) {
    // Nothing for a value: offer the keys that begin like the word before the caret.
    size_t b = Line.size();
    while (b > 0 && !EndsWord(Line[b - 1])) --b;
    Prefix = Line.substr(b);
    if (!HasEq) List = TMemoStyler_IC::HintParameters();
  }
  if (List.empty()) return false;
  QStringList Items;
  for (const auto& S : List) Items << QString::fromStdString(S);
  FModel->setStringList(Items);
  FCompleter->setCompletionPrefix(QString::fromStdString(Prefix));
  // When nothing begins with what is typed, all values are offered instead of an empty popup.
  if (FCompleter->completionCount() == 0) FCompleter->setCompletionPrefix(QString());
  QRect R = cursorRect();
  // The popup takes its width from this rectangle, and the caret's own is far too narrow.
  R.setWidth(FCompleter->popup()->sizeHintForColumn(0) + FCompleter->popup()->verticalScrollBar()->sizeHint().width() + 8);
  FCompleter->complete(R);
  return true;
}

void TIcfMemo::InsertCompletion(const QString& Entry) {
  std::string Text = Entry.toStdString();
  FStyler->InsertAutoCompletionEntry(Text);
  QTextCursor C = textCursor();
  C.beginEditBlock();
  // With a key, insertText replaces the selection from the line's start to the caret; text behind
  // the caret stays. This relies on FKey from the last StartCompletion.
  if (FStyler->CurrentKey() != 0) {
    C.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  } else {
    const std::string Line = lineBeforeCaret();
    size_t b = Line.size();
    while (b > 0 && !EndsWord(Line[b - 1])) --b;
    // The move counts UTF-16 units, so the word is converted back before its length is taken.
    C.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor,
                   QString::fromStdString(Line.substr(b)).size());
  }
  C.insertText(QString::fromStdString(Text));
  C.endEditBlock();
  setTextCursor(C);
}

void TIcfMemo::keyPressEvent(QKeyEvent* E) {
  if (FCompleter->popup()->isVisible()) {
    switch (E->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        E->ignore();  // the completer takes them
        return;
      default:
        break;
    }
  }
  if (E->key() == Qt::Key_Space && (E->modifiers() & Qt::ControlModifier)) {
    StartCompletion(true);
    return;
  }
  // The edit takes the key first, so that the line read below already contains the typed
  // character.
  QPlainTextEdit::keyPressEvent(E);
  if (E->text() == "=") {
    StartCompletion(false);
  } else if (FCompleter->popup()->isVisible()) {
    // An open popup narrows with each typed character of the value: after "=le" only values
    // beginning with these letters, in either case, stay.
    std::string Left, Prefix;
    if (SplitAtSeparator(lineBeforeCaret(), Left, Prefix, false, "="))
      FCompleter->setCompletionPrefix(QString::fromStdString(Prefix));
  }
}

// Files are accepted here only with a handler set; otherwise the base class decides about the
// drag.
void TIcfMemo::dragEnterEvent(QDragEnterEvent* E) {
  if (OnFileDropped && E->mimeData()->hasUrls()) {
    E->acceptProposedAction();
    return;
  }
  QPlainTextEdit::dragEnterEvent(E);
}

bool TIcfMemo::DropFiles(const QMimeData* Data) {
  std::vector<std::string> Files;
  if (!OnFileDropped || !GetDroppedFiles(Data, Files)) return false;
  OnFileDropped(Files.front());
  return true;
}

void TIcfMemo::dropEvent(QDropEvent* E) {
  if (DropFiles(E->mimeData())) {
    E->acceptProposedAction();
    return;
  }
  QPlainTextEdit::dropEvent(E);
}

}  // namespace kelo
