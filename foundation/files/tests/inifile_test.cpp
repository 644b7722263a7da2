/*
 * Checks TIniFile, its lock and StrToInt64 against real files. The fixture gives its tests a fresh
 * folder; they write through TIniFile and look at the raw bytes, or write raw bytes and read them
 * through TIniFile, so that reader and writer do not merely agree with each other. Competing
 * writers are real processes and threads. Reads that could hang are first tried in a child process
 * with a time limit, and only then in the test itself.
 */
#include "foundation/files/inifile.h"
#include "foundation/files/safesave.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace kelo;

namespace {

// Test.ini does not exist until a test writes it, so tests of a missing file need no preparation.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kelo_ini_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/Test.ini";
  }
  void TearDown() override {
    // The hook is set for the whole process, not for one object. Clearing it here keeps it from
    // the next test even when an assertion ended this one early.
    SetSaveBeforeReplaceHook(nullptr);
    fs::remove_all(dir);
  }
  void writeRaw(const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when the method returns.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string readRaw() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir, path;
};

TEST_F(IniFileTest, RoundTripOfEveryType) {
  TIniFile ini(path);
  ini.WriteString("Program", "DocFontName", "Courier New");
  ini.WriteInteger("Program", "DocFontSize", -10);
  ini.WriteBool("Program", "Flag", true);
  ini.WriteBool("Program", "Off", false);
  // 6 << 30 is 6442450944, which needs more than 32 bits; a value cut to an int would show up here
  // and in the raw text.
  ini.WriteInt64("Program", "MaxMemoryAlloc", int64_t(6) << 30);
  ini.WriteFloat("Graphs", "Ratio", 0.1);
  ini.WriteString("Graphs", "Empty", "");

  // A second object reads the values back, so nothing held inside the first can answer. The
  // defaults passed below differ from the stored values, so an entry that was not found cannot
  // pass for one that was.
  TIniFile again(path);
  EXPECT_EQ(again.ReadString("Program", "DocFontName", "x"), "Courier New");
  EXPECT_EQ(again.ReadInteger("Program", "DocFontSize", 0), -10);
  EXPECT_TRUE(again.ReadBool("Program", "Flag", false));
  EXPECT_FALSE(again.ReadBool("Program", "Off", true));
  EXPECT_EQ(again.ReadInt64("Program", "MaxMemoryAlloc", 0), int64_t(6) << 30);
  // Compared exactly: the text written for 0.1 has to convert back to the very same double.
  EXPECT_EQ(again.ReadFloat("Graphs", "Ratio", 0), 0.1);
  EXPECT_EQ(again.ReadString("Graphs", "Empty", "d"), "");
  // Booleans are stored as 1 and 0, numbers as plain decimal text.
  const std::string raw = readRaw();
  EXPECT_NE(raw.find("Flag=1\n"), std::string::npos);
  EXPECT_NE(raw.find("Off=0\n"), std::string::npos);
  EXPECT_NE(raw.find("MaxMemoryAlloc=6442450944\n"), std::string::npos);
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefault) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "B", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("A", "B", 42), 42);
  EXPECT_FALSE(fs::exists(path)) << "reading must not create the file";
  // From here the file and section A exist, so the next read lacks only the key and the one after
  // it lacks the section.
  ini.WriteString("A", "Other", "1");
  EXPECT_EQ(ini.ReadString("A", "B", "def"), "def");
  EXPECT_EQ(ini.ReadString("Z", "Other", "def"), "def");
}

TEST_F(IniFileTest, NamesIgnoreCaseAndValuesKeepEqualsAndSemicolons) {
  TIniFile ini(path);
  ini.WriteString("Program", "Formula", "a=b; c=d ;e");
  EXPECT_EQ(ini.ReadString("PROGRAM", "formula", ""), "a=b; c=d ;e");
  ini.WriteString("program", "FORMULA", "x=1");
  // The key is replaced in place, not added a second time.
  std::vector<std::string> keys;
  ini.ReadSection("Program", keys);
  ASSERT_EQ(keys.size(), 1u);
  // The spelling of the first write stays, although the second write named the key FORMULA.
  EXPECT_EQ(keys[0], "Formula");
  EXPECT_EQ(ini.ReadString("Program", "Formula", ""), "x=1");
}

