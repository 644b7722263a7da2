// Writes the seed corpora of the fuzz targets from the program's own writers.
// Usage: fuzz_make_seeds <fuzz folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/docwin/winblock.h"
#include "app/editor/graph_item.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/create_descriptors.h"
#include "curves_window/driver/dyndrv_formats.h"
#include "foundation/files/inifile.h"
#include "foundation/stream/streamer.h"
#include "app/main/treeview.h"
#include "fuzz/project_fuzz_main.h"
#include "app/names/names.h"
#include "curves_window/window/wekgraph.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/docwin/wekballon.h"
#include "graph/colour/contour_color.h"
#include "graph/colour/hsl_color.h"
#include "graph/axes/qaxis.h"
#include "graph/richtext/rich_document.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/offscreen_app.h"
#include <QTextCursor>

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Fills curves, lists, settings, windows and whole projects with small known values, saves them
// through the program's writers and stores the bytes as corpus/target/name below g_root; ini, unit
// and formula inputs are plain text given here. Stream contents are copied out by bytesOf, and put
// writes the file. main must set g_root before the first seed function runs. Preferences are
// process-wide: prefsSeeds writes the defaults before it changes them and does not undo the
// changes, so its inner order matters.
fs::path g_root;

// Takes a pointer and a size, so strings, vectors and parts of a buffer can be stored alike. An
// existing seed of that name is replaced.
void put(const std::string& target, const std::string& name, const void* data, size_t size) {
  const fs::path dir = g_root / "corpus" / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> bytesOf(TQStreamer& s) {
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

void streamSeeds() {
  // ops prefix: count, then op codes (see fuzz_stream.cpp)
  const std::vector<uint8_t> ops = {10, 15, 3 + 16 * 2, 0, 1, 2, 3 + 16, 6, 7, 4, 4};
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteVersionAndIdentifier("Tumlex Graph 000 1.000");
  s.WriteBlockBegin(2);
  s.WriteInteger(42);
  s.WriteDouble(3.5);
  s.WriteString("Kurve \xC3\xA4");
  s.WriteBlockBegin(1);
  s.WriteStamp(123456789);
  s.WriteRect(TRect{1, 2, 3, 4});
  s.WriteBlockEnd();
  s.WriteBlockEnd();
  std::vector<uint8_t> seed = ops;
  const auto body = bytesOf(s);
  seed.insert(seed.end(), body.begin(), body.end());
  put("stream", "graph_blocks", seed.data(), seed.size());
}

void curveSeeds() {
  for (int complex = 0; complex < 2; ++complex) {
    TCurveDataBase c(8, complex != 0);
    // Fills the curve to its capacity of 8. The real curve passes 0 as imaginary part; the complex
    // one runs from 0 to -1.75.
    for (int i = 0; i < 8; ++i) c.AddPoint(i * 0.5, 1.0 / (i + 1), complex ? -0.25 * i : 0.0);
    c.LinkName = "Link";
    TQStreamer s = TQStreamer::CreateInMemory();
    c.SaveToStream(s);
    const auto b = bytesOf(s);
    put("curve", complex ? "complex8" : "real8", b.data(), b.size());
  }
}

void graphCurveSeeds() {
  for (int complex = 0; complex < 2; ++complex) {
    TCurveDataGraph c(nullptr, 6, complex != 0, "Legend");
    for (int i = 0; i < 6; ++i) c.AddPoint(100.0 * (i + 1), 0.5 * i, complex ? 1.0 - i : 0.0);
    TQStreamer s = TQStreamer::CreateInMemory();
    c.SaveToStream(s);
    const auto b = bytesOf(s);
    put("graph_curve", complex ? "complex6" : "real6", b.data(), b.size());
  }
  // A curve on a shared abscissa whose stored capacity claims far more than
  // the block holds: copies of it must not allocate the claim.
  std::vector<double> x{1, 2, 3};
  TCurveArrayRec shared;
  shared.Count = 3;
  // The abscissa points into x, which therefore has to outlive the curve; being declared earlier,
  // it is destroyed later.
  shared.Data = x.data();
  TCurveDataGraph c(nullptr, shared, false);
  for (double v : x) c.AddPoint(v, 2 * v, 0);
  // Claims 268435456 values where x holds 3, just while the curve is saved. The true count is put
  // back right after, so the curve again matches its memory for the rest of its life.
  c.Abscissa.Count = int32_t{1} << 28;
  TQStreamer s = TQStreamer::CreateInMemory();
  c.SaveToStream(s);
  c.Abscissa.Count = 3;
  const auto b = bytesOf(s);
  put("graph_curve", "shared_claimed", b.data(), b.size());
}

void iniSeeds() {
  // Covers a number beyond 32 bits (2 to the power 33), a word as a value, a comment line, and a
  // value that itself contains an equals sign and a semicolon.
  const std::string a = "[Program]\nMemoryLimit=8589934592\nDocFontStyle=3\n; comment\n[Graphs]\nBallonInitViewRot=abc\nKey=a=b;c\n";
  // Covers a UTF-8 byte order mark, CRLF line ends, a non-ASCII path, a section without proper
  // keys, a line with an empty key and a section name without its closing bracket.
  const std::string b = "\xEF\xBB\xBF[Recent files1]\r\nFile0=/home/user/m\xC3\xA4ssung.kelo\r\n[Empty]\r\n=x\r\n[Bad\r\n";
  put("ini", "program", a.data(), a.size());
  put("ini", "odd", b.data(), b.size());
}

// Base lists take even-sized inputs, graph lists odd-sized ones (see fuzz_curve_list.cpp).
void putList(const std::string& name, TCurveDataListBase& list, bool graphList) {
  TQStreamer s = TQStreamer::CreateInMemory();
  list.SaveToStream(s);
  auto b = bytesOf(s);
  // The parity of the size selects the list type, so one zero byte is appended when it does not
  // fit: a graph list of 200 bytes becomes 201, a base list of 201 becomes 202. The byte lies
  // behind the list's own data.
  if ((b.size() % 2 == 1) != graphList) b.push_back(0);
  put("curve_list", name, b.data(), b.size());
}

void listSeeds() {
  {
    TCurveDataListGraph list(nullptr);
    list.CreateCurves(5, 3, TDataKindRec{dom_Frequency, dbl_Peak, 1.0}, true, ut_Frequency, ut_Voltage);
    // All three curves use this one abscissa, 100 to 500, so the loop below sets values by point
    // index and gives no x.
    for (int p = 0; p < 5; ++p) list.SharedAbscissa.Data[p] = 100.0 * (p + 1);
    for (int i = 0; i < 3; ++i) {
      TCurveDataGraph* c = list.GetCurve(i);
      // SetValue writes to an index, unlike AddPoint, which appends; the number of points is
      // therefore set by hand.
      c->Count = 5;
      for (int p = 0; p < 5; ++p) c->SetValue(p, i + p, -p);
    }
    list.CheckCurves();
    putList("shared_graph_list", list, true);
  }
  {
    TCurveDataListBase list(nullptr);
    for (int i = 0; i < 2; ++i) {
      TCurveDataGraph* c = list.AddCurve(nullptr, 4, false, "Curve " + std::to_string(i));
      for (int p = 0; p < 4; ++p) c->AddPoint(0.001 * p, i - p, 0.0);
    }
    putList("own_abscissa_list", list, false);
  }
}

void unitSeeds() {
  // The first byte is a number for the target and the rest is the text to parse. The literals are
  // split in two because a hex escape would otherwise swallow the digits that follow it.
  const char* texts[] = {"\x06" "1kHz", "\x02" "60cm", "\x02" "6in", "\x05" "-3.5e-3 ms", "\x0d" "8,2 ohm",
                         "\x12" "50 %", "\x00" "1.23456789e+308", "\x0c" "-400dB"};
  int n = 0;
  for (const char* t : texts) {
    // The length is measured from the second character, because the first may be zero and would
    // end the string at once. For 1kHz this gives 1 + 4 = 5 bytes.
    const std::string s(t, 1 + std::char_traits<char>::length(t + 1));
    put("units", "u" + std::to_string(n++), s.data(), s.size());
  }
}

void formulaSeeds() {
  // Ranges from a single product through function calls, assignments on several lines and sections
  // between underscore lines to signs, powers and a j written directly against a number or a name.
  const char* texts[] = {
      "z*2",
      "20*Log(Abs(z))",
      "Filter(x/1000,4,1,0)*z",
      "a=x^2 // square\nb=Sqrt(a)+j*y\nc=if(a-1,b,-b)\nc*2",
      "___\nq=1\n___\nq+x\n___",
      "-2^2+2j-jx+1e3*(x+(y))",
  };
  int n = 0;
  for (const char* t : texts) {
    const std::string s(t);
    put("formula", "f" + std::to_string(n++), s.data(), s.size());
  }
}

// Preference seeds from the program's writers: the settings of every
// preference group, once at their defaults and once changed, and the two
// preference blocks of a project file.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writePrefs(const std::string& name, const TWekDesktopColorsRec& desktop) {
  const fs::path tmp = fs::temp_directory_path() / ("kelo_seed_" + name + ".ini");
  // Removes what an interrupted run may have left, so that no old keys mix with those written now.
  fs::remove(tmp);
  {
    // The inner scope destroys the ini object before the file is read back, so anything it writes
    // on destruction is included.
    TIniFile ini(tmp.string());
    WriteGraphPrefs(ini);
    WriteEditorPrefs(ini);
    WriteDesktopColors(ini, desktop);
    SaveProcParamDefaults(ini);
    WriteFourierResponsePrefs(ini);
  }
  const std::string text = readFile(tmp);
  fs::remove(tmp);
  put("prefs", name, text.data(), text.size());
}

void prefsSeeds() {
  InitProcPreferences();
  // Must run before the changes below, which go through references to the global preferences and
  // would otherwise show up in the defaults seed.
  writePrefs("defaults", TWekDesktopColorsRec{});
  ProcParamDefaults()[1].Resampling.ResamplingNumPoints_Lin = 2048;
  ProcParamDefaults()[3].Smoothing.SmoothingType = 2;
  FourierResponsePrefs().FourierNorming = 1;
  SetSampleCountLimits({1000, 900, 4096, 512});
  TWekDesktopColorsRec desktop;
  desktop.Colors = {255, 0x80000005, 65280};
  desktop.GradientDirection = 7;
  writePrefs("changed", desktop);
  TQStreamer s = TQStreamer::CreateInMemory();
  // Both blocks are written after the changes, so they carry the changed values.
  WriteFourierResponseBlock(s);
  WriteFFTSamplingLimitsBlock(s);
  const auto b = bytesOf(s);
  put("prefs", "project_blocks", b.data(), b.size());
}

void putText(const std::string& target, const std::string& name, const std::string& text) {
  put(target, name, text.data(), text.size());
}

void colourSeeds() {
  // The two maps differ in form on purpose of coverage: CRLF and LF line ends, pairs separated by
  // a comma, by a comma and a space or by a space alone, and curves that start at 1 as well as at
  // 0.
  putText("colour_map", "two_maps", "[Fire]\r\nR=0 0, 1 1\r\nG=0 0,0.5 0,1 1\r\nB=0 0 1 0\r\n[Gray]\nR=0 0 1 1\nG=1 1, 0 0\nB=1 1 0 0\n");
  // Holds half a pair (0.5 without a partner), two pairs at the same position 0, an empty channel
  // and 1e999, which exceeds the range of a double.
  putText("colour_map", "faulty", "[Odd]\nR=0 0, 0.5\n[Same]\nR=0 0, 0 1\nG=\nB=1e999 0\n");
  THSLObject o = THSLObject::CreateFromPen({7, 1, {200, 100, 50}});
  putText("hsl_text", "object", o.ClipboardText());
  putText("hsl_text", "curve_colors", SDefaultCurveColors);
  TStyleContours c;
  c.ContourType = 2;
  c.Pens[1] = {4, 1, {10, 20, 30}};
  TContourColorList maps;
  // The third channel has three pairs, rising to 1 at 0.5 and falling back to 0, while the other
  // two have just their end points.
  maps.Add(TContourColor::CreateFromTexts("F", "0 0 1 1", "0 1 1 0", "0 0 0.5 1 1 0"));
  c.SetFileMaps("maps.ccc", maps);
  TQStreamer s = TQStreamer::CreateInMemory();
  c.SaveToStream(s);
  const auto bytes = bytesOf(s);
  put("contour_stream", "settings", bytes.data(), bytes.size());
}

void windowSeeds() {
  // Called here as well, so the window settings do not depend on prefsSeeds having run.
  InitProcPreferences();
  TWekWindowSettings w;
  InitWindowSettings(w, 0);
  TQStreamer a = TQStreamer::CreateInMemory();
  WriteWindowBlock(a, w);
  const auto plain = bytesOf(a);
  put("window_block", "defaults", plain.data(), plain.size());
  // Sets up the same object again for window kind 1; the assignments below must follow it, or this
  // call could replace them.
  InitWindowSettings(w, 1);
  w.Title = "Contour - 3";
  w.StoredBounds = TRect{10, 20, 409, 319};
  w.Minimized = true;
  w.FormulaNToN.Formula = "y*2";
  w.FormulaXAxis = "x/1000";
  w.NormParams.Target = 1;
  w.TrendParams.Flags = 0x1F;
  w.DecayParams.NumCurves = 30;
  w.ProcParams.Fourier.FourierNorming = 1;
  TQStreamer b = TQStreamer::CreateInMemory();
  WriteWindowBlock(b, w);
  const auto changed = bytesOf(b);
  put("window_block", "contour", changed.data(), changed.size());
}

void putStream(const std::string& target, const std::string& name, TQStreamer& s) {
  const auto bytes = bytesOf(s);
  put(target, name, bytes.data(), bytes.size());
}

void projectSeeds() {
  // The application must exist before the first main window object is built.
  fuzz::EnsureProjectFuzzApp();
  fuzz::TFuzzMain main;
  main.Filer().NewProject();
  // Saved straight after NewProject, before main gets its first window.
  TQStreamer empty = TQStreamer::CreateInMemory();
  main.Filer().SaveProject(empty);
  putStream("project", "empty", empty);

  // A curves window with a small response, windows of the other kinds, a folder, two views.
  {
    std::string text = "Data_Format=LeveldB_Phase\nData_Domain=Frequency\n";
    for (int i = 0; i < 12; ++i)
      text += std::to_string(20 * (1 << i) / 2 + 10) + " " + std::to_string(80 + i % 3) + " " + std::to_string(-10 * i) + "\n";
    std::string error;
    main.ImportTextNow(text, error);
  }
  // Kind 2, the driver-parameter window, is left out here and gets its own form seed further down.
  for (int32_t kind : {1, 3, 4, 5}) main.NewDocWindow(kind, kind == 3 ? "Folder $$$T$$$" : "");
  AddFolder(main.TreeView_Project, true);
  // A copy of the window list at this moment. The form seeds below take entry 0 as the curves
  // window and entry 1 as the contour window, so the import has to come before the loop that
  // creates the others.
  const std::vector<TForm_Wek_Base*> list = main.DocWindows();
  AddView(main.TabControl_Views, 3, 0, &list, true);
  TQStreamer full = TQStreamer::CreateInMemory();
  main.Filer().SaveProject(full);
  putStream("project", "windows_tree_views", full);

  // A curves window with processing pages, a decay-spectrum page among them.
  {
    fuzz::TFuzzMain pages;
    pages.Filer().NewProject();
    std::string text = "Data_Format=LeveldB\nData_Domain=Frequency\n20 80\n200 81\n2000 79\n20000 70\n";
    std::string error;
    pages.ImportTextNow(text, error);
    // If the import produced no window, or one of another type, the pages are skipped and the
    // project is still saved.
    if (auto* w = dynamic_cast<TForm_WekGraph*>(pages.DocWindows().empty() ? nullptr : pages.DocWindows()[0])) {
      w->AddPage(pk_Resampling);
      w->AddPage(pk_DecaySpectrum);
      w->AddPage(pk_Smoothing);
      w->SetNotes("Notes of the window");
    }
    TQStreamer s = TQStreamer::CreateInMemory();
    pages.Filer().SaveProject(s);
    putStream("project", "curves_pages", s);
  }

  // A contour window with test data, a result page and notes.
  {
    fuzz::TFuzzMain pages;
    pages.Filer().NewProject();
    if (auto* w = dynamic_cast<TForm_WekContour*>(pages.NewDocWindow(1, ""))) {
      // Small enough for the fuzz target's input limit: 7 curves of 16 points.
      TCurveDataListGraph& l =
          w->SourceContour()->CreateDataGrid(16, 7, false, TDataKindRec{dom_Frequency, dbl_SoundPressure, 2e-5});
      for (int32_t i = 0; i < 7; ++i) {
        TCurveDataGraph& k = *l.GetCurve(i);
        // Levels fall by 1 per curve and 0.1 per point, from 80 to 80 - 6 - 1.5 = 72.5.
        for (int32_t p = 0; p < 16; ++p) k.SetPoint(p, 100.0 * (p + 1), 80.0 - i - 0.1 * p, 0.0);
        k.Count = 16;
        // The same value, 0 to 180 in steps of 30, goes into the parameter array and through
        // SetParamValue, so both agree.
        k.ExtParams.ParamValues[2] = 30.0 * i;
        k.SetParamValue(30.0 * i);
      }
      // The finished data is checked and announced before the result page is added, so the page is
      // created on a complete source.
      l.CheckCurves();
      w->SourceContour()->DoDataChanged();
      w->AddProcessingPage(pk_MirrorData);
      w->SetNotes("Notes of the window");
    }
    TQStreamer s = TQStreamer::CreateInMemory();
    pages.Filer().SaveProject(s);
    putStream("project", "contour_pages", s);
  }

  // A balloon window: a small balloon, a result page, formulas and an assembler list.
  {
    fuzz::TFuzzMain pages;
    pages.Filer().NewProject();
    if (auto* w = dynamic_cast<TForm_WekBallon*>(pages.NewDocWindow(4, ""))) {
      TCurveDataListBallon& l = w->List();
      l.CreateCurves(8, 6, TDataKindRec{dom_Frequency, dbl_SoundPressure, 2e-5}, false, ut_Frequency, ut_Pressure);
      // One entry per curve: the two poles at 0 and 180, and four directions a quarter turn apart
      // at 90.
      const double dirs[6][2] = {{0, 0}, {90, 0}, {90, 90}, {90, 180}, {90, 270}, {180, 0}};
      for (int32_t i = 0; i < 6; ++i) {
        TCurveDataGraph& k = *l.GetCurve(i);
        k.ExtParams.ParamValues = {1.0, dirs[i][0], dirs[i][1], 0.0, 0.0};
        // Here the value comes first and the abscissa second, unlike AddPoint. The abscissa
        // doubles from 125 to 16000.
        for (int32_t p = 0; p < 8; ++p) k.AddComplexPoint({80.0 - i - p, 0.0}, 125.0 * (1 << p));
      }
      l.CheckCurves();
      w->OriginalForm()->DataChanged();
      // The page remembers how a balloon made by formula was made.
      TWekCreateBallonObject made;
      made.MeshKind = 3;
      TCurveUserParamRec rec;
      made.StoreToRecord(rec);
      // Asks for room of exactly the record's size and fills it in place; a null result skips the
      // copy.
      if (uint8_t* p = w->OriginalForm()->Graph_Contour->SetCreationRecord(rec.Name, int32_t(rec.Data.size())))
        std::copy(rec.Data.begin(), rec.Data.end(), p);
      w->CreatePage(pk_Smoothing);
      w->AbscissaFormula = "x*2";
      w->AssemblerData().AddOrUpdate(12345, "", nullptr).Caption = "A contour plot";
      w->SetNotes("Notes of the window");
    }
    TQStreamer s = TQStreamer::CreateInMemory();
    pages.Filer().SaveProject(s);
    putStream("project", "balloon_pages", s);
  }

  // A tree of 1000 folders at the root and a branch of folders 1000 levels deep (the reader's
  // limit is 1023), for the tree's depth and counts.
  {
    fuzz::TFuzzMain trees;
    trees.Filer().NewProject();
    QTreeWidget* t = trees.TreeView_Project;
    for (int i = 0; i < 1000; ++i) AddFolder(t, true);
    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i < 1000; ++i) {
      QTreeWidgetItem* f = AddFolder(t, true);
      // A new folder starts at the root and is then moved into the one made before it. The first
      // has no parent and stays at the root, beside the 1000 plain ones, so the branch ends at
      // level 1000, below the limit.
      if (parent) MoveTreeNode(t, f, parent, true);
      parent = f;
    }
    TQStreamer s = TQStreamer::CreateInMemory();
    trees.Filer().SaveProject(s);
    putStream("project", "tree_deep_wide", s);
  }

  // A form file of the curves window and one of the contour window.
  for (size_t i : {size_t(0), size_t(1)}) {
    TQStreamer form = TQStreamer::CreateInMemory();
    main.WriteFormStream(form, list[i]);
    putStream("project", i == 0 ? "form_curves" : "form_contour", form);
  }

  // A driver-parameter window with its own block.
  if (TForm_Wek_Base* drv = main.NewDocWindow(2, "")) {
    TQStreamer form = TQStreamer::CreateInMemory();
    main.WriteFormStream(form, drv);
    putStream("project", "form_dyndrv", form);
  }

  // A foreign stream first, then the project.
  TQStreamer combined = TQStreamer::CreateInMemory();
  combined.WriteFileHeader();
  combined.WriteBlockBegin(1);
  combined.WriteVersionAndIdentifier("Tumlex Other_Kind 000 1.000");
  combined.WriteInteger(7);
  combined.WriteBlockEnd();
  // Reuses the bytes of the project saved above and appends them unchanged behind the foreign
  // block.
  const auto project = bytesOf(full);
  combined.WriteBuffer(project.data(), static_cast<int64_t>(project.size()));
  putStream("project", "foreign_then_project", combined);

  // The older layout: no header, an older project block of version 8.
  TQStreamer older = TQStreamer::CreateInMemory();
  older.WriteIdentifier("HV Wek 000 1.000");
  older.WriteBlockBegin(2);
  older.WriteString("1.0.0 b1");
  older.WriteBlockBegin(8);
  older.WriteInteger(1);
  older.WriteInteger(1);
  TWekWindowSettings w;
  InitWindowSettings(w, 1);
  w.Title = "Old contour";
  WriteWindowBlock(older, w);
  older.WriteReserved(1);
  older.WriteInteger(2);
  older.WriteBlockEnd();
  older.WriteBlockEnd();
  putStream("project", "older", older);
}

