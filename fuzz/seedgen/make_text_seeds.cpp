// Writes the seed corpus of fuzz_text_paths: small text files in the forms the direct
// readers of number lines and log rows take, and in forms next to them that they must
// leave to the tokeniser. Each seed: an optional control file, a zero byte, the text.
// Usage: fuzz_make_text_seeds <fuzz folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void put(const std::string& Name, const std::string& Ctrl, const std::string& Text, bool WithCtrl = true) {
  const std::string all = WithCtrl ? Ctrl + std::string(1, '\0') + Text : Text;
  std::ofstream(g_dir / (Name + ".bin"), std::ios::binary) << all;
}

// Rows "x a b" of N lines; Sep between items, Eol after each, decimal commas with Comma.
std::string Numbers(int N, const char* Sep, const char* Eol, bool Comma = false, int First = 0) {
  std::string t;
  char buf[160];
  for (int i = First; i < First + N; ++i) {
    std::snprintf(buf, sizeof buf, "%.6g%s%.9g%s%.4e%s", 20.0 + i * 1.5, Sep, 0.25 - (i % 7) * 0.0123, Sep,
                  -1.0 / (i + 1), Eol);
    if (Comma)
      for (char* p = buf; *p; ++p)
        if (*p == '.') *p = ',';
    t += buf;
  }
  return t;
}

// Log lines "dd.mm.yyyy hh:mm:ss v1 v2 v3" (Form 0), "m/d/yy h.mm.ss" (1), ISO with
// milliseconds (2) or without seconds (3).
std::string Log(int N, int Form, const char* Eol = "\n", int First = 0) {
  std::string t;
  char buf[160];
  for (int i = First; i < First + N; ++i) {
    const int minutes = i * 13, day = 1 + minutes / 1440, h = minutes / 60 % 24, m = minutes % 60;
    int n = 0;
    if (Form == 0)
      n = std::snprintf(buf, sizeof buf, "%02d.03.2025 %02d:%02d:%02d", day, h, m, i % 60);
    else if (Form == 1)
      n = std::snprintf(buf, sizeof buf, "3/%d/25 %d.%02d.%02d", day, h, m, i % 60);
    else if (Form == 2)
      n = std::snprintf(buf, sizeof buf, "2025-03-%02d %02d:%02d:%02d.%03d", day, h, m, i % 60, (i * 37) % 1000);
    else
      n = std::snprintf(buf, sizeof buf, "%02d.03.2025 %02d:%02d", day, h, m);
    std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " %.3f %d %.5g%s", i * 0.5, -i, 1e3 / (i + 1), Eol);
    t += buf;
  }
  return t;
}

// Rows of an AC analysis as LTspice exports it, one cell a trace: polar "(-1.5dB,-12.5°)" with
// Degree as the sign, or Cartesian "9.8e-01,-1.2e-01".
std::string SpiceAc(int N, int Traces, bool Polar, const char* Degree, const char* Eol) {
  std::string t;
  char buf[96];
  for (int i = 0; i < N; ++i) {
    std::snprintf(buf, sizeof buf, "%.14e", 20.0 * (1.0 + i * 0.5));
    t += buf;
    for (int k = 0; k < Traces; ++k) {
      if (Polar)
        std::snprintf(buf, sizeof buf, "\t(%.14edB,%.14e%s)", -0.25 * i - k, -7.5 * i, Degree);
      else
        std::snprintf(buf, sizeof buf, "\t%.14e,%.14e", 1.0 - 0.02 * i, -0.01 * i * (k + 1));
      t += buf;
    }
    t += Eol;
  }
  return t;
}

const char* const kLog = "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n";