TEST_F(IniFileTest, ReadsFilesOfOtherEditors) {
  // CR LF line ends, a byte-order mark, comments, blanks around "=", quotes.
  writeRaw(
      "\xEF\xBB\xBF; comment\r\n[Program]\r\n  Name = some value  \r\nQuoted=\"  padded \"\r\n"
      "#other comment\r\nHex=0x10\r\nBad=12abc\r\nBig=4294967295\r\n\r\n[Graphs]\r\nName=g\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Program", "Name", ""), "some value");
  // Quotes protect the blanks inside them, while the unquoted value of Name above loses the blanks
  // around it.
  EXPECT_EQ(ini.ReadString("Program", "Quoted", ""), "  padded ");
  EXPECT_EQ(ini.ReadInteger("Program", "Hex", 0), 16);
  // Trailing letters spoil the whole number: 12abc gives the default 7, not 12.
  EXPECT_EQ(ini.ReadInteger("Program", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Program", "Big", 0), -1) << "unsigned 32-bit colours keep their bits";
  EXPECT_EQ(ini.ReadString("Graphs", "Name", ""), "g");
  EXPECT_FALSE(ini.ValueExists("Program", "comment"));

  std::vector<std::string> sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, (std::vector<std::string>{"Program", "Graphs"}));

  // A write keeps the comments and the other entries.
  ini.WriteString("Graphs", "New", "n");
  const std::string raw = readRaw();
  EXPECT_NE(raw.find("; comment"), std::string::npos);
  EXPECT_NE(raw.find("#other comment"), std::string::npos);
  EXPECT_EQ(ini.ReadString("Program", "Name", ""), "some value");
  EXPECT_EQ(ini.ReadString("Graphs", "New", ""), "n");
}

TEST_F(IniFileTest, EditByAnotherProgramIsSeenOnTheNextRead) {
  TIniFile ini(path);
  ini.WriteString("S", "K", "first");
  EXPECT_EQ(ini.ReadString("S", "K", ""), "first");
  writeRaw("[S]\nK=changed outside\n");
  EXPECT_EQ(ini.ReadString("S", "K", ""), "changed outside");
  // And a write does not bring back the old content.
  ini.WriteString("S", "L", "2");
  // K was changed by the raw write after ini had read it. A write that started from the earlier
  // content would put "first" back.
  EXPECT_EQ(ini.ReadString("S", "K", ""), "changed outside");
}

// A file untouched for a while is parsed once; any later change must still be seen.
TEST_F(IniFileTest, OlderFileChangedInPlaceWithTheSameSizeIsSeen) {
  // The replacement values have four letters like "aaaa", so the file size cannot give the change
  // away.
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    std::string Want;
  };
  const TCase cases[] = {
      {"rewritten in place", [this] { writeRaw("[S]\nK=bbbb\n"); }, "bbbb"},
      {"replaced by rename",
       [this] {
         std::ofstream(path + ".new", std::ios::binary) << "[S]\nK=cccc\n";
         // The rename puts a different file under the same name, whereas the first case changes
         // the bytes of the same file.
         fs::rename(path + ".new", path);
       },
       "cccc"},
      {"removed", [this] { fs::remove(path); }, "gone"},
  };
  for (const TCase& c : cases) {
    writeRaw("[S]\nK=aaaa\n");
    // Sets access and modification time one minute back, which makes the file count as untouched
    // for a while.
    const timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", "gone"), "aaaa") << c.Name;
    // The second read is the one that may be answered without parsing again; it has to agree with
    // the first before the change is made.
    EXPECT_EQ(ini.ReadString("S", "K", "gone"), "aaaa") << c.Name;
    c.Change();
    EXPECT_EQ(ini.ReadString("S", "K", "gone"), c.Want) << c.Name;
  }
}

TEST_F(IniFileTest, SectionListingEraseAndDelete) {
  TIniFile ini(path);
  ini.WriteString("Recent", "b", "2");
  ini.WriteString("Recent", "a", "1");
  ini.WriteString("Other", "x", "9");
  std::vector<std::string> values;
  ini.ReadSectionValues("Recent", values);
  // Entries come in the order they were written, not sorted: b stands before a.
  EXPECT_EQ(values, (std::vector<std::string>{"b=2", "a=1"}));
  ini.DeleteKey("Recent", "B");
  ini.ReadSectionValues("Recent", values);
  EXPECT_EQ(values, (std::vector<std::string>{"a=1"}));
  ini.EraseSection("recent");
  EXPECT_FALSE(ini.SectionExists("Recent"));
  EXPECT_TRUE(ini.SectionExists("Other"));
  EXPECT_EQ(ini.ReadString("Other", "x", ""), "9");
}

