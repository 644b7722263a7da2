#pragma once
// The update check: the small information file the maker's server offers (ini
// text naming the program, its newest version and the download page), the test
// that the file belongs to this program, the version comparison, and the fetch
// of the file. Only https goes out; plain http is taken for loopback hosts alone.
#include <QUrl>
#include <cstdint>
#include <string>

#include "foundation/core/utils.h"

namespace kelo {

using TFileVersionRec = TFileVersionNumbers;

extern const char* const SUpdateNoVersionInfo;  // "Cannot access version information"
extern const char* const SUpdateNoConnection;   // "Problems connecting to server"
extern const char* const SUpdateNotOurs;        // "Info file not of this application"
extern const char* const SUpdateNoBrowser;      // "Could not open your browser"
extern const char* const SUpdateUnsafeAddress;  // an address that is neither https nor loopback http

// An answer larger than this is no information file.
constexpr int64_t UpdateInfoMaxBytes = 256 * 1024;
// Time allowed without any progress of the transfer.
constexpr int UpdateTimeoutMs = 20000;
// Time allowed for the whole check: a server that trickles its answer does not
// keep the user waiting beyond it.
constexpr int UpdateDeadlineMs = 30000;

// Reads the information file from Text: "Application"/"Name", "Version"/"Major",
// "Minor", "Release", "Build" and "Download"/"HTML", sections and keys without
// regard to case. A missing name or address is empty; a missing version number,
// or one that is not an integer, is -1.
void ParseUpdateInfo(const std::string& Text, TFileVersionRec& Version, std::string& Name,
                     std::string& DownloadAddress);
// From Major down, the first number that differs decides: 1 to 4 when the own
// number is the smaller (1 Major ... 4 Build), -1 to -4 when it is the larger; 0 equal.
int32_t CompareVersions(const TFileVersionRec& Own, const TFileVersionRec& Offered);
// The outcome text of a comparison result.
std::string UpdateCompareMessage(int32_t Result);
// The name test: both names without blanks, ",", "-" and "." are equal, case ignored.
bool UpdateNameMatches(const std::string& ProgramName, const std::string& InfoName);

// The URL of an information address: an address without a scheme gets "https://".
QUrl UpdateInfoUrl(const std::string& Address);
// https to any host; http only to a loopback host.
bool IsAllowedUpdateUrl(const QUrl& Url);
// The whole body of the answer to a GET of Url, fetched anew (no cache). Redirects
// are followed only to allowed addresses. An answer with an HTTP error status gives
// its body like any other. Raises Exception: SUpdateUnsafeAddress, SUpdateNoConnection
// (with the reason on a second line; also when the answer is not complete within
// DeadlineMs) or SUpdateNotOurs for an answer over MaxBytes. Runs a local event loop
// until the answer is read.
void FetchUrlText(const std::string& Agent, const QUrl& Url, std::string& Text, int TimeoutMs = UpdateTimeoutMs,
                  int64_t MaxBytes = UpdateInfoMaxBytes, int DeadlineMs = UpdateDeadlineMs);

}  // namespace kelo
