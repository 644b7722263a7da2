#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/start/program.h"

namespace kelo {
namespace {

TEST(KeloCommandLine, SortsHelpSwitchesUnknownOptionsAndFiles) {
  struct Case {
    std::vector<std::string> Args;
    bool Help;
    bool Version;
    std::vector<std::string> Unknown;
    std::vector<std::string> Params;
  };
  const Case cases[] = {
      {{}, false, false, {}, {}},
      {{"--help"}, true, false, {}, {}},
      {{"a.txt", "-h"}, true, false, {}, {"/start/a.txt"}},
      {{"-?"}, true, false, {}, {}},
      {{"-HELP"}, true, false, {}, {}},
      {{"--version"}, false, true, {}, {}},
      // Known switches go on as typed; case and one or two dashes do not matter.
      {{"-Automation", "--regserver", "-UNREGSERVER", "-embedding"},
       false, false, {}, {"-Automation", "--regserver", "-UNREGSERVER", "-embedding"}},
      {{"--bogus", "x.kelo", "-z"}, false, false, {"--bogus", "-z"}, {"/start/x.kelo"}},
      // Relative names are taken from the start folder and tidied; absolute names stay.
      {{"sub/../m 1 ä.txt", "/abs/b.txt", "./c"}, false, false, {}, {"/start/m 1 ä.txt", "/abs/b.txt", "/start/c"}},
      // A lone dash is no option.
      {{"-"}, false, false, {}, {"/start/-"}},
  };
  for (const Case& c : cases) {
    const TKeloCommandLine cl = ParseKeloCommandLine(c.Args, "/start");
    const std::string what = c.Args.empty() ? std::string("(none)") : c.Args.front();
    EXPECT_EQ(cl.Help, c.Help) << what;
    EXPECT_EQ(cl.Version, c.Version) << what;
    EXPECT_EQ(cl.Unknown, c.Unknown) << what;
    EXPECT_EQ(cl.Params, c.Params) << what;
  }
}

TEST(KeloCommandLine, UsageNamesEveryOption) {
  const std::string usage = KeloUsageText();
  for (const char* option : {"--help", "--version", "-regserver", "-unregserver", "[file ...]"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kelo
