// Which format a file is: an ordered table of signatures held against the first 91
// bytes and the name's extension; the first row that matches decides.
#include <array>
#include <cctype>
#include <cstring>

#include "importers/reader/formats.h"
#include "importers/reader/tolu.h"

namespace kelo::tolu {

namespace {

// Decides a file's format code by holding its first bytes and its name's extension against an
// ordered table, and supplies the texts and first header fields that belong to a code.
// ToluDetectFormat reads the probe once, tries two cases that fixed offsets cannot settle (a
// Universal File Format file and audio behind a tag), and leaves the rest to MatchSignature. After
// each look it puts the file back at its start. The resulting code indexes the name table, from
// which ToluBeginHeader fills a header; ToluSetKind adds what the domain and values are.
constexpr size_t kProbeSize = 91;

// A row matches when each test it has passes: size, magic, search text, extension. Where two rows
// could both match, the narrower one must come first: " 58" is also the beginning of " 58b", so
// tf_Uff58b has to stand above tf_Uff58.
struct Signature {
  int16_t Code;
  const char* Extension;  // lower case with its dot; empty: any name
  // A row with 100 here refuses a file shorter than 91 bytes. No row has less than 3, so an empty
  // file ends as tf_Unsupported.
  size_t MinSize;         // checked only when fewer than kProbeSize bytes were read
  size_t MagicOffset;
  // Magic and Search need the sv suffix in the table because some hold zero bytes: "\0\0"sv has
  // length 2, while a view made from a plain char pointer would stop at the first zero, come out
  // empty and switch the test off.
  std::string_view Magic;  // empty: none
  size_t SearchFrom;
  std::string_view Search;  // empty: none
};

using namespace std::string_view_literals;

// clang-format off
constexpr Signature kSignatures[] = {
  {tf_MlssaTim,     ".tim", 4,   0,  "\xCD\xAB\xFF\xFF"sv, 0, {}},
  {tf_MlssaFrq,     ".frq", 4,   0,  "\xDE\xBC\xFF\xFF"sv, 0, {}},
  {tf_SysId,        ".bsd", 3,   1,  "\0\0"sv,            0, {}},
  {tf_Uff58b,       "",     89,  0,  "    -1"sv,           6, " 58b"sv},
  {tf_Uff58,        "",     89,  0,  "    -1"sv,           6, " 58"sv},
  {tf_Clio4Mls,     ".mls", 27,  13, "CLIO"sv,             22, "4."sv},
  {tf_Clio4Fft,     ".fft", 27,  13, "CLIO"sv,             22, "4."sv},
  {tf_Clio4Frs,     ".frs", 27,  13, "CLIO"sv,             22, "4."sv},
  {tf_Clio4Imp,     ".imp", 27,  13, "CLIO"sv,             22, "4."sv},
  {tf_Clio4Spe,     ".spe", 27,  13, "CLIO"sv,             22, "4."sv},
  {tf_Clio4Rta,     ".rta", 27,  13, "CLIO"sv,             22, "4."sv},
  {tf_Clio6Mls,     ".mls", 27,  13, "CLIO"sv,             22, "6."sv},
  {tf_Clio6Mls,     ".mls", 27,  13, "CLIO"sv,             22, "7."sv},
  {tf_Clio6Sin,     ".sin", 27,  13, "CLIO"sv,             22, "6."sv},
  {tf_Clio6Fft,     ".fft", 27,  13, "CLIO"sv,             22, "6."sv},
  {tf_Clio6Fft,     ".fft", 27,  13, "CLIO"sv,             22, "7."sv},
  {tf_Bk2012,       "",     21,  0,  "M_D #"sv,            5, "B&K_2012"sv},
  {tf_Wave,         ".wav", 44,  0,  "RIFF"sv,             8, "WAVE"sv},
  {tf_Wave,         ".wav", 44,  0,  "RF64"sv,             8, "WAVE"sv},
  {tf_Wave,         ".wav", 44,  0,  "BW64"sv,             8, "WAVE"sv},
  {tf_Wave,         ".wav", 44,  0,  "RIFX"sv,             8, "WAVE"sv},
  {tf_Wave,         ".aif", 54,  0,  "FORM"sv,             8, "AIFF"sv},
  {tf_Wave,         ".aif", 54,  0,  "FORM"sv,             8, "AIFC"sv},
  {tf_Wave,         ".fla", 42,  0,  "fLaC"sv,             0, {}},
  {tf_RoomToolsTim, ".tim", 8,   5,  "3."sv,               0, {}},
  {tf_RoomToolsFrq, ".frq", 8,   5,  "3.2"sv,              0, {}},
  {tf_EaseraEtm,    ".etm", 44,  0,  "SDA Easera "sv,      0, {}},
  {tf_EaseraEfr,    ".efr", 44,  0,  "SDA Easera "sv,      0, {}},
  {tf_WinMls1,      ".wmb", 8,   0,  "WMLS"sv,             4, "\x01"sv},
  {tf_WinMls3,      ".wmb", 8,   0,  "WMLS"sv,             4, "\x03"sv},
  {tf_WinMls4,      ".wmb", 8,   0,  "WMLS"sv,             4, "\x04"sv},
  {tf_Arta,         ".pir", 8,   0,  "PIR"sv,              4, "\0\x01\0\0"sv},
  {tf_MonkeySpk,    ".spk", 100, 29, "\0"sv,               39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeySpk,    ".spk", 100, 29, "\x60"sv,             39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeySpk,    ".spk", 100, 29, "\x61"sv,             39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeySpk,    ".spk", 100, 29, "\x62"sv,             39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeyDat,    ".dat", 100, 29, "\0"sv,               39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeyDat,    ".dat", 100, 29, "\x60"sv,             39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeyDat,    ".dat", 100, 29, "\x61"sv,             39, "\0\0\0\0\0\0\0\0"sv},
  {tf_MonkeyDat,    ".dat", 100, 29, "\x62"sv,             39, "\0\0\0\0\0\0\0\0"sv},
};
// clang-format on
static_assert(std::size(kSignatures) == 40);

// The table below is indexed by the format code itself, so a new code needs its row at exactly
// that place; the assertion after it checks the number of rows, not their order.
struct Names {
  const char* Program;
  const char* Maker;
  const char* Description;
};

// clang-format off
constexpr Names kNames[] = {
  {nullptr, nullptr, nullptr},
  {nullptr, nullptr, nullptr},
  {"MLSSA", "DRA Laboratories", "binary impulse response file"},
  {"MLSSA", "DRA Laboratories", "binary frequency response file"},
  {"SYSID", "Bell Labs", "binary SysID file"},
  {"type 58b", "Universal File Format", "binary UFF58 file"},
  {"type 58", "Universal File Format", "ASCII UFF58 file"},
  {"CLIO", "Audiomatica", "binary MLS file"},
  {"CLIO", "Audiomatica", "binary FFT file"},
  {"CLIO", "Audiomatica", "binary FRS file"},
  {"CLIO", "Audiomatica", "binary IMP file"},
  {"CLIO", "Audiomatica", "binary SPE file"},
  {"CLIO", "Audiomatica", "binary RTA file"},
  {"CLIO", "Audiomatica", "binary MLS v6 file"},
  {"CLIO", "Audiomatica", "binary SIN v6 file"},
  {"CLIO", "Audiomatica", "binary FFT v6 file"},
  {"Analyzer 2012", "Bruel & Kjaer", "binary B&K 2012 file"},
  {"WAVE", "Microsoft", "audio file"},
  {"RoomTools", "Ascendo", "binary impulse response file"},
  {"RoomTools", "Ascendo", "binary frequency response file"},
  {"Easera", "SDA", "binary impulse repsonse file"},
  {"Easera", "SDA", "binary frequency response file"},
  {"WinMLS 1996", "Morset Sound Development", "binary impulse repsonse file"},
  {"WinMLS 2000", "Morset Sound Development", "binary impulse repsonse file"},
  {"WinMLS 2004", "Morset Sound Development", "binary impulse repsonse file"},
  {"ARTA", "Faculty of Electrical Engineering, Split, Croatia", "binary impulse repsonse file"},
  {"Monkey Forest", "ITA", "binary spectral data"},
  {"Monkey Forest", "ITA", "binary time data"},
};
// clang-format on
static_assert(std::size(kNames) == ToluLastFormat + 1);

// Codes 0 and 1 are in range but their rows hold null texts, so a non-null row does not promise a
// non-null text.
const Names* NamesOf(int32_t Code) {
  return Code >= 0 && Code <= ToluLastFormat ? &kNames[Code] : nullptr;
}

// Found at some p with From <= p < n - length: a string ending on the last byte read is not found.
bool SearchFinds(const uint8_t* Buf, size_t N, size_t From, std::string_view S) {
  if (N < S.size()) return false;
  // The text may stand anywhere from From on. With a full probe of 91 bytes, "4." searched from 22
  // is tried at positions 22 to 88.
  for (size_t p = From; p + S.size() < N; ++p)
    if (std::memcmp(Buf + p, S.data(), S.size()) == 0) return true;
  return false;
}

// Whether the text begins with a "-1" line, as a Universal File Format file: after blank lines
// or a byte order mark that some writers put first, the "-1" in any column of its field.
bool BeginsWithDelimiter(const uint8_t* Buf, size_t N) {
  std::string_view t(reinterpret_cast<const char*>(Buf), N);
  if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
  // Finds the start of the line holding the first visible character, which is the last line feed
  // at or before it. In "\n    -1\r\n" that is position 0, so one byte is dropped and the dash
  // then stands at 4.
  const size_t line = t.rfind('\n', t.find_first_not_of(" \t\r\n"));
  t.remove_prefix(line == std::string_view::npos ? 0 : line + 1);
  const size_t dash = t.find_first_not_of(" \t");
  if (dash == std::string_view::npos || dash > 5 || t.substr(dash, 2) != "-1") return false;
  // Only blanks may follow up to the line feed: "-12" is refused, and so is a "-1" whose line feed
  // lies beyond the bytes read.
  const size_t end = t.find_first_not_of(" \t\r", dash + 2);
  return end != std::string_view::npos && t[end] == '\n';
}

// The first row of the table that the N bytes read (up to kProbeSize) and the extension match.
int16_t MatchSignature(const uint8_t* Buf, size_t N, const std::string& Ext) {
  for (const Signature& row : kSignatures) {
    if (N < kProbeSize && N < row.MinSize) continue;
    // The length test must come before the comparison, which would otherwise take in bytes that
    // were not read.
    if (!row.Magic.empty() &&
        (N < row.MagicOffset + row.Magic.size() ||
         std::memcmp(Buf + row.MagicOffset, row.Magic.data(), row.Magic.size()) != 0))
      continue;
    if (!row.Search.empty() && !SearchFinds(Buf, N, row.SearchFrom, row.Search)) continue;
    // Only the first four characters count, dot included, so ".aif" also takes ".aiff", ".fla"
    // takes ".flac" and ".sin" takes ".sini". A shorter extension such as ".wa" does not match
    // ".wav".
    if (*row.Extension && (Ext.empty() || std::strncmp(Ext.c_str(), row.Extension, 4) != 0)) continue;
    return row.Code;
  }
  return tf_Unsupported;
}

}  // namespace

std::string ToluExtension(std::string_view Path) {
  // The name part is cut out first so that a dot in a folder name is not taken for an extension:
  // "a.b/file" gives an empty result.
  const std::string_view name = ToluFileNamePart(Path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot));
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 would be where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

int16_t ToluDetectFormat(ToluFile& F, const char* Path) {
  if (!F.IsOpen() || F.Tell() < 0) return tf_ReadFailed;
  std::array<uint8_t, kProbeSize> buf{};
  if (!F.Rewind()) return tf_ReadFailed;
  const size_t n = F.ReadSome(buf.data(), buf.size());
  const bool error = F.HasError();
  F.Rewind();
  // A short probe is normal for a small file; only a short probe together with a read error counts
  // as a failure.
  if (n < kProbeSize && error) return tf_ReadFailed;
  const std::string ext = ToluExtension(Path ? Path : "");
  // Universal File Format datasets: the first dataset 58 (others may come before it) and its
  // flag letter tell 58b from ASCII.
  if (n >= 89 && BeginsWithDelimiter(buf.data(), n)) {
    bool binary = false;
    const int64_t at = UffFindDataset58(F, binary);
    F.Rewind();
    // Offset 0 is a valid find. Without a dataset 58 the file still goes through the table, whose
    // Universal File Format rows look at the probe alone.
    if (at >= 0) return binary ? tf_Uff58b : tf_Uff58;
  }
  // A WAVE or FLAC file behind an ID3v2 tag, as taggers write them: the signatures from the tag's end.
  if (n >= 10 && std::memcmp(buf.data(), "ID3", 3) == 0) {
    // The test for ten bytes above is the length of an ID3v2 header, the least from which a tag's
    // size can be had.
    const int64_t at = WaveTagEnd(F);
    std::array<uint8_t, kProbeSize> after{};
    const size_t got = at > 0 && F.Seek(at) ? F.ReadSome(after.data(), after.size()) : 0;
    F.Rewind();
    // Only tf_Wave is accepted behind a tag, and the extension must still fit: "a.flac" with
    // "fLaC" after the tag is taken, the same bytes named "a.mp3" are not. Otherwise the table
    // decides from the file's first bytes.
    if (got > 0 && MatchSignature(after.data(), got, ext) == tf_Wave) return tf_Wave;
  }
  return MatchSignature(buf.data(), n, ext);
}

const char* ToluFormatProgram(int32_t Code) {
  const Names* n = NamesOf(Code);
  return n ? n->Program : nullptr;
}
const char* ToluFormatMaker(int32_t Code) {
  const Names* n = NamesOf(Code);
  return n ? n->Maker : nullptr;
}
const char* ToluFormatDescription(int32_t Code) {
  const Names* n = NamesOf(Code);
  return n ? n->Description : nullptr;
}

void ToluBeginHeader(ToluHeader& H, ToluFile& F, const char* Path, int16_t Code) {
  F.Rewind();
  H.FormatCode = Code;
  // A code without texts leaves the three fields as they were, empty in a fresh header.
  if (const char* t = ToluFormatDescription(Code)) ToluSetText(H.Description, t);
  if (const char* t = ToluFormatMaker(Code)) ToluSetText(H.Maker, t);
  if (const char* t = ToluFormatProgram(Code)) ToluSetText(H.Program, t);
  if (Path) ToluSetText(H.FileName, ToluFileNamePart(Path));
}

void ToluSetKind(ToluHeader& H, const ToluKind& K) {
  // Every domain other than td_Time is named "Frequency" in Hz, td_Both included.
  H.Domain = K.Domain;
  ToluSetText(H.XName, K.Domain == td_Time ? "Time" : "Frequency");
  H.XUnitKind = K.Domain == td_Time ? 5 : 6;  // s, Hz
  H.ValueKind = K.ValueKind;
  // ToluPayloadDoubles sizes the data record from this factor together with ValueKind, so both
  // must fit what the data step writes.
  H.SizingFactor = K.K;
  // YLabel must not be null, since it is turned into a string_view by its length.
  ToluSetText(H.YLabel, K.YLabel);
  H.YUnitKind = K.YUnit;
  H.DisplayCode = K.Display;
  H.LevelCode = K.Level;
  H.AcousticFlag = K.Acoustic;
}

}  // namespace kelo::tolu
