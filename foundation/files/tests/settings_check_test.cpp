/*
 * Checks how unreadable settings files are recognised, rescued and reported. IniTextDamage judges
 * a text in memory and hands back its readable part, while RescueDamagedIniFile works on the file
 * and returns a TIniRescue, from which DamagedIniMessage builds the text for the user. The rescue
 * tests build a bad file in a fresh folder, run the rescue, then look at both the original name
 * and the ".damaged" name beside it. Failed writes take another path: the exception goes to
 * ShowSettingsSaveError, which speaks through the installed UI services and remembers what it has
 * already said.
 */
#include "foundation/files/settings_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "platform/ui_services.h"

namespace fs = std::filesystem;
using namespace kelo;

namespace {

std::string readRaw(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(IniTextDamageTest, SoundTextsPass) {
  // The texts cover what must not count as damage: no text at all, blank lines, a byte order mark
  // with CRLF line ends, UTF-8 beyond ASCII, both comment signs, a key without a value, blanks
  // inside a key, a second '=' in a value, and indented lines.
  for (const char* text : {"", "\n\n", "\xEF\xBB\xBF[Program]\r\nInitialDir = /home/ü/\r\n",
                           "; note\n# note\n[A]\nK=\n  Key With Blanks = v = w ; x\n[B]\n\tK2=1\n"}) {
    std::string clean;
    EXPECT_EQ(IniTextDamage(text, &clean), "") << text;
  }
}

TEST(IniTextDamageTest, NamesTheFirstUnreadableLineAndKeepsTheRest) {
  const struct {
    const char* name;
    // A std::string with an explicit length, because two cases contain zero bytes that would end a
    // plain C string early: 15 bytes in the first case, 8 in the UTF-16 one.
    std::string text;
    std::string damage;  // the part of the description after "Line "
    // What must be left after the unreadable lines are dropped. Settings under a broken section
    // line go with it, since their section is unknown: "[A", "K=1", "[B]", "L=2" leaves just "[B]"
    // and "L=2". The Windows-1252 line is converted and kept instead, its byte F6 becoming C3 B6.
    std::string clean;
  } cases[] = {
      {"no text", std::string("[A]\nK=1\nX=\x01\x02\0y\n", 15), "3 holds bytes that are no text", "[A]\nK=1\n"},
      {"UTF-16", std::string("[\0A\0]\0\n\0", 8), "1 holds bytes that are no text", ""},
      {"cut in a section name", "[A]\nK=1\n[Prog", "3 names a section without its closing ']'", "[A]\nK=1\n"},
      {"cut in a key", "[A]\nK=1\nInitialD", "3 is neither a section, a setting nor a comment", "[A]\nK=1\n"},
      {"no section", "K=1\n[A]\nL=2\n", "1 lies outside any section", "[A]\nL=2\n"},
      {"empty key", "[A]\n=5\n", "2 is neither a section, a setting nor a comment", "[A]\n"},
      {"settings of a broken section", "[A\nK=1\n[B]\nL=2\n", "1 names a section without its closing ']'",
       "[B]\nL=2\n"},
      {"Windows-1252", "[A]\nDir=C:/M\xF6ller\n", "2 is not UTF-8 text (it was read as Windows-1252)",
       "[A]\nDir=C:/M\xC3\xB6ller\n"},
  };
  for (const auto& c : cases) {
    std::string clean;
    const std::string damage = IniTextDamage(c.text, &clean);
    // The word "Line " in front pins the whole number, so an expected 3 cannot match inside 13.
    EXPECT_NE(damage.find("Line " + c.damage + "."), std::string::npos) << c.name << ": " << damage;
    EXPECT_EQ(clean, c.clean) << c.name;
    // The cleaned text has to pass the same check, otherwise a file written from it would be
    // reported as damaged again.
    EXPECT_EQ(IniTextDamage(clean), "") << c.name << ": the clean text is sound";
  }
  // K=1 is sound by itself but is lost with its broken section line, so two of three lines count
  // as unreadable, while the description names only the first.
  EXPECT_EQ(IniTextDamage("[A\nK=1\n[B]\n"), "2 of 3 lines could not be read as they stand. Line 1 names a section "
                                             "without its closing ']'.");
}

class RescueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kelo_rescue_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/Kelo.ini";
  }
  void TearDown() override {
    // Deleting the entries needs write and search permission on the folder, so these are given
    // back before the removal.
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  std::string dir, path;
};

TEST_F(RescueTest, DamagedFileIsCopiedAndWrittenAnewOnce) {
  // What a crash or a disk fault leaves: random bytes after sound settings.
  std::mt19937 gen(7);
  std::string bytes = "[Program]\nChildsMaximized=1\n";
  // The fixed seed yields the same 4000 bytes on each run, so a failure can be repeated.
  for (int i = 0; i < 4000; ++i) bytes += static_cast<char>(gen() & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;

  const TIniRescue r = RescueDamagedIniFile(path);
  EXPECT_NE(r.Damage.find("could not be read"), std::string::npos) << r.Damage;
  EXPECT_EQ(r.CopyName, path + ".damaged");
  // The copy must equal the original byte for byte, as the file itself is then rewritten with only
  // its readable part.
  EXPECT_EQ(readRaw(r.CopyName), bytes);
  EXPECT_TRUE(TIniFile(path).ReadBool("Program", "ChildsMaximized", false)) << "what could be read stays";
  EXPECT_EQ(RescueDamagedIniFile(path).Damage, "") << "told once: the file is sound now";

  const std::string text = DamagedIniMessage(path, r);
  for (const std::string& part : {path, r.Damage, r.CopyName, std::string("defaults")})
    EXPECT_NE(text.find(part), std::string::npos) << text;
}

TEST_F(RescueTest, SoundOrMissingFileIsLeftAlone) {
  // Checking a file that does not exist reports nothing and must not create it either.
  EXPECT_EQ(RescueDamagedIniFile(path).Damage, "");
  EXPECT_FALSE(fs::exists(path));
  std::ofstream(path, std::ios::binary) << "[A]\nK=1\n";
  EXPECT_EQ(RescueDamagedIniFile(path).Damage, "");
  EXPECT_FALSE(fs::exists(path + ".damaged"));
}

TEST_F(RescueTest, WithoutACopyTheDamagedFileStaysAsItIs) {
  const std::string bytes = "[A]\nK=1\n[Prog";
  std::ofstream(path, std::ios::binary) << bytes;
  // A file where the copy belongs: no copy can be written, not even as root.
  fs::create_directory(path + ".damaged");
  const TIniRescue r = RescueDamagedIniFile(path);
  // A failed copy shows as a filled Damage and CopyError with an empty CopyName. The original must
  // then keep its bytes, because cleaning it would destroy the sole record of what it held.
  EXPECT_FALSE(r.Damage.empty());
  EXPECT_EQ(r.CopyName, "");
  EXPECT_FALSE(r.CopyError.empty());
  EXPECT_EQ(readRaw(path), bytes);
  EXPECT_NE(DamagedIniMessage(path, r).find("No copy of the damaged file could be kept"), std::string::npos);
}

// A settings file far larger than settings files are (a 100 MB file of thousands of sections)
// is damaged or hostile: it is never parsed (which took 20 times its size), reads give the
// defaults, writes leave it whole, and at the start it is moved aside with the damage message.
TEST_F(RescueTest, OversizeFileIsRefusedAsDamaged) {
  std::string bytes;
  // Sections of 200 keys are added until the text has passed IniFileSizeLimit, so the file is too
  // large whatever the value of that limit.
  for (int s = 0; bytes.size() <= IniFileSizeLimit; ++s) {
    bytes += "[Section" + std::to_string(s) + "]\n";
    for (int k = 0; k < 200; ++k) bytes += "Key" + std::to_string(k) + "=" + std::to_string(s * k) + "\n";
  }
  // A readable setting goes in front, with a value that differs from the default asked for below.
  // Getting false back therefore shows that the file was refused, not that the key was missing.
  bytes = "[Program]\nChildsMaximized=1\n" + bytes;
  std::ofstream(path, std::ios::binary) << bytes;

  TIniFile ini(path);
  EXPECT_FALSE(ini.ReadBool("Program", "ChildsMaximized", false));
  EXPECT_FALSE(ini.SectionExists("Section3"));
  std::vector<TIniFile::TSectionPairs> all;
  ini.ReadAllSections(all);
  EXPECT_TRUE(all.empty());
  try {
    ini.WriteString("Program", "K", "v");
    ADD_FAILURE() << "the write went through";
  } catch (const EIniFileException& e) {
    EXPECT_NE(e.Message.find("more than a settings file holds"), std::string::npos) << e.Message;
  }
  // Erasing and deleting also rewrite the file, so they must be refused like a plain write; the
  // unchanged size afterwards shows that none of the three touched it.
  EXPECT_THROW(ini.EraseSection("Section1"), EIniFileException);
  EXPECT_THROW(ini.DeleteKey("Section1", "Key1"), EIniFileException);
  EXPECT_EQ(fs::file_size(path), bytes.size());

  const TIniRescue r = RescueDamagedIniFile(path);
  EXPECT_NE(r.Damage.find("more than a settings file holds"), std::string::npos) << r.Damage;
  EXPECT_EQ(r.CopyName, path + ".damaged");
  EXPECT_EQ(fs::file_size(r.CopyName), bytes.size());
  // Here the file is moved and nothing stays under its old name, unlike a smaller damaged file,
  // whose readable lines are written back in place.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_NE(DamagedIniMessage(path, r).find("could not be read fully"), std::string::npos);
  // The settings start again from their defaults and are saved as usual.
  ini.WriteBool("Program", "ChildsMaximized", true);
  // This is the same TIniFile object that refused the large file, so the refusal must not stick to
  // it once the file is gone.
  EXPECT_TRUE(ini.ReadBool("Program", "ChildsMaximized", false));
  EXPECT_EQ(RescueDamagedIniFile(path).Damage, "");
}

// Stands in for the dialogs: it keeps each text and answers with the default button, so no test
// waits for a user.
class RecordingUI : public platform::THeadlessUIServices {
 public:
  std::vector<std::string> Messages;
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int defaultButton) override {
    Messages.push_back(text);
    return defaultButton;
  }
};

TEST_F(RescueTest, WriteErrorsNameTheReasonAndAreSaidOncePerFault) {
  RecordingUI ui;
  platform::SetUIServices(&ui);
  // Which errors were already said is remembered beyond a single call, so it is cleared here and
  // again at the end to keep tests independent of their order.
  ResetSettingsSaveErrors();
  // A file where the settings folder belongs: no write can succeed, not even as root.
  std::ofstream(dir + "/Tumlex") << "in the way";
  TIniFile ini(dir + "/Tumlex/Kelo.ini");
  // Returns whether the error was shown to the user. A write that succeeds is itself a test
  // failure.
  auto write = [&](const std::string& key) {
    try {
      ini.WriteString("Program", key, "v");
    } catch (const EIniFileException& e) {
      return ShowSettingsSaveError(e);
    }
    ADD_FAILURE() << "the write should fail";
    return false;
  };
  EXPECT_TRUE(write("A"));
  EXPECT_FALSE(write("B")) << "the same fault again is not said again";
  ASSERT_EQ(ui.Messages.size(), 1u);
  for (const std::string part : {"Unfortunately unable to save file", "/Tumlex/Kelo.ini", "Not a directory"})
    EXPECT_NE(ui.Messages[0].find(part), std::string::npos) << ui.Messages[0];
  // Another fault is news.
  EXPECT_TRUE(ShowSettingsSaveError(ESettingsAbort()));
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_NE(ui.Messages[1].find("settings folder"), std::string::npos) << ui.Messages[1];
  // The UI object lives on this test's stack, so it must be withdrawn before the function returns.
  platform::SetUIServices(nullptr);
  ResetSettingsSaveErrors();
}

}  // namespace