TEST_F(IniFileTest, AllSectionsFromOneRead) {
  // "loose" lies before any section and must not turn up; [Second] has no entries but is still
  // listed; [third] holds the same key twice in different case.
  writeRaw("loose=1\n[First]\nR = \"0 0, 1 1\"\n; note\nG=2\n[Second]\n[third]\nr=3\nR=4\n");
  std::vector<TIniFile::TSectionPairs> all;
  TIniFile(path).ReadAllSections(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].Name, "First");
  EXPECT_EQ(all[0].Value("r", ""), "0 0, 1 1");  // as ReadString gives it
  EXPECT_EQ(all[0].Value("G", ""), "2");
  EXPECT_EQ(all[1].Value("R", "none"), "none");
  EXPECT_EQ(all[2].Value("R", ""), "3");  // the first of a repeated key
  // The list still holds three sections at this point, so a missing file has to empty it and not
  // just add nothing.
  TIniFile(dir + "/missing.ini").ReadAllSections(all);
  EXPECT_TRUE(all.empty());
}

TEST_F(IniFileTest, LineBreaksInValuesDoNotSplitTheEntry) {
  TIniFile ini(path);
  ini.WriteString("S", "K", "one\ntwo\r\n[Evil]");
  EXPECT_FALSE(ini.SectionExists("Evil"));
  // Each CR and each LF becomes one blank, so LF leaves one blank after "one" and CR LF leaves two
  // after "two". "[Evil]" thus stays inside the value and never starts a line.
  EXPECT_EQ(ini.ReadString("S", "K", ""), "one two  [Evil]");
}

TEST_F(IniFileTest, InterruptedSaveLeavesTheOldFileWhole) {
  TIniFile ini(path);
  ini.WriteString("S", "K", "old");
  const std::string before = readRaw();
  std::string seenTmp;
  // The hook is called with the temporary file's name before the old file is replaced. Throwing
  // from it ends the save at that point, and the exception has to reach the caller of WriteString.
  SetSaveBeforeReplaceHook([&](const std::string& tmp) {
    seenTmp = tmp;
    throw std::runtime_error("power failure");
  });
  EXPECT_THROW(ini.WriteString("S", "K", "new"), std::runtime_error);
  SetSaveBeforeReplaceHook(nullptr);
  EXPECT_EQ(readRaw(), before);
  EXPECT_FALSE(seenTmp.empty());
  EXPECT_FALSE(fs::exists(seenTmp)) << "the temporary file is removed";
  // Test.ini is the only entry left in the folder, so neither a temporary file nor a lock file
  // stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, UnwritableFolderRaisesTheWriteError) {
  // An object can be made for a path whose folder is missing. The failure belongs to the write,
  // which does not create the folder.
  TIniFile ini(dir + "/missing/folder/Test.ini");
  try {
    ini.WriteString("S", "K", "v");
    FAIL() << "expected EIniFileException";
  } catch (const EIniFileException& e) {
    EXPECT_NE(e.Message.find("Unable to write to"), std::string::npos);
  }
}

TEST_F(IniFileTest, WritersInOtherProcessesAndThreadsLoseNoChange) {
  // Each round reads a counter and writes it back one higher, and adds a key of
  // its own: a save between another writer's read and its rename would lose
  // that writer's change. Three processes with two threads each.
  constexpr int kProcesses = 3, kThreads = 2, kRounds = 12;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The threads are started in the children after the fork, because only the thread that calls
    // fork lives on in the child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, p, t] {
          TIniFile ini(path);
          for (int r = 0; r < kRounds; ++r) {
            // The lock spans the read and the write back. Locks around the single calls would not
            // be enough: two writers could both read 5 and both write 6.
            TIniFileLock lock(ini);
            ini.WriteInteger("Count", "N", ini.ReadInteger("Count", "N", 0) + 1);
            ini.WriteInteger("Keys", "P" + std::to_string(p) + "T" + std::to_string(t) + "R" + std::to_string(r), r);
          }
        });
      for (auto& th : threads) th.join();
      // _exit ends the child without returning to gtest, which would otherwise run TearDown and
      // delete the folder under the other writers.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TIniFile ini(path);
  // 3 * 2 * 12 makes 72 rounds; one lost change leaves the counter lower. The keys, such as
  // P0T1R5, differ in every round, so their number has to be 72 too.
  EXPECT_EQ(ini.ReadInteger("Count", "N", 0), kProcesses * kThreads * kRounds);
  std::vector<std::string> keys;
  ini.ReadSection("Keys", keys);
  EXPECT_EQ(keys.size(), size_t(kProcesses * kThreads * kRounds));
  EXPECT_FALSE(fs::exists(IniLockFileName(path))) << "the lock file goes with the last release";
}

