/*
 * Checks how import control files are read from text, matched against a data file and collected
 * from folders or from one desktop text. The reader tests feed text from memory and look at three
 * results together: the parsed values, the state kept for each key and the collected messages. The
 * collection tests write real files into a temporary folder, build the collection from it and ask
 * which reader fits a file name and head text. A collection reflects the folder at creation, so
 * the tests create a new one after adding files.
 */
#include "transfer/core/ctrl_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Builds a reader whose successfully read keys get the state ks_CtrlFile, then parses Text
// straight from memory. The path only gives the reader a name here; the settings come from Text.
std::unique_ptr<TWekImportCtrlReader> ReadText(const std::string& Text, int32_t Kind = icf_Global) {
  auto r = std::make_unique<TWekImportCtrlReader>(Kind, 0, "/icf/test.keli", ks_CtrlFile);
  ReadCtrlText(*r, Text);
  return r;
}

bool HasMessage(const TWekImportCtrlReader& R, const std::string& Text) {
  return std::find(R.Messages.begin(), R.Messages.end(), Text) != R.Messages.end();
}

TEST(CtrlReader, ReadsKeysOfAFile) {
  // The text mixes CRLF, LF, a lone CR and a semicolon on purpose, since each of them ends a
  // setting. It also covers a blank instead of "=", the spelling "Extention", and "*.TXT", which
  // is reduced to "TXT".
  const auto r = ReadText(
      "SourceDesc = \"Meter export\"\r\n"
      "Comment1=a; Comment2=b\n"
      "Extention *.TXT\r"
      "Data_Domain=Time\n"
      "Data_Domain=Frequency\n"  // the later line wins
      "Data_IsSound=true\nData_IsPower=1\n"
      "Data_Formula=\"z*2\"\n"
      "Graph_ShowRms=whatever\n"
      "Data_LevelRef=0\n"
      "Data_Legend\n"  // a data key without value counts as given
      "StartLine\n"    // a general key without value is ignored
      "Data_Conjugate=maybe\n"
      "Graph_xAxis_Range 20000 20\n"
      "Graph_xAxis_Type lon\n"
      "DateSeparator=/\n"
      "not a key line\n");
  EXPECT_EQ(r->SourceDesc, "Meter export");
  EXPECT_EQ(r->Comment1, "a");
  EXPECT_EQ(r->Comment2, "b");
  EXPECT_EQ(r->Extension, "TXT");
  EXPECT_EQ(r->Values.Data.DataKind.Domain, dom_Frequency);
  // The two flags Data_IsSound and Data_IsPower combine into one level type, and the state is
  // recorded under wk_Data_LevelType rather than under the flags.
  EXPECT_EQ(r->Values.Data.DataKind.DBLevelType, dbl_SoundPower);
  EXPECT_EQ(r->KeyState(wk_Data_LevelType), ks_CtrlFile);
  EXPECT_EQ(r->Values.DataScaling.Formula, "z*2");
  // Data_Formula is stored under the key of Proc_Formula, so code asking for the state of
  // wk_Data_Formula sees ks_NotGiven.
  EXPECT_EQ(r->KeyState(wk_Proc_Formula), ks_CtrlFile);
  EXPECT_EQ(r->KeyState(wk_Data_Formula), ks_NotGiven);
  EXPECT_EQ(r->KeyState(wk_Graph_ShowRms), ks_NotGiven);
  // A reference of 0 is replaced by 1.0 instead of being kept.
  EXPECT_EQ(r->Values.Data.DataKind.Reference, 1.0);
  EXPECT_EQ(r->KeyState(wk_Data_Legend), ks_CtrlFile);
  EXPECT_EQ(r->KeyState(wk_StartLine), ks_NotGiven);
  EXPECT_EQ(r->KeyState(wk_Data_Conjugate), ks_Error);
  EXPECT_TRUE(HasMessage(*r, "Format error in \"Data_Conjugate\" - Formatting error false true"));
  // Range ordered, and the log type turned to suit its positive range.
  EXPECT_EQ(r->Values.Graph.Axes[0].Range.Min, 20.0);
  EXPECT_EQ(r->Values.Graph.Axes[0].Type, st_LogPos);
  EXPECT_EQ(r->Values.Interpreter.Date.DateSeparator, '/');
  EXPECT_TRUE(r->HasErrors());
}

