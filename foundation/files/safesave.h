#pragma once
// The one way user data reaches the disk. The bytes go to a temporary file in
// the target's folder, are flushed to disk, and the file replaces the target in
// one rename; the folder is flushed after. A save that fails, is killed or is
// cut by a power loss leaves the old file or the new one, never a torn or empty
// file. The temporary file has no name while it is written (O_TMPFILE) where
// the file system allows; it gets one only for the instant before the rename,
// and such names left by a killed program are removed by the next save.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/core/errors.h"

namespace kelo {

// The message names the file and the reason: "Cannot create file "<name>". <reason>"
// or "Cannot write file "<name>". <reason>". ErrorCode is the errno.
class ESaveFileError : public Exception {
 public:
  ESaveFileError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode = 0;
};

class TQStreamer;

// Replaces FileName by Bytes. An existing file keeps its permissions; a new one
// gets 0666 less the umask. A symbolic link is followed: the file it names is
// replaced and the link stays.
void SaveFileSafely(const std::string& FileName, std::string_view Bytes);
// The same with the bytes given as consecutive parts (large blocks are not copied together).
void SaveFilePartsSafely(const std::string& FileName, std::span<const std::string_view> Parts);
// The same with the bytes made while saving: Produce hands them to Write in order (large
// files need not be held whole). An exception from Produce aborts the save.
using TSaveWrite = std::function<void(std::string_view Bytes)>;
void SaveFileSafelyFrom(const std::string& FileName, const std::function<void(const TSaveWrite& Write)>& Produce);

// The same with the contents of a memory streamer.
void SaveStreamSafely(const std::string& FileName, TQStreamer& Streamer);

// The prefix of the names temporary files get in the target's folder
// (".<file name>.saving-"); for tests and for cleaning up.
std::string SaveTempPrefix(const std::string& FileName);

// Test hook: called with a path of the complete, flushed temporary file just
// before it replaces the target. Throwing from it aborts the save (the target
// stays as it was). nullptr removes it.
void SetSaveBeforeReplaceHook(std::function<void(const std::string& tempPath)> hook);

}  // namespace kelo
