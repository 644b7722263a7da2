#pragma once
// File tests, path and name handling, folder searches, known folders, the
// start mode from the command line, and the standard file questions and error
// boxes (shown through platform::UIServices()).
// Paths use '/' as separator; JoinPath turns a '\' from stored data into '/'.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/core/numobj.h"
#include "foundation/core/objlist.h"
#include "foundation/stream/bytestream.h"

namespace kelo {

// ---- File tests (never raise) ----

// Text when more than 70 % of the first (up to) 100 bytes are tab, LF, CR or
// characters 32..127 (AsciiOnly) / 32..255; false when empty or the first byte is 0.
bool IsTextBuffer(const void* Data, size_t Size, bool AsciiOnly);
// The same on the bytes from the stream's current position; the position is restored.
bool IsTextStream(std::istream& Stream, bool AsciiOnly);
bool IsTextStream(TStream& Stream, bool AsciiOnly);
bool IsTextFile(const std::string& FileName, bool AsciiOnly);
bool IsDirectory(const std::string& Path);
// Read-only: the entry exists and carries no write permission bit.
bool IsFileReadOnly(const std::string& FileName);
// Give the owner write permission / take every write permission away; both answer
// IsFileReadOnly afterwards (false for a missing file).
bool ClearReadOnly(const std::string& FileName);
bool SetReadOnly(const std::string& FileName);
// Opens a regular file for reading without waiting: a fifo in a file's place would hold a plain
// open until someone writes to it. Gives the descriptor (blocking reads) or -1 with Error set,
// NotRegularFileText for a fifo or a device.
int OpenRegularFileForRead(const std::string& FileName, std::string& Error);
inline constexpr const char* NotRegularFileText = "Not a regular file (a fifo, a device or a folder).";
// Size of the first entry matching Path (wildcards allowed); 0 when none.
int64_t GetFileSize64(const std::string& Path);

// Drive types.
enum : int32_t {
  dt_Unknown = 0,
  dt_NoRootDir = 1,
  dt_Removable = 2,
  dt_Fixed = 3,
  dt_Remote = 4,
  dt_CDRom = 5,
  dt_RamDisk = 6
};
// From the file system that holds the path (or its nearest existing parent):
// network file systems are remote, tmpfs/ramfs RAM disks, ISO 9660/UDF CD-ROMs,
// everything else fixed. 0 for an empty or relative path.
int32_t GetPathDriveType(const std::string& Path);
bool IsLocalOrNetworkDrive(const std::string& Path);
bool IsProgramOnFixedDrive();

// Age stamp of a file: its modification time in nanoseconds since 1970; -1 when missing.
int64_t GetFileAgeStamp(const std::string& FileName);
// When the file changed since LoadedAge (> 0) on a fixed or remote drive, asks whether to
// reload it (OK/Cancel, default OK); true for OK.
bool CheckFileModifiedByOther(const std::string& FileName, int64_t LoadedAge);
// Not empty and only ASCII letters, digits and  ( ) + - ; < = > _  (and blanks unless NoBlanks).
bool IsSimpleName(const std::string& S, bool NoBlanks);

// ---- Paths and names (never raise) ----

// Folder of the program file with a trailing '/'.
std::string GetProgramPath();
// Both parts get '\' turned into '/'; an empty Folder gives Name; else exactly one '/' between.
std::string JoinPath(const std::string& Folder, const std::string& Name);
// Every '\' becomes '/' (separators of stored Windows paths).
std::string BackslashesToSlashes(const std::string& S);
// Every '/' becomes '\' (for texts that must carry Windows separators).
std::string SlashesToBackslashes(const std::string& S);
// Folder part with its trailing '/' (empty without one) and file-name part.
std::string ExtractFilePath(const std::string& Path);
std::string ExtractFileName(const std::string& Path);
std::string ExtractFileNameNoExt(const std::string& Path);
std::string ExtractFileExtNoDot(const std::string& Path);
bool HasFileExt(const std::string& Path, const std::string& Ext);
// The name of the folder holding the file: the text between the last two '/'.
std::string ExtractLastFolderName(const std::string& Path);
// "<folder><name>_<NNN>.<ext>", as in /data/meas_007.txt.
std::string MakeNumberedFileName(const std::string& FileName, int32_t N);
// Replaces (or adds) the extension; Ext with or without its dot.
std::string SetFileExt(const std::string& FileName, const std::string& Ext);
// FileName without the leading Folder + '/' (ASCII case ignored); else FileName.
std::string RelativeToFolder(const std::string& Folder, const std::string& FileName);
// Display form: the part up to the first separator, "..", and the last folder and name:
// "/home/ann/data/box/left.dat" -> "/../box/left.dat".
std::string ShortenPath(const std::string& Path);

// ---- Known folders and searches ----

// Known folder ids (numbering of the platform the stored settings come from).
enum TShellFolderId : int32_t {
  sf_Documents = 0x0005,
  sf_Music = 0x000D,
  sf_Videos = 0x000E,
  sf_Desktop = 0x0010,
  sf_Templates = 0x0015,
  sf_AppData = 0x001A,       // $XDG_CONFIG_HOME (~/.config)
  sf_LocalAppData = 0x001C,  // $XDG_CONFIG_HOME (~/.config): the user settings live there
  sf_CommonAppData = 0x0023, // first of $XDG_CONFIG_DIRS (/etc/xdg)
  sf_Pictures = 0x0027,
  sf_Profile = 0x0028,       // $HOME
};
// The folder with a trailing '/', created (with its parents) when Create is set and it is
// missing. Raises "Error of GetFolderPath ($XXXX)" for an unknown id, a missing home folder
// or a folder that cannot be created.
std::string GetShellFolder(int32_t FolderId, bool Create);
inline void GetShellFolder(int32_t FolderId, bool Create, std::string& Path) {
  Path = GetShellFolder(FolderId, Create);
}
// The user's documents folder with a trailing '/' (not created); empty on failure.
std::string GetMyDocumentsPath();

// Mask = folder + file-name pattern (*, ?, [..]; case ignored). Adds folder + name of every
// file matching the pattern whose extension (with dot, ".wav") equals Ext ignoring case;
// names beginning with '.' are skipped. Recursive descends into every sub-folder (symbolic
// links to folders are not followed). False when the mask's folder does not exist.
bool FindFilesByExt(const std::string& Mask, const std::string& Ext, bool Recursive,
                    std::vector<std::string>& List);
// Adds JoinPath(RelFolder, name) for every plain, not hidden file in Folder whose extension
// (without dot) equals Ext ignoring case ("*" takes every file). Names come in sorted order.
void FindFilesWithExt(const std::string& Folder, const std::string& RelFolder, const std::string& Ext,
                      std::vector<std::string>& List);
// FindFilesWithExt in every direct, not hidden sub-folder: "sub/file.ext" names.
void FindFilesInSubfolders(const std::string& Folder, const std::string& Ext, std::vector<std::string>& List);

// ---- Triangle lists ----

// One line per triangle: "x, y, z", "x, y, z", "x, y, z" (each number as %.15g). Written to a
// temporary file that replaces FileName only when complete. On failure the save error box
// shows the reason and the answer is false.
bool SaveTriObjListAsText(const std::string& FileName, const TObjList<TTriObj>& List);

// ---- Command line ----

// The program's arguments (without the program name). Read from /proc/self/cmdline
// until the program sets them.
void SetCommandLineArgs(const std::vector<std::string>& Args);
// "-Name" or "--Name" among the arguments, ignoring case.
bool HasCmdLineSwitch(const std::string& Name);
// 1 for "automation"/"embedding", 2 "regserver", 3 "unregserver", else 0.
int32_t GetStartMode();
bool IsStartedByCom();

// ---- Questions and error boxes ----

std::string SaveChangesText(const std::string& FileName);
// Warning box with Yes, No and Cancel (default Yes); returns the button (platform::mbYes ...).
int AskSaveChanges(const std::string& FileName);
int AskSaveChangesWithTitle(const std::string& FileName, const std::string& Title);
void ShowOpenFileError(const std::string& FileName, const std::string& Reason);
void ShowSaveFileError(const std::string& FileName);

}  // namespace kelo
