#pragma once
// Syntax colouring and value completion for import control texts, shared by
// the desktop control-file editor and the balloon import file dialog. The
// styler colours comments, numbers, keys, delimiters and quoted texts; its
// three completion hooks offer, after a key and "=", the values the key takes.
// TIcfMemo is the code editor both use: a plain-text edit with the styler and
// a completer that drives the hooks.
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QCompleter;
class QMimeData;
class QStringListModel;

namespace kelo {

// What one stretch of a line is drawn as.
enum class TIcfTokenKind : uint8_t { Comment, Number, Keyword, Symbol, Quoted, UnknownKey };

struct TIcfToken {
  int32_t Start = 0;   // byte offset in the line
  int32_t Length = 0;  // bytes
  TIcfTokenKind Kind = TIcfTokenKind::Comment;
  friend bool operator==(const TIcfToken&, const TIcfToken&) = default;
};

// The coloured stretches of one line, in line order; plain text (values that are
// no number) has none. A line whose first character other than a blank is ";",
// "/" or "|" is a comment as a whole. A first word that looks like a key but is
// none is marked: the reader ignores such lines.
std::vector<TIcfToken> ScanIcfLine(std::string_view Line);

class TMemoStyler_IC : public QSyntaxHighlighter {
 public:
  explicit TMemoStyler_IC(QObject* Owner = nullptr);
  // Attaches to Doc (nullptr detaches).
  void Attach(QTextDocument* Doc) { setDocument(Doc); }

  static constexpr const char* Description = "Import Control Settings";
  static constexpr const char* Extensions = "keli;txt";

  // Every non-empty key name in lower case (the keyword list) and in its own
  // spelling (the hint parameters).
  static const std::vector<std::string>& KeywordList();
  static const std::vector<std::string>& HintParameters();

  // The completion hooks. BeforeAutoCompletion remembers the key of Line (the
  // part before its first "=", trimmed; 0 when none) and tells whether the key
  // takes a word or a flag. GetAutoCompletionList adds the remembered key's
  // values. InsertAutoCompletionEntry turns the chosen entry into "key=entry"
  // when a key is remembered, else leaves it as it is.
  void BeforeAutoCompletion(const std::string& Line, bool& Show);
  void GetAutoCompletionList(const std::string& Token, std::vector<std::string>& List) const;
  void InsertAutoCompletionEntry(std::string& Entry) const;
  int32_t CurrentKey() const { return FKey; }

  // The values a key offers (empty for keys without a list).
  static std::vector<std::string> ValuesOfKey(int32_t Key);
  static bool KeyOpensCompletion(int32_t Key);

  const QTextCharFormat& Format(TIcfTokenKind Kind) const { return FFormats[static_cast<int>(Kind)]; }

 protected:
  void highlightBlock(const QString& Text) override;

 private:
  int32_t FKey = 0;
  QTextCharFormat FFormats[6];
};

// The code editor of import control texts: tab stops of 4 blanks, the styler
// attached, and a value list that opens when "=" follows a key or on
// Ctrl+Space. Dropped files are loaded when the owner sets OnFileDropped.
class TIcfMemo : public QPlainTextEdit {
 public:
  explicit TIcfMemo(QWidget* Parent = nullptr);

  TMemoStyler_IC* Styler() const { return FStyler; }
  QCompleter* Completer() const { return FCompleter; }

  // Runs the three hooks for the caret's line: opens the list when the key asks
  // for it (or Force is set) and there is something to offer. True when shown.
  bool StartCompletion(bool Force);
  // Puts the chosen entry in place: "key=entry" replaces the caret's line up to
  // the caret; with no key the entry replaces the word before the caret.
  void InsertCompletion(const QString& Entry);

  std::function<void(const std::string& FileName)> OnFileDropped;
  // Hands the first dropped file to OnFileDropped; false when there is none (or no handler).
  bool DropFiles(const QMimeData* Data);

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dropEvent(QDropEvent* E) override;

 private:
  std::string lineBeforeCaret() const;
  TMemoStyler_IC* FStyler;
  QCompleter* FCompleter;
  QStringListModel* FModel;
};

}  // namespace kelo