void numberSeeds() {
  put("spaces", "", Numbers(30, " ", "\n"), false);
  put("many_spaces_crlf", "", Numbers(30, "   ", "\r\n"), false);
  put("tabs_decimal_commas", "", "f\tre\tim\n" + Numbers(30, "\t", "\n", true), false);
  put("commas", "", Numbers(30, ", ", "\n"), false);
  put("cr_only", "", Numbers(30, " ", "\r"), false);
  put("mixed_ends", "", Numbers(10, " ", "\r\n") + Numbers(10, " ", "\r\r\n", false, 10) + Numbers(15, " ", "\n", false, 20),
      false);
  put("heading_and_comments",
      "", "// measured\n; note\n\"Freq\" \"Level\" \"Phase\"\nFreq[Hz] dB deg\n\n" + Numbers(25, " ", "\n"), false);
  put("blank_and_comment_inside", "",
      Numbers(12, " ", "\n") + "\n; comment\n" + Numbers(14, " ", "\n", false, 12) + " \t\r\n\n", false);
  put("abscissa_turns_back", "", Numbers(15, " ", "\n") + "\n" + Numbers(15, " ", "\n"), false);
  put("key_head",
      "", "SourceDesc=KELO_Data_Text\r\nData_Format=LeveldB_Phase\r\nData_Domain=Frequency\r\nData_LevelType=SoundPressure\r\n"
          "Data_LevelRef=2E-5\r\nData_AbscUnit=Hz\r\nData_Legend='A'\r\n \r\n" + Numbers(25, "  ", "\r\n"),
      false);
  put("keys_between_blocks", "",
      "Data_Format=Complex\n" + Numbers(14, " ", "\n") + "Data_Format=Real_Rms\nData_xScale=2\n" +
          Numbers(20, " ", "\n", false, 14),
      false);
  put("markers", "StartString_Data=Data\nEndString_Data=Data_End\n",
      "head\nData\n" + Numbers(20, " ", "\n") + "Data_End\n");
  put("markers_in_head", "", "StartString_Data=Data\nEndString_Data=Data_End\nData\n" + Numbers(20, " ", "\n") + "Data_End\n",
      false);
  put("skip_first", "SkipFirstColumn=true\nSkipFirstRow=true\n", Numbers(20, " ", "\n"));
  put("nan_inf_huge_numbers", "",
      Numbers(12, " ", "\n") + "1 nan 2\n2 inf -inf\n3 1e308 1e309\n4 4.9e-324 2.2250738585072014e-308\n"
                               "5 -0 -0.0\n6 9007199254740993 0.1234567890123456789\n" +
          Numbers(12, " ", "\n", false, 20),
      false);
  put("cut_off_numbers", "",
      Numbers(12, " ", "\n") + "1 1e- 2\n2 1e 3\n3 - 4\n4 1.5e+ 5\n5 +.5 -.5\n6 5. .5\n" + Numbers(12, " ", "\n", false, 20),
      false);
  put("decimal_comma_forms", "",
      Numbers(12, "\t", "\n", true) + "1\t1,5e3\t2\n2\t-,5\t3\n3\t1,\t4\n4\t1,5,3\t5\n" + Numbers(12, "\t", "\n", true, 20),
      false);
  put("units_after_numbers", "", Numbers(12, " ", "\n") + "1.5V 2mV 3\n" + Numbers(12, " ", "\n", false, 13), false);
  put("width_changes", "", Numbers(14, " ", "\n") + "1 2\n" + Numbers(14, " ", "\n", false, 15) + "1 2 3 4\n", false);
  put("no_last_line_end", "", Numbers(20, " ", "\n").substr(0, Numbers(20, " ", "\n").size() - 1), false);
  put("single_column_mode", "SingleColDataType=FirstDelta\n", Numbers(20, " ", "\n"));
  // A file of one line is comma text, an item a line: read as one column of samples.
  std::string line = Numbers(20, " ", ", ");
  line.resize(line.size() - 2);
  put("one_line", "SingleColDataType=AutoAbsc\n", "Samples " + line + "\r\n");
  put("one_line_no_column_mode", "", line, false);
  put("non_finite_words", "", Numbers(12, " ", "\n") + "1 -inf 2\nInfinity 3 +nan\n1e999 4 -1e400\n" +
                                  Numbers(12, " ", "\n", false, 13),
      false);
}

// LTspice's text exports: AC analyses in polar and Cartesian cells, ".step" runs, a transient
// analysis whose runs are number rows read directly, a file cut off in a cell.
void spiceSeeds() {
  put("spice_ac_polar_steps", "",
      "Freq.\tV(out)\tI(R1)\nStep Information: Rload=8  (Run: 1/2)\n" + SpiceAc(15, 2, true, "\xC2\xB0", "\n") +
          "Step Information: Rload=4  (Run: 2/2)\n" + SpiceAc(15, 2, true, "\xB0", "\n") + "2.0e+04\t(-3.1dB,14",
      false);
  put("spice_ac_cartesian_crlf", "",
      "Freq.\tV(n002)\r\n" + SpiceAc(25, 1, false, "", "\r\n") + "2.0e+04\t1.0e-01,-2.0e-0", false);
  put("spice_transient_steps", "",
      "time\tV(out)\tI(R1)\nStep Information: Temp=27  (Run: 1/2)\n" + Numbers(20, "\t", "\n") +
          "Step Information: Temp=85  (Run: 2/2)\n" + Numbers(30, "\t", "\n", false, 20),
      false);
}