// Documents with a curves and a contour graph item, and a bare item record.
void graphItemSeeds() {
  OffscreenApp();
  // Installed before the graph is constructed, so that the graph can get its x axis.
  InstallXAxisFactory();
  TQGraph_Curves graph;
  graph.OnGetCaption = [](TQGraph_Base*, std::string& T) { T = "Response"; };
  TCurveDataGraph* c = graph.NewCurveZL(8, false, "On axis", false);
  for (int i = 0; i < 8; ++i) c->AddPoint(100.0 * (i + 1), 1.0 / (i + 1), 0.0);
  c->UpdateXRange();
  graph.resize(200, 150);
  TRichDocument doc;
  doc.SetPlainText("Before\nAfter");
  auto curves = std::make_shared<TRVItemInfo_Graph>(
      CreatePanelForGraph(graph, nullptr, clWhite, nullptr, nullptr, {}, {}), nullptr);
  curves->Panel()->SetSize(200, 0);
  QTextCursor cur(&doc.Document());
  // A new cursor stands at the start, so this moves it behind Before, and the curves item lands
  // between the two lines. The contour item later goes to the very end.
  cur.movePosition(QTextCursor::EndOfBlock);
  InsertControlItem(cur, curves);
  // Saved before the contour item is inserted, so this seed holds one item and the next document
  // seed both.
  const auto one = doc.SaveToBytes();
  put("graph_item", "document_curves", one.data(), one.size());
  const auto record = GraphItemRecord(*curves->Panel());
  put("graph_item", "record_curves", record.data(), record.size());
  auto contour = std::make_shared<TRVItemInfo_Graph>(CreateGraphPanel(1, clWhite, nullptr, nullptr, {}, {}), nullptr);
  contour->Panel()->SetCaption("Map");
  cur.movePosition(QTextCursor::End);
  InsertControlItem(cur, contour);
  const auto two = doc.SaveToBytes();
  put("graph_item", "document_curves_contour", two.data(), two.size());
  // The first half of the bytes written just above, so the document breaks off in the middle.
  put("graph_item", "document_truncated", two.data(), two.size() / 2);
}

}  // namespace