TEST(CtrlReader, Checks) {
  struct Case {
    const char* Text;
    const char* Message;  // "" for none at all
    int32_t ErrorKey;
  } cases[] = {
      {"Data_Format=Real", "Please specify one of the following values for Import Control Files: \"Extension=\" and/or \"Specifier=\".", wk_Specifier},
      {"DesktopCheckWithLinkFilter=false\nData_Format=Real", "", 0},
      {"Extension=txt\nLine=3", "\"Line=\" specified but \"Specifier=\" missing", wk_Line},
      {"Specifier=abc\nLine=11", "Line number too large. \"Line=\" can only refer to the first 10-lines of the data-file", wk_Line},
      {"Extension=txt\nStartLine=5\nLastLine=5", "Setting value \"StartLine=\" should be smaller than \"LastLine=\"", wk_LastLine},
      {"Extension=txt\nStartLine=5\nLastLine=2\nLastLineModus=EndFile", "", 0},
      {"Extension=txt\nEndString_Data=END", "Missing specification of \"StartString_Data=\"", wk_StartString_Data},
      {"Extension=txt\nData_Format=Complex\nData_IsContPhase=true",
       "Settings indicating \"Continuous Phase\" works only with complex data and Level+Phase and Ampl+Phase", wk_Data_IsContPhase},
      {"Extension=txt\nData_IsDateAbscissa=true\nData_Domain=Frequency",
       "\"Data_IsDateAbscissa=true\" should have \"Data_Domain=Time\"", wk_Data_Domain},
  };
  for (const Case& c : cases) {
    const auto r = ReadText(c.Text, icf_Desktop);
    if (*c.Message == 0) {
      // The streamed text is evaluated only when the expectation fails, so front() is reached only
      // with at least one message present.
      EXPECT_TRUE(r->Messages.empty()) << c.Text << ": " << r->Messages.front();
      continue;
    }
    EXPECT_TRUE(HasMessage(*r, c.Message)) << c.Text;
    EXPECT_EQ(r->KeyState(c.ErrorKey), ks_Error) << c.Text;
  }
  // A line number of 15 is cut to 10, the last line a specifier may refer to, and an extension
  // that was not given becomes the wildcard "*".
  const auto noFilter = ReadText("DesktopCheckWithLinkFilter=false\nSpecifier=x\nLine=15");
  EXPECT_EQ(noFilter->Line, 10);
  EXPECT_EQ(noFilter->Extension, "*");
  const auto abscissa = ReadText("Extension=txt\nStartString_Absc=ABSC");
  EXPECT_TRUE(abscissa->Values.Interpreter.SepAbscissa);
  // Giving StartString_Absc switches the separate abscissa on by itself. The implied key gets
  // ks_DataFile, unlike keys read from the text, which get ks_CtrlFile.
  EXPECT_EQ(abscissa->KeyState(wk_Stream_SepAbscissa), ks_DataFile);
}

TEST(CtrlReader, MatchesDataFileBySpecifier) {
  // Matching ignores case and treats a run of blanks as one. Line=3 ties the specifier to the
  // third line: head[2] matches, while the same words in fourth[3] do not. Without Line the fourth
  // line is found too, and a reader with only an extension never matches by head.
  const auto r = ReadText("Specifier = \"Frequency  Response   Export\"\nLine=3");
  const TStringVector head = {"a", "b", "  frequency response   EXPORT ", "Frequency Response Export", "..."};
  EXPECT_TRUE(r->MatchesDataFile(head));
  const TStringVector fourth = {"a", "b", "c", "Frequency Response Export", "..."};
  EXPECT_FALSE(r->MatchesDataFile(fourth));
  const auto anyLine = ReadText("Specifier = \"Frequency Response Export\"");
  EXPECT_TRUE(anyLine->MatchesDataFile(fourth));
  EXPECT_FALSE(ReadText("Extension=txt")->MatchesDataFile(fourth));
}

class CtrlFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders;
    // SetUp also clears whatever an earlier run left there.
    Root = fs::path(::testing::TempDir()) / ("kelo_icf_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "global");
    fs::create_directories(Root / "local");
  }
  void TearDown() override { fs::remove_all(Root); }
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // collection reads it. Binary mode keeps line ends as written.
  void Write(const std::string& Rel, const std::string& Text) { std::ofstream(Root / Rel, std::ios::binary) << Text; }
  std::string Global() const { return (Root / "global").string(); }
  std::string Local() const { return (Root / "local").string(); }
  fs::path Root;
};

