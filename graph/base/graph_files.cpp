/*
 * Writes one graph to a file and reads it back, with the dialogs around both. A save builds the
 * whole file in memory before the disk is touched; a load checks identifier and kind, takes a
 * snapshot, and only then clears the graph. The stream and file functions raise their errors,
 * while the dialog functions catch standard exceptions and show them. Both dialog paths pass
 * through chooseFile, which also remembers the folder for next time.
 */
#include "graph/base/graph_files.h"

#include <QDir>
#include <QFileDialog>
#include <filesystem>

#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

namespace {

// Empty until SetGraphFileChooser fills it; chooseFile runs the real dialog as long as it is
// empty.
TGraphFileChooser& chooser() {
  static TGraphFileChooser c;
  return c;
}

std::string runDialog(QWidget* Parent, bool Save, const std::string& InitialDir) {
  std::unique_ptr<QFileDialog> dialog(CreateGraphFileDialog(Parent, Save, InitialDir));
  if (dialog->exec() != QDialog::Accepted) return {};
  const QStringList files = dialog->selectedFiles();
  return files.isEmpty() ? std::string() : files.front().toStdString();
}

std::string chooseFile(QWidget* Parent, bool Save) {
  const std::string dir = GraphInitialDir();
  std::string name = chooser() ? chooser()(Parent, Save, dir) : runDialog(Parent, Save, dir);
  if (name.empty()) return name;
  // The default extension, as the dialog adds it.
  if (std::filesystem::path(name).extension().empty()) name += std::string(".") + GraphFileExtension;
  try {
    std::unique_ptr<TIniFile> ini = OpenUserIniFile();
    // Stored before the file is opened or written, so the folder is remembered even when that
    // fails. A bare name stores an empty folder, which GraphInitialDir takes as unset.
    ini->WriteString("Program", "GraphInitialDir", std::filesystem::path(name).parent_path().string());
  } catch (const std::exception&) {
    // The remembered folder is a convenience: the file operation goes on.
  }
  return name;
}

}  // namespace

std::string GraphInitialDir() {
  std::string dir;
  try {
    dir = OpenUserIniFile()->ReadString("Program", "GraphInitialDir", "");
  } catch (const std::exception&) {
  }
  // Settings that raise an error leave dir empty and so end in the documents folder too.
  return dir.empty() ? GetMyDocumentsPath() : dir;
}

void SetGraphFileChooser(TGraphFileChooser Chooser) { chooser() = std::move(Chooser); }

QFileDialog* CreateGraphFileDialog(QWidget* Parent, bool Save, const std::string& InitialDir) {
  auto* d = new QFileDialog(Parent, Save ? QStringLiteral("Save graph") : QStringLiteral("Open graph"),
                            QString::fromStdString(InitialDir), QString::fromLatin1(GraphFileFilter));
  // Our own dialog: the same look in every desktop and in offscreen runs.
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  d->setDefaultSuffix(QString::fromLatin1(GraphFileExtension));
  d->setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d->setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d->setOption(QFileDialog::DontConfirmOverwrite, false);
  d->setSizeGripEnabled(true);
  return d;
}

std::string GraphFileBytes(TQGraph_Base& Graph) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteIdentifier(GraphFileIdentifier);
  s.WriteBlockBegin(GraphFileVersion);
  s.WriteEnum(Graph.GetGraphKind());
  Graph.SaveToStream(s);
  s.WriteBlockEnd();
  return std::string(reinterpret_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
}

void SaveGraphToFile(TQGraph_Base& Graph, const std::string& FileName) {
  SaveFileSafely(FileName, GraphFileBytes(Graph));
}

void LoadGraphFromStream(TQGraph_Base& Graph, TQStreamer& Streamer) {
  if (!Streamer.CheckIdentifier(GraphFileIdentifier, true)) throw EFileVersion(GraphFileForeignText);
  Streamer.ReadBlockBegin(GraphFileVersion);
  int32_t kind = -1;
  Streamer.ReadEnum(kind);
  if (kind < gk_Cartesian || kind > gk_Balloon) RaiseStreamReadError();
  // Both must be contour or neither: a contour file in a Cartesian graph compares false with true
  // and is refused. The checks up to here run before Clear, so a refusal needs no restoring.
  if ((Graph.GetGraphKind() == gk_Contour) != (kind == gk_Contour)) throw EGraphTypeOpen();

  // What the graph is now, to put back should the load fail half way.
  TQStreamer snapshot = TQStreamer::CreateInMemory();
  // The snapshot holds the bare graph data without identifier or block, so the restore below reads
  // it directly.
  Graph.SaveToStream(snapshot);
  const bool wasModified = Graph.IsModified();
  try {
    Graph.Clear();
    Graph.LoadFromStream(Streamer, true);
    // Kept inside the try so that an error at the block's end also brings the old graph back.
    Streamer.ReadBlockEnd();
  } catch (...) {
    // Writing left the stream at its end; it must be rewound before it can be read.
    snapshot.Rewind();
    Graph.Clear();
    Graph.LoadFromStream(snapshot, true);
    Graph.ResetView();
    // Set after the reload and ResetView, so the earlier mark stands whatever those calls do to
    // it.
    Graph.RestoreModified(wasModified);
    throw;
  }
  Graph.ResetView();
  Graph.Refresh(0);
}

void LoadGraphFromFile(TQGraph_Base& Graph, const std::string& FileName) {
  TQStreamer s = TQStreamer::CreateForRead(FileName);
  LoadGraphFromStream(Graph, s);
}

bool WriteGraphFile(TQGraph_Base& Graph) {
  const std::string name = chooseFile(&Graph, true);
  if (name.empty()) return false;
  try {
    SaveGraphToFile(Graph, name);
  } catch (const std::exception& e) {
    ShowSaveFileError(e.what());
  }
  return true;
}

namespace {
// The result says whether a file was chosen, Loaded whether the graph took it; OpenGraphFile needs
// both.
bool readGraphFile(TQGraph_Base& Graph, bool& Loaded) {
  Loaded = false;
  const std::string name = chooseFile(&Graph, false);
  if (name.empty()) return false;
  try {
    LoadGraphFromFile(Graph, name);
    Loaded = true;
  } catch (const std::exception& e) {
    ShowOpenFileError(name, e.what());
  }
  return true;
}
}  // namespace

bool ReadGraphFile(TQGraph_Base& Graph) {
  bool loaded = false;
  return readGraphFile(Graph, loaded);
}

bool TQGraph_Base::SaveGraphFile() { return WriteGraphFile(*this); }

bool TQGraph_Base::OpenGraphFile() {
  bool loaded = false;
  if (!readGraphFile(*this, loaded)) return false;
  // Only a graph that took the file counts as changed; a failed open left it as it was.
  if (loaded) SetModified();
  return true;
}

}  // namespace kelo
