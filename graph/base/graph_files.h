#pragma once
// Graph files (".grf"): one graph with its settings and data in a file of its
// own. The file holds the identifier, then a version-1 block with the graph
// kind and the graph's blocks as its kind writes them.
//
// Opening a file reads the identifier and the kind before anything changes,
// then loads into the graph; a load that fails puts back a snapshot taken
// before, so a failed open changes nothing and marks nothing modified. Saving
// goes through the safe save (temporary file renamed into place).
#include <QString>
#include <functional>
#include <string>

#include "foundation/core/errors.h"

class QFileDialog;
class QWidget;

namespace kelo {

class TQGraph_Base;
class TQStreamer;

inline constexpr const char* GraphFileIdentifier = "Tumlex Graph 000 1.000";
inline constexpr const char* GraphFileExtension = "grf";
inline constexpr const char* GraphFileFilter = "Graph files (*.grf)";
inline constexpr int32_t GraphFileVersion = 1;
inline constexpr const char* GraphFileForeignText =
    "File seems to be created by another program or by a new version of this application.";
inline constexpr const char* GraphFileKindText = "Cannot open this type of graph in this window";

// A contour file opened in another graph, or another file in a contour graph.
class EGraphTypeOpen : public Exception {
 public:
  EGraphTypeOpen() : Exception(GraphFileKindText) {}
};

// The bytes of a graph file of Graph.
std::string GraphFileBytes(TQGraph_Base& Graph);
// Raises on any failure (ESaveFileError and the like); an old file stays whole.
void SaveGraphToFile(TQGraph_Base& Graph, const std::string& FileName);
// Reads a graph file from Streamer into Graph (KeepStamp), then ResetView and
// Refresh. Raises EFileVersion for a foreign identifier, EGraphTypeOpen for a
// kind the graph cannot take, the read errors of the streamer for damage; in
// every failing case Graph is as it was, its modified mark included.
void LoadGraphFromStream(TQGraph_Base& Graph, TQStreamer& Streamer);
void LoadGraphFromFile(TQGraph_Base& Graph, const std::string& FileName);

// Asks for a file name: empty when cancelled. Tests install their own.
using TGraphFileChooser = std::function<std::string(QWidget* Parent, bool Save, const std::string& InitialDir)>;
void SetGraphFileChooser(TGraphFileChooser Chooser);
// The dialog the default chooser runs (not shown): a save or open dialog with
// the graph-file filter and default extension, starting in InitialDir.
QFileDialog* CreateGraphFileDialog(QWidget* Parent, bool Save, const std::string& InitialDir);

// The folder the dialogs start in: "Program"/"GraphInitialDir" of the user's
// settings, the documents folder when unset.
std::string GraphInitialDir();

// The dialogs and the file operation. True when the user confirmed the dialog
// (also when the file operation then failed and its error was shown), false
// when cancelled.
bool WriteGraphFile(TQGraph_Base& Graph);
bool ReadGraphFile(TQGraph_Base& Graph);

}  // namespace kelo
