/*
 * Runs the program from its command line to its exit code. RunKelo answers help, version and bus
 * registration before a QApplication exists, then parses the arguments again, starts the shell,
 * builds the main window and connects it to automation, the platform layer and the copy-data
 * socket before entering the event loop. StartKeloShell brings up the foundation before
 * InitKeloShellUnits registers dialogs, defaults and window makers. The hooks set up around the
 * main window hold plain pointers to it or to local objects, so the steps after the loop undo them
 * in a fixed order.
 */
#include "app/start/program.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/automation/autokelo.h"
#include "app/automation/copydata.h"
#include "app/docwin/calcbase.h"
#include "app/start/doc_windows.h"
#include "app/main/filer.h"
#include "app/main/mainform.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "curves_window/dyndrv_clipboard.h"
#include "foundation/core/global.h"
#include "foundation/files/paths.h"
#include "foundation/text/strings.h"
#include "foundation/ui/procs.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "graph_balloon/dialogs/install_balloon_dialogs.h"
#include "graph_contour/dialogs/install_contour_dialogs.h"
#include "graph_curves/actions/graph_actions.h"
#include "graph_curves/dialogs/install_dialogs.h"
#include "graph_curves/dialogs/curve_params_dialog.h"
#include "graph_curves/dialogs/curve_props_dialog.h"
#include "graph_curves/dialogs/scaling_dialog.h"
#include "platform/main_window_sink.h"
#include "platform/ui_services.h"
#include "style_editors/install/style_editors.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/reader_lib.h"
#include "transfer/core/vocabulary.h"
#include "transfer/ui/param_file_dialogs.h"
#include "transfer/graphs/export_graphs.h"

