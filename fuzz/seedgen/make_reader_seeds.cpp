// Writes the seeds of fuzz_reader from the reader tests' fixture writers: one file per
// format and variant, its first byte naming the extension (see kFuzzExtensions).
#include <cstdio>
#include <filesystem>

#include "importers/reader/tests/fixtures_bk2012.h"
#include "importers/reader/tests/fixtures_clio.h"
#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/fixtures_roomtools.h"
#include "importers/reader/tests/fixtures_uff.h"
#include "importers/reader/tests/fixtures_wave.h"
#include "importers/reader/tests/fixtures_winmls.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  using namespace kelo::tolu::fixture;
  std::vector<TSeed> seeds;
  MlssaSeeds(seeds);
  WaveSeeds(seeds);
  UffSeeds(seeds);
  ClioSeeds(seeds);
  Bk2012Seeds(seeds);
  RoomToolsSeeds(seeds);
  WinMlsSeeds(seeds);
  std::filesystem::create_directories(argv[1]);
  for (const TSeed& s : seeds)
    if (!WriteFile((std::filesystem::path(argv[1]) / (s.Name + ".seed")).string(), FuzzInput(s))) return 1;
  return 0;
}
