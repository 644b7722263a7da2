#pragma once
// Opening measurement files on the main thread: stream-data files and text
// files become data sets that go straight into new graph windows. A small
// stand-in for the import engine, with the callbacks the engine will take.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transfer/graphs/import_targets.h"

namespace kelo {

extern const char* const SUnknownFormatFiles;  // "Some files with unknown format: %s"
extern const char* const SNoGraphForKind;      // data for a graph kind without a window yet

struct TFileImportResult {
  int32_t DataSets = 0;
  std::vector<std::string> Unknown;  // files nobody took
  std::vector<std::string> Errors;   // "file: message" of files that failed
};

class TFileImporter {
 public:
  // Where new graphs come from: graph kind and group name in, graph stamp out.
  TCreateGraphFunc OnCreateGraph;
  // Progress of a job: files done of total.
  std::function<void(int64_t Total, int64_t Done)> OnProgress;
  // Files of the program's own kinds (projects, forms) that are no measurement data.
  std::function<bool(const std::string& FileName)> IsOwnFile;

  TFileImportResult ImportFiles(const std::vector<std::string>& Files);
  // Text or a stream-data block handed over whole (outside programs, automation).
  TFileImportResult ImportText(const std::string& Text);
  TFileImportResult ImportStream(std::vector<uint8_t> Stream);
  // The text shown for a job's problems; empty when there were none.
  static std::string ResultMessage(const TFileImportResult& R);

 private:
  // OnCreateGraph that notes graph kinds no window takes.
  TCreateGraphFunc reporting(TFileImportResult& R, const std::string& Source) const;
};

}  // namespace kelo