TEST_F(IniFileTest, LockFileOfADeadCopyIsTakenAndAHungCopyOnlyDelays) {
  EXPECT_EQ(IniLockFileName(path), dir + "/.Test.ini.lock");
  // A lock file left behind without a lock on it (the copy was killed) keeps nobody out.
  writeRaw("");
  std::ofstream(IniLockFileName(path)) << "";
  TIniFile ini(path);
  ini.WriteString("S", "K", "v");
  EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
  EXPECT_FALSE(fs::exists(IniLockFileName(path)));

  // A copy that holds the lock and hangs: the wait runs out instead of blocking for ever.
  const int fd = ::open(IniLockFileName(path).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // flock ties the lock to this open file and not to the process, so the test can play the hung
  // copy itself.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  {
    TIniFileLock lock(ini, 50);
    EXPECT_FALSE(lock.Held());
  }
  ::close(fd);
  // Closing the descriptor has dropped the flock, so this lock is granted.
  TIniFileLock lock(ini, 50);
  EXPECT_TRUE(lock.Held());
  TIniFileLock nested(ini, 50);
  EXPECT_TRUE(nested.Held()) << "a thread may nest its locks";
}

TEST(StrToInt64Test, AcceptsIntegersAndRejectsTheRest) {
  EXPECT_EQ(StrToInt64("4294967296"), int64_t(1) << 32);
  EXPECT_EQ(StrToInt64(" -5 "), -5);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  // 9223372036854775808 is one above the largest int64, while its negative, accepted above, is
  // exactly the smallest.
  for (const char* bad : {"", "abc", "1.5", "9223372036854775808", "12 34"}) {
    EXPECT_THROW(StrToInt64(bad), EConvertError) << bad;
  }
}

}  // namespace

namespace {

// Whether Fn returns within Seconds, run in a child process: a read that hangs on a fifo or reads
// a device without end fails the test instead of holding it.
bool FinishesWithin(int Seconds, const std::function<void()>& Fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    // When the time is up, SIGALRM kills the child. It then did not exit normally, so WIFEXITED is
    // false and so is the result. Changes that Fn makes to memory stay in the child.
    alarm(static_cast<unsigned>(Seconds));
    Fn();
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A settings file that is a fifo held every read until a writer came (the program hung at its
// start); a device may be read without end. Neither is read: reads give the defaults, writes
// fail with the reason and leave the name as it is.
TEST_F(IniFileTest, FifoDeviceOrFolderIsNoSettingsFile) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the round before left. For the symlink this removes the link, not the device it
    // leads to.
    fs::remove_all(path);
    c.make(path);
    // status follows symlinks, so for the device case this is the type of /dev/zero, and the
    // comparison after the writes shows that the link still leads there.
    const auto type = fs::status(path).type();
    TIniFile ini(path);
    const auto readAll = [&] {
      // The list starts with one entry, so an empty list proves that ReadAllSections cleared it.
      std::vector<TIniFile::TSectionPairs> all{{"X", {}}};
      ini.ReadAllSections(all);
      // A wrong value ends the process with status 1, which FinishesWithin turns into false. A
      // gtest failure noted in the child would not reach the parent.
      if (ini.ReadString("S", "K", "default") != "default" || ini.SectionExists("S") || !all.empty()) _exit(1);
    };
    ASSERT_TRUE(FinishesWithin(3, readAll)) << "the reads hang or do not give the defaults";
    // Run in the test's own process only after the child has returned in time; the ASSERT above
    // stops the test before a read could hang it.
    readAll();
    for (const std::function<void()>& write : std::initializer_list<std::function<void()>>{
             [&] { ini.WriteString("S", "K", "v"); }, [&] { ini.EraseSection("S"); },
             [&] { ini.DeleteKey("S", "K"); }}) {
      try {
        write();
        ADD_FAILURE() << "the write went through";
      } catch (const EIniFileException& e) {
        EXPECT_NE(e.Message.find("Not a regular file"), std::string::npos) << e.Message;
      }
    }
    EXPECT_EQ(fs::status(path).type(), type) << "left as it is";
    EXPECT_EQ(ini.ReadString("S", "K", "default"), "default");
  }
  fs::remove_all(path);
}