TEST_F(CtrlFilesTest, LocalBeatsGlobalAndOneFolderMustBeUnique) {
  Write("global/a.keli", "Extension=txt\nData_Domain=Time\n");
  Write("local/b.keli", "Extension=txt\nData_Domain=Frequency\n");
  auto files = TWekImportCtrlFiles::Create(Global(), Local());
  ASSERT_EQ(files->Readers.size(), 2u);
  const TWekImportCtrlReader* r = files->ChooseFor("/data/m1.TXT", "line 1\r\n...");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FileName(), "b.keli");
  EXPECT_EQ(r->Kind, icf_Local);
  EXPECT_EQ(files->ChooseFor("/data/m1.csv", ""), nullptr);

  // ".txt" and "txt" count as the same extension, so two local files now claim it. Local files win
  // over global ones, but within one folder a tie raises an error; it lists c.keli before b.keli,
  // the reverse of name order.
  Write("local/c.keli", "Extension=.txt\n");
  files = TWekImportCtrlFiles::Create(Global(), Local());
  try {
    files->ChooseFor("/data/m1.txt", "");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Non-unique IC_Extension in Import Control Files:\r\n  c.keli\r\n  b.keli");
  }
}

TEST_F(CtrlFilesTest, SpecifierWinsOverExtension) {
  Write("local/ext.keli", "Extension=txt\n");
  Write("local/by_header.keli", "Specifier=\"Analyzer 7\"\nLine=1\n");
  Write("local/spec2.keli", "Specifier=\"Analyzer 8\"\n");
  const auto files = TWekImportCtrlFiles::Create("", Local());
  EXPECT_EQ(files->ChooseFor("/d/x.txt", "Analyzer   7\r\nrest\r\n...")->FileName(), "by_header.keli");
  EXPECT_EQ(files->ChooseFor("/d/x.txt", "Other\r\n...")->FileName(), "ext.keli");
  Write("local/spec3.keli", "Specifier=\"Analyzer 8\"\nExtension=*\n");
  const auto twice = TWekImportCtrlFiles::Create("", Local());
  try {
    twice->ChooseFor("/d/x.dat", "x\r\nAnalyzer 8\r\n...");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Non-unique IC_Specifier in Import Control Files:\r\n  spec3.keli\r\n  spec2.keli");
  }
}

TEST_F(CtrlFilesTest, FolderListingAndFailedFiles) {
  Write("local/.hidden.keli", "Extension=txt\n");
  Write("local/notes.txt", "Extension=txt\n");
  fs::create_directories(Root / "local/folder.keli");
  Write("local/b.KELI", "Extension=dat\n");
  Write("local/a.keli", "Extension=txt\nProc_Formula={z*2}\n");
  // A missing global folder counts as empty. In the local one the hidden file, the .txt file and
  // the directory named like a control file are skipped, while the suffix in capitals is accepted.
  const auto files = TWekImportCtrlFiles::Create(Global() + "/missing", Local());
  ASSERT_EQ(files->Readers.size(), 2u);
  EXPECT_EQ(files->Readers[0]->FileName(), "a.keli");  // sorted by name
  EXPECT_EQ(files->Readers[1]->FileName(), "b.KELI");
  // The refused formula in braces costs a.keli a message prefixed with its file name, but its
  // reader stays in the list and the collection remains usable.
  ASSERT_EQ(files->Messages.size(), 1u);
  EXPECT_EQ(files->Messages[0], "a.keli: Formula is not permissible with this parameter (Proc_Formula)");
  EXPECT_EQ(files->ChooseFor("/d/x.dat", "")->FileName(), "b.KELI");
  EXPECT_TRUE(files->IsUsable());
}

TEST(CtrlFilesDesktop, DesktopFileAndUsability) {
  auto files = TWekImportCtrlFiles::CreateDesktop("ICF_Filename=/home/u/desk.txt\nExtension=csv\n");
  ASSERT_TRUE(files->IsDesktop());
  EXPECT_EQ(files->DesktopReader()->FileName(), "desk.txt");
  EXPECT_EQ(files->ChooseFor("/d/x.txt", "a\r\n..."), nullptr);
  EXPECT_TRUE(files->IsUsable());
  // The name is taken from the last part of the path, with backslashes as separators too and the
  // quotes removed.
  files = TWekImportCtrlFiles::CreateDesktop("ICF_Filename=\"C:\\icf\\old.txt\"\nExtension=txt\n");
  EXPECT_EQ(files->DesktopReader()->FileName(), "old.txt");
  files = TWekImportCtrlFiles::CreateDesktop("Data_Format=Real\n");
  EXPECT_FALSE(files->IsUsable());
  EXPECT_EQ(files->Messages.size(), 1u);
  // A structural error in desktop text is thrown to the caller, whereas a missing filter only
  // leaves a message and makes the collection unusable.
  EXPECT_THROW(TWekImportCtrlFiles::CreateDesktop("Graph_Caption={x}\n"), Exception);
  EXPECT_TRUE(TWekImportCtrlFiles().IsUsable());
}

}  // namespace
}  // namespace kelo
