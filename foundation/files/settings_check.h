#pragma once
// Settings trouble that the user is told about: a settings file that cannot be
// read whole, and writes of settings that fail during a session.
#include <exception>
#include <string>
#include <string_view>

namespace kelo {

// What in an ini text a reader cannot take: bytes that are no text (NUL and
// other control bytes), lines that are neither a section, a setting nor a
// comment, a section name without its "]", settings outside any section, text
// that is not UTF-8. Empty when the text is sound. Clean, when given, gets the
// text with the unreadable lines left out and lines of another code page
// (taken as Windows-1252) in UTF-8.
std::string IniTextDamage(std::string_view Text, std::string* Clean = nullptr);

struct TIniRescue {
  std::string Damage;     // empty: the file is sound (or missing)
  std::string CopyName;   // the copy of the damaged file kept, empty when none could be kept
  std::string CopyError;  // why no copy could be kept
};

// When the settings file is damaged, keeps a copy of it as FileName + ".damaged"
// and writes the file anew with what could be read, so that the damage is
// reported once. Without a copy the file is left as it is. Never throws.
TIniRescue RescueDamagedIniFile(const std::string& FileName);
// The message for the user: the file, what could not be read, the copy kept.
std::string DamagedIniMessage(const std::string& FileName, const TIniRescue& Rescue);

// "Unfortunately unable to save file" with the error's message (the file and the
// system's reason), once per run for each message: a settings folder that cannot
// be written fails on every write, and the user needs to hear it once. Returns
// whether it was shown.
bool ShowSettingsSaveError(const std::exception& Error);
// Forgets the messages shown (tests).
void ResetSettingsSaveErrors();

}  // namespace kelo
