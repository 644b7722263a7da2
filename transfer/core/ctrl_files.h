#pragma once
// Import control files: text files of key=value settings that tell the import
// how to read data files. The reader takes one such file (or the settings a data
// file carries inside itself) and checks it; the collection gathers the files of
// one import job (the desktop file of the editor, or the automatic "keli" files of
// the global and the data files' folder) and picks the one for a data file.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/core/ctrl_base.h"
#include "transfer/core/keywords.h"
#include "transfer/core/line_strings.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

// Source kinds of a reader.
enum : int32_t { icf_DataFile = 0, icf_Desktop = 1, icf_Local = 2, icf_Global = 3 };

// Largest import control file read (they are a few lines of text).
constexpr int64_t MaxCtrlFileSize = 16 * 1024 * 1024;

// One line of a text with its running number.
struct TWekTextLine {
  std::string Text;
  int32_t Id = 0;
  friend bool operator==(const TWekTextLine&, const TWekTextLine&) = default;
};
using TWekTextLines = std::vector<TWekTextLine>;

// Splits a text at CR LF, LF and CR, then at ";" outside quotes and brackets, and numbers
// the resulting lines from 0.
TWekTextLines SplitAndNumberLines(std::string_view Text);
// The lines of a text (CR LF, LF or CR), a UTF-8 byte-order mark at its start left out.
TStringVector SplitTextLines(std::string_view Text);
// One tokenised line per text line, the date settings carried from line to line from Start.
std::vector<TWekLineStrings> TokeniseCtrlLines(const TWekTextLines& Lines, const TWekDateSettings& Start,
                                               const TWekIntTokenTypeStrs& Keys);

// Copies the value of one key from Src to Dst (keys without a setting of their own do nothing).
void CopyKeyValue(int32_t Key, const TWekCtrlBase& Src, TWekCtrlBase& Dst);

class TWekImportCtrlReader {
 public:
  // For an import control file; key texts from the keyword table.
  TWekImportCtrlReader(int32_t Kind, int64_t FileTime, std::string Path, uint32_t StateValue);
  // For the settings embedded in a data file.
  static std::unique_ptr<TWekImportCtrlReader> CreateForData(int32_t Kind, const TWekKeyTexts& Keys,
                                                             const TWekInterpreterRec& Interpreter,
                                                             int32_t DataSetNo, const std::string& Path,
                                                             uint32_t StateValue);
  virtual ~TWekImportCtrlReader() = default;

  // Values of keys 1..42 and 44..118 from tokenised lines; a value error marks its key (state 1)
  // with "Format error in "%s" - %s" and reading goes on.
  void ReadGeneral(std::span<const TWekLineStrings> Lines);
  void ReadData(std::span<const TWekLineStrings> Lines);
  // All checks in order: link filter, lines and markers, log range, data kind, scalings, graph.
  void Check();
  void CheckLinkFilterKeys();
  void CheckLinesAndMarkers();
  void CheckLogRange();
  void CheckDataKind();
  void CheckGraph();

  uint32_t KeyState(int32_t Key) const { return Values.KeyState(Key); }
  bool IsKeyFromHere(int32_t Key) const { return KeyState(Key) == ks_DataFile; }
  bool IsKeyGiven(int32_t Key) const;
  bool HasErrors() const;
  std::string FileName() const;
  bool MatchesDataFile(const TStringVector& HeadLines) const;
  // The positions in HeadLines of the lines the specifier matches: they identify the file.
  std::vector<size_t> SpecifierLines(const TStringVector& HeadLines) const;
  // Each key of Target keeps the larger of its state and this reader's.
  void MergeStates(TWekCtrlBase& Target) const { Target.MergeKeyStates(Values); }
  void CopyFileInfo(TWekFileInfoObj& Info) const;
  void TakeMessages(TStringVector& List) const { List.insert(List.end(), Messages.begin(), Messages.end()); }

  // Copy-outs: with All the whole group, else only the keys found here (state 4).
  void CopyGeneral(TWekCtrlBase& Dst, bool All) const;  // general and interpreter settings
  void CopyLineSettings(TWekCtrlBase& Dst) const;       // start line, last line, mode, log type
  void CopyLogSettings(TWekCtrlBase& Dst) const;
  void CopyLogKeys(TWekCtrlBase& Dst) const;  // log type and log-table settings found here
  void CopyData(TWekCtrlBase& Dst, bool All) const;
  void CopyDataScaling(TWekCtrlBase& Dst, bool All) const;
  void CopyCurveScaling(TWekCtrlBase& Dst, bool All) const;
  void CopyParams(TWekCtrlBase& Dst, bool All) const;
  void CopyGraph(TWekCtrlBase& Dst, bool All) const;

  int32_t Kind;
  std::string Path;
  int64_t FileTime;
  int32_t DataSetNo = -1;
  uint32_t StateValue;
  TWekKeyTexts KeyTexts;
  TStringVector Messages;
  std::string IcfFilename, SourceDesc, Version, Author, Comment1, Comment2;
  std::string Extension;  // "*" after the checks when none was given
  std::string Specifier;
  int32_t Line = 0;
  bool CheckLinkFilter = true;
  bool WantsDialog = false;
  bool WantsParamDialog = false;
  bool ReadFailed = false;  // kept for its messages, never chosen
  TWekCtrlBase Values{-1, false};  // the settings and the key states of this source

 private:
  void ReadGeneralKey(const TWekLineStrings& L);
  void ReadDataKey(const TWekLineStrings& L, TWekLegacyLevelKeys& Legacy);
  void FormatError(int32_t Key, const std::string& Error);
  void AddMessageFmt(const char* Fmt, ...) __attribute__((format(printf, 2, 3)));
  void CopyKeys(TWekCtrlBase& Dst, bool All, int32_t First, int32_t Last) const;
};

class TWekImportCtrlFiles {
 public:
  TWekImportCtrlFiles() = default;
  virtual ~TWekImportCtrlFiles() = default;

  // The automatic files of the global folder (kind 3), then of the local folder (kind 2);
  // an empty folder name is skipped. A file that fails adds "%s: %s" to the messages.
  static std::unique_ptr<TWekImportCtrlFiles> Create(const std::string& GlobalFolder, const std::string& LocalFolder);
  // The desktop file from its text (kind 1); its errors reach the caller.
  static std::unique_ptr<TWekImportCtrlFiles> CreateDesktop(const std::string& Text);

  // The reader for a data file, or none. Raises "Non-unique IC_Specifier ..." or
  // "Non-unique IC_Extension ..." when two readers of the same rank match.
  const TWekImportCtrlReader* ChooseFor(const std::string& DataFileName, const std::string& HeadText) const;
  const TWekImportCtrlReader* DesktopReader() const;
  bool IsDesktop() const { return DesktopReader() != nullptr; }
  bool IsUsable() const;

  std::vector<std::unique_ptr<TWekImportCtrlReader>> Readers;
  TStringVector Messages;

 private:
  void ReadFolder(const std::string& Folder, int32_t Kind);
};

// Reads one control text into a reader: lines, tokens, general and data keys, checks.
void ReadCtrlText(TWekImportCtrlReader& Reader, std::string_view Text);

}  // namespace kelo
