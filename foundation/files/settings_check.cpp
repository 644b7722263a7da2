/*
 * Finds out whether the text of a settings file can be read whole, rescues one that cannot, and
 * words what the user is told. RescueDamagedIniFile works under the file's lock: IniTextDamage
 * judges the bytes and builds a cleaned text, the original bytes are saved as a copy, and only
 * then is the file replaced. DamagedIniMessage turns that result into a message. Failed writes
 * take a separate path through ShowSettingsSaveError, which remembers the shown texts in a set
 * shared by all threads.
 */
#include "foundation/files/settings_check.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "platform/codepage.h"

namespace kelo {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool holdsControlBytes(std::string_view line) {
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string IniTextDamage(std::string_view Text, std::string* Clean) {
  if (Clean) Clean->clear();
  // Left in place, the mark would stand before the "[" of a first section line, which would then
  // pass for neither section nor setting.
  if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
  size_t total = 0, damaged = 0, firstLine = 0;
  const char* firstWhy = nullptr;
  bool inSection = false;  // after a readable section name
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find('\n', pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(pos, end - pos);
    pos = end + 1;
    ++total;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = trimmed(line);
    const char* why = nullptr;
    bool keep = true;
    // This test comes first and sees the whole line, so a NUL drops even a comment. The CR of a CR
    // LF end is already gone; one elsewhere in the line counts as a control byte.
    if (holdsControlBytes(line)) {
      why = "holds bytes that are no text";
      keep = false;
    } else if (t.empty() || t[0] == ';' || t[0] == '#') {
    } else if (t[0] == '[') {
      inSection = t.find(']') != std::string_view::npos;
      if (!inSection) {
        why = "names a section without its closing ']'";
        keep = false;
      }
    } else if (const size_t eq = t.find('='); eq == std::string_view::npos || trimmed(t.substr(0, eq)).empty()) {
      why = "is neither a section, a setting nor a comment";
      keep = false;
    } else if (!inSection) {
      why = "lies outside any section";
      keep = false;
    }
    std::string text(line);
    // Such a line counts as damaged but stays, converted. Dropped lines skip this test and so keep
    // their own reason.
    if (keep && !IsValidUtf8(text)) {
      why = "is not UTF-8 text (it was read as Windows-1252)";
      text = Windows1252ToUtf8(text);
    }
    if (why) {
      ++damaged;
      if (!firstWhy) {
        firstWhy = why;
        firstLine = total;
      }
    }
    if (keep && Clean) {
      *Clean += text;
      *Clean += '\n';
    }
  }
  if (!damaged) return {};
  return std::to_string(damaged) + " of " + std::to_string(total) + (total == 1 ? " line" : " lines") +
         " could not be read as they stand. Line " + std::to_string(firstLine) + " " + firstWhy + ".";
}

TIniRescue RescueDamagedIniFile(const std::string& FileName) {
  TIniRescue r;
  try {
    // Another copy may be writing the file right now.
    TIniFileLock lock(FileName);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(FileName, ec);
    const bool notRegular = IniNotRegular(FileName);
    // On failure file_size returns the largest value, so without the test of ec a missing file
    // would pass for an oversized one.
    if (notRegular || (!ec && size > IniFileSizeLimit)) {
      // Moved aside whole: a copy would need the file in memory, and a fifo or device would hold
      // the read. Without it the settings start from their defaults and are saved as usual.
      r.Damage = notRegular ? IniNotRegularText : IniOversizeText(size);
      std::filesystem::rename(FileName, FileName + ".damaged", ec);
      if (ec)
        r.CopyError = ec.message();
      else
        r.CopyName = FileName + ".damaged";
      return r;
    }
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return r;
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::string clean;
    r.Damage = IniTextDamage(bytes, &clean);
    if (r.Damage.empty()) return r;
    // A failed copy ends here with its reason in CopyError and the file untouched; other failures
    // reach the outer catch, which returns r as filled so far.
    try {
      SaveFileSafely(FileName + ".damaged", bytes);
      r.CopyName = FileName + ".damaged";
    } catch (const std::exception& e) {
      r.CopyError = e.what();
      return r;
    }
    // What could be read stays; the next start finds a sound file.
    SaveFileSafely(FileName, clean);
  } catch (const std::exception&) {
  }
  return r;
}

std::string DamagedIniMessage(const std::string& FileName, const TIniRescue& Rescue) {
  std::string text = "The settings file\n" + FileName + "\ncould not be read fully: " + Rescue.Damage +
                     "\nThe settings that were lost are back at their defaults.";
  if (!Rescue.CopyName.empty())
    text += "\n\nA copy of the damaged file was kept as\n" + Rescue.CopyName;
  else if (!Rescue.CopyError.empty())
    text += "\n\nNo copy of the damaged file could be kept: " + Rescue.CopyError;
  return text;
}

namespace {
std::mutex g_shownMutex;
std::set<std::string> g_shown;
}  // namespace

bool ShowSettingsSaveError(const std::exception& Error) {
  std::string text = Error.what();
  if (dynamic_cast<const ESettingsAbort*>(&Error) || text.empty())
    text = "The settings folder for " + GetIniFileName() + " cannot be made.";
  {
    // The block releases the mutex before the message is shown, so another thread reporting a
    // failure does not wait for the user.
    std::lock_guard<std::mutex> lock(g_shownMutex);
    if (!g_shown.insert(text).second) return false;
  }
  ShowSaveFileError(text);
  return true;
}

void ResetSettingsSaveErrors() {
  std::lock_guard<std::mutex> lock(g_shownMutex);
  g_shown.clear();
}

}  // namespace kelo
