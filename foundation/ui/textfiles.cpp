/*
 * Moves text between files and a QPlainTextEdit, and picks the usable files out of a drop. Loading
 * reads the whole file, decodes it, brings line ends to "\n" and only then touches the memo;
 * saving does the reverse through SaveFileSafely. The plain load and save functions report failure
 * by exception, while the two dialog versions ask for a name first and turn exceptions into an
 * error box.
 */
#include "foundation/ui/textfiles.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// A memo holds text a person reads; larger files are refused, not loaded.
constexpr std::uintmax_t kMaxMemoFileBytes = 64u << 20;
constexpr const char* kFilter = "Text files (*.txt)";

std::string readAll(const std::string& Name) {
  std::error_code ec;
  // Folders are turned away here too: on Linux a folder can be opened as a stream and would fail
  // only on reading. The error code form returns false instead of throwing.
  if (!std::filesystem::is_regular_file(Name, ec)) throw Exception("Cannot open file \"" + Name + "\". No such file");
  const std::uintmax_t size = std::filesystem::file_size(Name, ec);
  if (ec) throw Exception("Cannot open file \"" + Name + "\". " + ec.message());
  // Checked before the buffer is allocated; a file of exactly 67108864 bytes still loads.
  if (size > kMaxMemoFileBytes) throw Exception("File too large (" + std::to_string(size) + " bytes)");
  std::ifstream in(Name, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + Name + "\". " + std::strerror(errno));
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The file may have shrunk since its size was taken, so only the bytes really read are kept.
  // Such a short read sets the end and fail flags but not bad, and is no error.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) throw Exception("Read error on file \"" + Name + "\"");
  return bytes;
}

// Memo is the parent for placement, but the caller must delete the dialog; otherwise it would live
// as long as the memo.
QFileDialog* textDialog(QPlainTextEdit* Memo, bool Save) {
  auto* d = new QFileDialog(Memo);
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  d->setOption(QFileDialog::ReadOnly, false);
  d->setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d->setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d->setDefaultSuffix(QStringLiteral("txt"));
  d->setNameFilter(QString::fromLatin1(kFilter));
  d->setDirectory(QString::fromStdString(GetMyDocumentsPath()));
  d->setSizeGripEnabled(true);
  return d;
}

// Name is written only when true is returned.
bool runTextDialog(QPlainTextEdit* Memo, bool Save, std::string& Name) {
  std::unique_ptr<QFileDialog> d(textDialog(Memo, Save));
  if (RunModal(*d) != QDialog::Accepted) return false;
  const QStringList files = d->selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return false;
  Name = files.first().toStdString();
  return true;
}

}  // namespace

bool GetDroppedFiles(const QMimeData* Data, std::vector<std::string>& List) {
  if (Data != nullptr && Data->hasUrls()) {
    for (const QUrl& url : Data->urls()) {
      if (!url.isLocalFile()) continue;
      const QFileInfo info(url.toLocalFile());
      if (info.exists() && info.isFile()) List.push_back(info.filePath().toStdString());
    }
  }
  // List is added to, not cleared, so entries from before the call also make the result true.
  return !List.empty();
}

bool GetDroppedFiles(const QDropEvent* Drop, std::vector<std::string>& List) {
  return GetDroppedFiles(Drop != nullptr ? Drop->mimeData() : nullptr, List);
}

void LoadMemoFromFile(QPlainTextEdit* Memo, const std::string& FileName) {
  const std::string bytes = readAll(FileName);
  std::string text = StoredBytesToText(bytes.data(), bytes.size());
  std::string lf;
  lf.reserve(text.size());
  // "\r\n" and a lone "\r" both become one "\n": "a\r\nb\rc" turns into "a\nb\nc". The extra step
  // of i skips the "\n" of a pair, which would otherwise count twice.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lf += text[i];
    } else {
      lf += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  // The last line's end opens no further line.
  if (!lf.empty() && lf.back() == '\n') lf.pop_back();
  Memo->setPlainText(QString::fromStdString(lf));
}

void SaveMemoToFile(const QPlainTextEdit* Memo, const std::string& FileName) {
  QString text = Memo->toPlainText();
  // Ends the last line, matching what loading removes. An empty memo gives an empty file, not a
  // single blank line.
  if (!text.isEmpty()) text += '\n';
  const QByteArray bytes = text.toUtf8();
  SaveFileSafely(FileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

bool LoadMemoFromTextFile(QPlainTextEdit* Memo) {
  std::string name;
  if (!runTextDialog(Memo, false, name)) return false;
  try {
    LoadMemoFromFile(Memo, name);
  } catch (const std::exception& e) {
    ShowErrorMessage("Unfortunately unable to open file : \n" + name + "\n" + e.what());
  }
  // True means that a file was chosen, even if loading failed and the error box was shown. The
  // reading errors are raised before the memo is changed, so its text survives.
  return true;
}

bool SaveMemoToTextFile(QPlainTextEdit* Memo) {
  std::string name;
  if (!runTextDialog(Memo, true, name)) return false;
  try {
    SaveMemoToFile(Memo, name);
  } catch (const std::exception& e) {
    ShowErrorMessage("Unfortunately unable to save file : \n" + name + "\n" + e.what());
  }
  // As with loading, false stands for a cancelled dialog only; a failed save has already been
  // reported to the user.
  return true;
}

}  // namespace kelo