namespace kelo {

QIcon KeloIcon() {
  // The installed desktop icon (app/desktop/kelo.svg), drawn here so no SVG support is needed.
  QIcon icon;
  // The drawing uses a grid of 64 units scaled to the pixmap, so at size 16 one unit is a quarter
  // of a pixel.
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b, 0x4a, 0x8c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
    p.setPen(QPen(QColor(255, 255, 255, 64), 1));
    for (int y : {16, 32, 48}) p.drawLine(QPointF(8, y), QPointF(56, y));
    QPainterPath curve(QPointF(8, 50));
    curve.cubicTo(QPointF(14, 30), QPointF(18, 24), QPointF(26, 24));
    curve.cubicTo(QPointF(34, 24), QPointF(40, 28), QPointF(46, 22));
    curve.cubicTo(QPointF(52, 16), QPointF(53, 30), QPointF(56, 44));
    p.setPen(QPen(QColor(0xff, 0xd2, 0x4a), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    // Painting has to end before the pixmap is handed to the icon, or the painter would still be
    // active on it.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

void StartKeloShell() {
  static bool started = false;
  if (started) return;
  started = true;
  // MakerWord and SettingsFileName match the folder and file that KeloUsageText tells the user, so
  // change them together. They are set before the units below start.
  TProgramIdentity& id = ProgramIdentity();
  id.ProgramName = "Kelo";
  id.SettingsFileName = "Kelo.ini";
  id.HtmlHelpFile = "Kelo.chm";
  id.MakerWord = "Tumlex";
  QCoreApplication::setApplicationName("Kelo");
  QCoreApplication::setOrganizationName("Tumlex");
  // Without it every window, document windows in the MDI area too, shows Qt's logo.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setWindowIcon(KeloIcon());
  StartQtFoundation();
  InitKeloShellUnits();
}

namespace {

// The curve parameter dialog reaches parameter files through the import subsystem.
void InstallCurveParamFiles() {
  TCurveParamFileHooks& H = CurveParamFileHooks();
  H.Save = [](QWidget* Owner, const TCurveExtParamVector& P, std::string& Folder, std::string& FileName) {
    return SaveCurveParamsDialog(P, Folder, FileName, Owner);
  };
  H.PickOpen = [](QWidget* Owner, std::string& Folder, std::string& FileName) {
    QFileDialog D(Owner);
    return OpenCurveParamsDialog(D, Folder, FileName);
  };
  H.Load = [](const std::string& FileName, TCurveExtParamVector& P, int32_t& System, int32_t Column) {
    // A negative Column loads the whole file and passes System on to be filled; with a column
    // number System stays as the caller set it.
    if (Column < 0) LoadCurveParams(FileName, P, System);
    else LoadCurveParamColumn(FileName, P, Column);
  };
}

}  // namespace

void InitKeloShellUnits() {
  // It has a flag of its own because it can be called directly as well as through StartKeloShell.
  static bool done = false;
  if (done) return;
  done = true;
  InitGraphFramework();
  InstallDynDrvParamsPaste();
  InstallXAxisFactory();
  InstallCurvesGraphDialogs();
  InitProcPreferences();
  InitGeneralPrefs();
  ResetImportPreferences();
  InstallExportClipboard();
  InstallCurvePropertyDialogs();
  InstallScalingDialog();
  InstallCurveParamsDialog();
  InstallContourGraphDialogs();
  InstallBallonGraphDialogs();
  InstallCurveParamFiles();
  RegisterStandardWindowKinds();
  InstallGraphActions();
  InstallStyleEditors();
}

TForm_WekMain* CreateMainWindow(const std::vector<std::string>& Params) {
  auto* main = new TForm_WekMain();
  main->Filer().Params = Params;
  return main;
}

std::function<void(const std::string&)> CopyDataTextHandler(TForm_WekMain* Main) {
  // In RunKelo the copy-data server outlives the window. The QPointer turns null when the window
  // is deleted, and a text arriving after that is dropped.
  QPointer<TForm_WekMain> main(Main);
  return [main](const std::string& Text) {
    if (!main) return;
    std::string error;
    if (!main->ImportTextNow(Text, error))
      platform::UIServices().MessageDlg(error, platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
  };
}

namespace {

// Switches the program answers itself; the bus starts it with "-automation".
bool IsKnownSwitch(std::string_view Name) {
  for (const char* known : {"automation", "embedding", "regserver", "unregserver"})
    if (EqualText(Name, known)) return true;
  return false;
}

std::string_view SwitchName(std::string_view Arg) {
  // Takes off one dash or two, so "-version" and "--version" both give "version". The caller must
  // have checked that Arg is not empty, and the result is a view into the caller's string.
  Arg.remove_prefix(Arg.size() > 1 && Arg[1] == '-' ? 2 : 1);
  return Arg;
}

std::vector<std::string> ArgsOf(int Argc, char** Argv) {
  std::vector<std::string> args;
  for (int i = 1; i < Argc; ++i) args.emplace_back(Argv[i]);
  return args;
}

}  // namespace

TKeloCommandLine ParseKeloCommandLine(const std::vector<std::string>& Args, const std::string& StartDir) {
  TKeloCommandLine out;
  for (const std::string& arg : Args) {
    if (arg.size() > 1 && arg[0] == '-') {
      const std::string_view name = SwitchName(arg);
      // The one-character forms are compared exactly, so "-H" is unknown while "-HELP" is
      // accepted.
      if (name == "h" || name == "?" || EqualText(name, "help")) out.Help = true;
      else if (EqualText(name, "version")) out.Version = true;
      else if (IsKnownSwitch(name)) out.Params.push_back(arg);
      else out.Unknown.push_back(arg);
      continue;
    }
    // File names are taken from the folder the program was started in.
    std::string p = arg;
    // With StartDir "/start", "sub/../a.txt" becomes "/start/a.txt". The tidying works on the text
    // alone: the file need not exist and links are not resolved. With an empty StartDir the name
    // stays relative.
    if (!p.empty() && p[0] != '/' && !StartDir.empty())
      p = (std::filesystem::path(StartDir) / p).lexically_normal().string();
    out.Params.push_back(std::move(p));
  }
  return out;
}

std::string KeloUsageText() {
  return "Usage: kelo [file ...]\n"
         "\n"
         "Kelo shows, processes and documents measurements of loudspeakers and acoustic systems.\n"
         "A project (.kelo) named first is opened; forms (.kelf) named first are opened;\n"
         "otherwise the files are imported as measurement data into new graphs.\n"
         "\n"
         "Options:\n"
         "  -h, --help       show this text and quit\n"
         "  --version        show the version and quit\n"
         "  -regserver       let the session bus start Kelo on demand\n"
         "  -unregserver     take that back\n"
         "  -automation      (used by the session bus when it starts Kelo)\n"
         "\n"
         "Settings are kept in ~/.config/Tumlex/Kelo.ini.\n";
}

int RunKelo(int argc, char** argv) {
  // Help and version need no screen.
  {
    // Only Help and Version are used from this pass. Qt's own options are still among the
    // arguments and would count as unknown, and file names are not yet absolute.
    const TKeloCommandLine early = ParseKeloCommandLine(ArgsOf(argc, argv), std::string());
    if (early.Help) {
      std::fputs(KeloUsageText().c_str(), stdout);
      return 0;
    }
    if (early.Version) {
      std::printf("Kelo %s\n", ProgramVersionText().c_str());
      return 0;
    }
    // The registration switches only write or remove the bus's service file: install scripts and
    // containers call them where there is no screen.
    std::error_code ec;
    // The link names the running binary whatever argv[0] says. With the error code argument a
    // failure gives an empty path instead of an exception.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // A negative code means the start goes on; zero or more is the exit code.
    if (const int code = HandleRegistrationSwitches(GetStartMode(), program); code >= 0) return code;
  }
  QApplication app(argc, argv);
  // Qt has taken its own options out of argv by now.
  std::error_code cwdError;
  // If the current folder cannot be read this is empty, and relative names are passed on
  // unchanged.
  const std::string startDir = std::filesystem::current_path(cwdError).string();
  const TKeloCommandLine commandLine = ParseKeloCommandLine(ArgsOf(argc, argv), startDir);
  if (!commandLine.Unknown.empty()) {
    for (const std::string& u : commandLine.Unknown) std::fprintf(stderr, "kelo: unknown option '%s'\n", u.c_str());
    std::fputs("Try 'kelo --help' for the options.\n", stderr);
    return 2;
  }
  // Calls that arrive before the main window exists answer "not yet ready".
  TAutoKelo automation;
  automation.Register();
  StartKeloShell();
  ProbePrinters();
  TForm_WekMain* main = CreateMainWindow(commandLine.Params);
  TMainFormSink sink(main);
  platform::SetMainWindowSink(&sink);
  SetMainFormHandler(
      [main](uint32_t Msg, intptr_t W, intptr_t L) -> intptr_t {
        // This message answers with a window pointer carried in the integer result; the others are
        // forwarded and answer 0.
        if (Msg == CM_MainAssemblerWindow) return reinterpret_cast<intptr_t>(main->AssemblerWindow(W == 1));
        main->HandleMainMessage(Msg, W, L);
        return 0;
      },
      main);
  // Declared after automation, so it is destroyed first; SetHost(nullptr) below must come before
  // that.
  TMainAutomationHost automationHost(main);
  automation.SetHost(&automationHost);
  // Outside programs hand over text; the first running instance takes it.
  TCopyDataServer copyData(CopyDataTextHandler(main));
  copyData.Listen(CopyDataSocketPath());
  main->show();
  // A picture of the window for checks without a screen: KELO_GRAB=file.png[:milliseconds].
  if (const char* grab = std::getenv("KELO_GRAB")) {
    std::string shotFile = grab;
    int delay = 1500;
    // "shot.png:3000" gives the file shot.png and 3000 ms. The last colon splits, so "a:b.png"
    // gives the file "a" and, as atoi finds no number, a delay of 0.
    if (const size_t colon = shotFile.rfind(':'); colon != std::string::npos && colon + 1 < shotFile.size()) {
      delay = std::atoi(shotFile.c_str() + colon + 1);
      shotFile.resize(colon);
    }
    // With main as the context object the timer cannot fire into a deleted window.
    QTimer::singleShot(delay, main, [main, shotFile] {
      // The whole screen where there is one (an X server), else the window alone.
      QPixmap shot;
      if (QGuiApplication::platformName() != "offscreen")
        if (QScreen* screen = main->screen()) shot = screen->grabWindow(0);
      if (shot.isNull()) shot = main->grab();
      shot.save(QString::fromStdString(shotFile));
      main->Filer().Closing = true;
      main->close();
    });
  }
  const int code = app.exec();
  // Detached first, so that automation no longer holds the host while the window is being taken
  // down.
  automation.SetHost(nullptr);
  // Threads end and windows go first; then the registries and libraries.
  main->Teardown();
  // The handler captured main, and the sink is a local object built on it, so both are cleared
  // before the delete.
  SetMainFormHandler(nullptr);
  platform::SetMainWindowSink(nullptr);
  delete main;
  // No thread can call into the import libraries any more.
  UnloadReaderLibrary();
  FreePluginHost();
  StopQtFoundation();
  return code;
}

}  // namespace kelo