namespace {

// A settings file that is a fifo or a device: the start no longer waits for a writer or reads the
// device without end. It is moved aside with the message, and the settings start from their
// defaults and are saved as usual.
TEST_F(RescueTest, FifoOrDeviceIsMovedAsideAndTheSettingsStartAnew) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "device");
    // The first round leaves a regular file here and a fifo under the ".damaged" name. Both must
    // go, or creating the next entry would fail. For a symlink, remove_all deletes the link and
    // not its target.
    fs::remove_all(path);
    fs::remove_all(path + ".damaged");
    if (fifo)
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", path);
    const pid_t pid = fork();
    if (pid == 0) {
      // If the rescue blocks on the fifo or reads the device without end, SIGALRM ends the child
      // after three seconds. WIFEXITED is then false and the test fails instead of hanging. Exit
      // code 0 means damage was found, 1 that none was.
      alarm(3);
      _exit(RescueDamagedIniFile(path).Damage.empty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rescue hangs or finds nothing";
    // The child moved it aside; again, as the start does.
    fs::rename(path + ".damaged", path);
    const TIniRescue r = RescueDamagedIniFile(path);
    EXPECT_NE(r.Damage.find("Not a regular file"), std::string::npos) << r.Damage;
    EXPECT_EQ(r.CopyName, path + ".damaged");
    // symlink_status looks at the link itself; following it would report the character device
    // behind it and hide that the link was what got moved.
    EXPECT_EQ(fs::symlink_status(r.CopyName).type(), fifo ? fs::file_type::fifo : fs::file_type::symlink);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    const std::string text = DamagedIniMessage(path, r);
    EXPECT_NE(text.find("Not a regular file"), std::string::npos) << text;
    TIniFile ini(path);
    ini.WriteBool("Program", "ChildsMaximized", true);
    EXPECT_TRUE(ini.ReadBool("Program", "ChildsMaximized", false));
  }
}

}  // namespace