void logSeeds() {
  put("log_dmy", kLog, "x x 1 2 3\n" + Log(25, 0));
  put("log_mdy", std::string(kLog) + "DateFormat=MDY\nDateSeparator=/\nTimeSeparator=.\n", "x x 1 2 3\n" + Log(25, 1));
  put("log_ymd_crlf", std::string(kLog) + "DateFormat=YMD\nDateSeparator=-\n", "x x 1 2 3\r\n" + Log(25, 2, "\r\n"));
  put("log_no_seconds", kLog, "x x 1 2 3\n" + Log(25, 3));
  put("log_settings_in_head", kLog, "DateSeparator=/\nDateFormat=MDY\nTimeSeparator=.\nx x 1 2 3\n" + Log(25, 1));
  put("log_nan_and_bad_dates", kLog,
      "x x 1 2 3\n" + Log(12, 0) + "30.02.2025 10:00:00 1 2 3\n05.03.2025 25:00:00 nan inf 1\n" + Log(12, 0, "\n", 20));
  put("log_other_lines", kLog, "x x 1 2 3\n" + Log(8, 0) + "nodate 7 8 9\n; note\n" + Log(20, 0, "\n", 10) + "\n \n");
  put("log_counts_change", kLog, "x x 1 2 3\n" + Log(15, 0) + "01.03.2025 10:00:00 1\n" + Log(15, 0, "\n", 16));
  put("log_rows_and_range",
      std::string(kLog) + "Log_RowNo_Start=2\nLog_NumRows=12\nLog_DateTime_Range=45700,45800\n",
      "x x 1 2 3\n" + Log(25, 0));
  put("log_tabs", kLog, "x\tx\t1\t2\t3\n" + Log(25, 0, "\t\n"));
  put("log_keys_in_head", "", std::string(kLog).replace(std::string(kLog).find("Absc=1"), 6, "Absc=5") + "x x 1 2 3\n" + Log(25, 0),
      false);
  std::string dated = "x 1 2 3\n";
  for (int i = 0; i < 25; ++i) dated += std::to_string(i % 28 + 1) + ".03.2025 " + std::to_string(i) + " -inf 7\n";
  put("log_dates_alone", "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=2\n", dated);
  // Date and time in one tab field; data settings among the lines.
  std::string field = Log(25, 0, "\n");
  for (size_t at = 0; at < field.size(); at = field.find('\n', at) + 1) {
    const size_t eol = field.find('\n', at);
    for (size_t k = field.find(' ', at) + 1; k < eol; ++k)
      if (field[k] == ' ') field[k] = '\t';
  }
  put("log_date_time_field", "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=2\n",
      "x\t1\t2\t3\n" + field);
  put("log_data_keys", std::string(kLog).replace(std::string(kLog).find("Absc=1"), 6, "Absc=3"),
      "Data_Domain=Frequency\nData_AbscUnit=Hz\nx x 1 2 3\n" + Log(25, 0));
}

// A text export of several curves: a block of number lines between "Data" and "Data_End" for
// each, the curves before the last long enough to be read directly too.
void exportSeeds() {
  std::string t = "SourceDesc=KELO_Data_Text\r\nStartString_Data=Data\r\nEndString_Data=Data_End\r\n";
  for (int c = 0; c < 3; ++c)
    t += "Data_Format=LeveldB_Phase\r\nData_Legend='Curve " + std::to_string(c + 1) + "'\r\nData\r\n" +
         Numbers(c == 1 ? 80 : 70, " ", "\r\n", false, c * 100) + "Data_End\r\n \r\n";
  put("export_three_curves", "", t, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_text_seeds <fuzz folder>\n");
    return 2;
  }
  g_dir = fs::path(argv[1]) / "corpus" / "text_paths";
  fs::create_directories(g_dir);
  numberSeeds();
  spiceSeeds();
  logSeeds();
  exportSeeds();
  return 0;
}