void dyndrvSeeds() {
  TDynDrvParams p;
  // Fills in the starting values first; the assignments below then change selected ones. The same
  // parameters are stored twice, once in clipboard form and once as the plain block.
  InitDynDrvParams(p, true);
  p.VoiceCoilModel = vcm_ZeltorKlippel;
  p.Re2 = 2.0;
  p.Le2 = 4e-4;
  p.Rg = 0.2;
  const std::vector<uint8_t> clip = DynDrvParamsToClipboardData(p);
  put("dyndrv_clipboard", "clipboard_stream", clip.data(), clip.size());
  TQStreamer s = TQStreamer::CreateInMemory();
  WriteDynDrvParams(p, s);
  const std::vector<uint8_t> block = bytesOf(s);
  put("dyndrv_clipboard", "bare_block", block.data(), block.size());
}

// Creation records of curves, contours and balloons (the bytes of the record).
void descriptorSeeds() {
  // One record serves all three objects, so each is written to its file before the next
  // StoreToRecord fills it again.
  TCurveUserParamRec rec;
  TWekCreateCurveObject curve;
  curve.StoreToRecord(rec);
  put("create_descriptor", "curve", rec.Data.data(), rec.Data.size());
  TWekCreateContourObject contour;
  contour.AngularY = true;
  contour.StoreToRecord(rec);
  put("create_descriptor", "contour", rec.Data.data(), rec.Data.size());
  TWekCreateBallonObject balloon;
  balloon.MeshKind = 3;
  balloon.StoreToRecord(rec);
  put("create_descriptor", "balloon", rec.Data.data(), rec.Data.size());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <fuzz folder>\n");
    return 2;
  }
  // Has to be set before the calls below, as put builds its paths from it.
  g_root = argv[1];
  streamSeeds();
  curveSeeds();
  graphCurveSeeds();
  listSeeds();
  unitSeeds();
  formulaSeeds();
  iniSeeds();
  prefsSeeds();
  colourSeeds();
  windowSeeds();
  projectSeeds();
  graphItemSeeds();
  dyndrvSeeds();
  descriptorSeeds();
  return 0;
}
