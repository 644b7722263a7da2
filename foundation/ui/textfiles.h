#pragma once
// Files dropped onto a window, and a memo's text loaded from or saved to a
// text file chosen in a dialog.
#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class QPlainTextEdit;

namespace kelo {

// Adds the local file of every URL of the drop that names an existing file
// (not a folder); other URLs are ignored. A null drop adds nothing. Answers
// whether List is not empty. (Qt owns the drop: there is nothing to release.)
bool GetDroppedFiles(const QDropEvent* Drop, std::vector<std::string>& List);
bool GetDroppedFiles(const QMimeData* Data, std::vector<std::string>& List);

// An open or save dialog for "Text files (*.txt)" starting in the documents
// folder; the memo's lines are loaded or saved. A failure shows
// "Unfortunately unable to open file : " (or "save file : "), the file name
// and the reason. Answers whether the dialog was confirmed. The dialogs run
// through RunModal (foundation/ui/dialogs.h).
bool LoadMemoFromTextFile(QPlainTextEdit* Memo);
bool SaveMemoToTextFile(QPlainTextEdit* Memo);

// The file parts: the lines of FileName into the memo (UTF-8, or Windows-1252
// when not valid UTF-8; any line ends), or the memo's lines into FileName
// through SaveFileSafely (the old file stays whole when the save fails). Raise
// kelo::Exception with the reason; the memo or the old file stay unchanged.
void LoadMemoFromFile(QPlainTextEdit* Memo, const std::string& FileName);
void SaveMemoToFile(const QPlainTextEdit* Memo, const std::string& FileName);

}  // namespace kelo
