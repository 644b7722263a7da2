// Saves through a temporary file: contents, permissions, links, errors, no
// stray files, and old-or-new contents when the saving process is killed.
#include "foundation/files/safesave.h"

#include "foundation/stream/streamer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelo {

void SetSaveUnnamedTempAllowed(bool Allowed);

namespace {

namespace fs = std::filesystem;

// Both routes: the unnamed temporary file and the named one of file systems without it.
class SafeSave : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kelo_safesave_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/Kelo.ini";
    SetSaveUnnamedTempAllowed(GetParam());
  }
  void TearDown() override {
    SetSaveUnnamedTempAllowed(true);
    SetSaveBeforeReplaceHook(nullptr);
    fs::remove_all(dir);
  }
  static std::string readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  std::string dir, path;
};

TEST_P(SafeSave, WritesReplacesAndKeepsPermissionsAndLinks) {
  SaveFileSafely(path, "first");
  EXPECT_EQ(readAll(path), "first");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0666 & ~mask));

  fs::permissions(path, static_cast<fs::perms>(0600));
  SaveFileSafely(path, std::string(100000, 'x'));
  EXPECT_EQ(readAll(path), std::string(100000, 'x'));
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0600));
  SaveFileSafely(path, "");
  EXPECT_EQ(fs::file_size(path), 0u);
  TQStreamer S = TQStreamer::CreateInMemory();
  S.WriteInteger(7);
  S.WriteString("curve");
  SaveStreamSafely(path, S);
  EXPECT_EQ(readAll(path), std::string(reinterpret_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize())));

  // A link keeps pointing at its file, which gets the new contents.
  const std::string link = dir + "/link.ini";
  fs::create_symlink(path, link);
  SaveFileSafely(link, "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readAll(path), "through the link");
  EXPECT_EQ(entries().size(), 2u);
}

TEST_P(SafeSave, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  SaveFileSafely(path, "old");
  std::string seen;
  SetSaveBeforeReplaceHook([&](const std::string& temp) {
    seen = readAll(temp);  // complete before it replaces anything
    throw std::runtime_error("power failure");
  });
  EXPECT_THROW(SaveFileSafely(path, "new"), std::runtime_error);
  SetSaveBeforeReplaceHook(nullptr);
  EXPECT_EQ(seen, "new");
  EXPECT_EQ(readAll(path), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"Kelo.ini"});

  const std::string missing = dir + "/no/such/Kelo.ini";
  try {
    SaveFileSafely(missing, "x");
    FAIL() << "expected ESaveFileError";
  } catch (const ESaveFileError& e) {
    EXPECT_EQ(e.Message.rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << e.Message;
    EXPECT_EQ(e.ErrorCode, ENOENT);
  }
  EXPECT_THROW(SaveFileSafely("", "x"), ESaveFileError);
}

TEST_P(SafeSave, StaleTemporaryFilesOfGoneProcessesAreRemoved) {
  // A process that has ended, and one that runs (our parent).
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string prefix = dir + "/" + SaveTempPrefix(path);
  const std::string dead = prefix + std::to_string(child) + "-0";
  const std::string alive = prefix + std::to_string(getppid()) + "-0";
  const std::string other = dir + "/.Other.ini.saving-" + std::to_string(child) + "-0";
  for (const std::string& p : {dead, alive, other}) std::ofstream(p) << "partial";
  SaveFileSafely(path, "new");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive)) << "a save in progress elsewhere is left alone";
  EXPECT_TRUE(fs::exists(other)) << "only temporary files of this target";
}

// A process saving one of two contents over and over is killed at random
// moments: the file always holds one of them whole, and after the next save
// no temporary file is left.
TEST_P(SafeSave, KilledSavesLeaveOldOrNewAndNoStrayFiles) {
  const std::string a(300000, 'a'), b(200000, 'b');
  SaveFileSafely(path, a);
  std::mt19937 rng(19);
  int strayAfterKill = 0;
  for (int round = 0; round < 60; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (uint32_t i = 0;; ++i) SaveFileSafely(path, (i & 1) ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 4000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = readAll(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    strayAfterKill += static_cast<int>(entries().size()) - 1;
  }
  SaveFileSafely(path, "final");
  EXPECT_EQ(entries(), std::vector<std::string>{"Kelo.ini"}) << strayAfterKill << " left behind by kills";
  EXPECT_EQ(readAll(path), "final");
}

INSTANTIATE_TEST_SUITE_P(Routes, SafeSave, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace kelo
