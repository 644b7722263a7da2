// An import control file and a data file (separated by a zero byte) through the
// whole settings path of one import: control-file reading and choice, line range,
// the data file's own settings, derivation, curve parameters and the data formula.
#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/formula/parser.h"
#include "transfer/core/ctrl_import.h"

using namespace kelo;

// Runs one input through the import settings twice over: the object s takes the control file, the
// head text and the tokenised lines, then its general settings are assigned to set, which reads
// the data settings and does the derivations. Each stage that may throw has its own try block. A
// failure in building the control files or in tokenising ends the run, while later failures leave
// the settings as they stand and the next stage still runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string all(reinterpret_cast<const char*>(data), size);
  // Without a zero byte, find gives npos, so the whole input becomes the control text and the data
  // text stays empty; "ab", zero, "cd" splits into "ab" and "cd".
  const size_t zero = all.find('\0');
  const std::string icf = all.substr(0, zero);
  const std::string text = zero == std::string::npos ? std::string() : all.substr(zero + 1);

  // Declared before s and set, which are given its raw pointer, so it is destroyed after both.
  std::unique_ptr<TWekImportCtrlFiles> files;
  try {
    files = TWekImportCtrlFiles::CreateDesktop(icf);
  } catch (const std::exception&) {
    return 0;
  }
  files->IsUsable();
  TWekCtrlImport s(ft_Text, -1, false, files.get());
  s.SetFileName("/nonexistent/folder 12/data 3.txt");
  TWekTextLines lines = SplitAndNumberLines(text);
  TStringVector head;
  for (size_t i = 0; i < lines.size() && i < 10; ++i) head.push_back(lines[i].Text);
  std::string headText;
  for (const std::string& h : head) headText += h + "\r\n";
  headText += "...";
  try {
    s.ApplyControlFile(headText);
    s.ApplyLineRange(lines);
  } catch (const std::exception&) {
  }
  s.RecogniseHead(lines);
  std::vector<TWekLineStrings> tokenised;
  try {
    s.TokeniseLines(lines, tokenised);
  } catch (const std::exception&) {
    return 0;
  }
  MarkDataSetBreaks(tokenised);
  TWekCtrlImport set(ft_Text, 0, false, files.get());
  try {
    s.ReadGeneralFromData(tokenised);
    set.Assign(s, true);
    set.ReadDataFromData(tokenised);
  } catch (const std::exception&) {
  }
  TRange absc{0, 0}, v1{0, 0}, v2{0, 0};
  bool first = true;
  for (const TWekLineStrings& l : tokenised) {
    if (!l.StartsWithData() || l.ValueCount() < 2) continue;
    const double x = l.ValueAt(0, false), y = l.ValueAt(1, false);
    if (first) absc = {x, x}, v1 = {y, y}, first = false;
    absc = {std::min(absc.Min, x), std::max(absc.Max, x)};
    v1 = {std::min(v1.Min, y), std::max(v1.Max, y)};
    // Unlike absc and v1, v2 keeps its zero start: third values 5 and 7 give 0 to 7, and all zeros
    // leave Max equal to Min, which DeriveAll is told below.
    if (l.ValueCount() > 2) v2 = {std::min(v2.Min, l.ValueAt(2, false)), std::max(v2.Max, l.ValueAt(2, false))};
  }
  set.DeriveAll(absc, v1, 1, v2.Max > v2.Min, v2);
  set.DeriveAll(absc, v1, -1, false, InvalidRange());
  set.DetectPolar(absc);
  try {
    set.ParamsFromFileName();
  } catch (const std::exception&) {
  }
  TCurveExtParamRec p;
  int32_t angular = 0;
  // The try sits inside the loop so that a throw for one index, such as -1, does not skip the
  // rest.
  for (int32_t i = -1; i < 4; ++i) {
    try {
      set.FillCurveParams(i, p, angular);
    } catch (const std::exception&) {
    }
  }
  std::unique_ptr<TNumParser> parser;
  try {
    if (set.FormulaParser(parser)) parser->EvaluateReal();
  } catch (const std::exception&) {
  }
  if (text.size() >= ReaderSetupSize) {
    std::array<uint8_t, ReaderSetupSize> raw{};
    std::memcpy(raw.data(), text.data(), ReaderSetupSize);
    set.ApplyBinarySetup(DecodeReaderSetup(raw), text[0] % 3);
  }
  return 0;
}
