#pragma once
// The Qt implementations of what the import engine asks of the desktop: the
// "Open Data Files" dialog and the clipboard (files as "text/uri-list", the
// private stream format by its MIME type, plain text).
#include <memory>

#include "transfer/engine/wek_main.h"
#include "transfer/ui/balloon_file_dialog.h"

class QWidget;

namespace kelo {

std::unique_ptr<IWekOpenDialog> CreateQtOpenDialog(QWidget* Parent);
std::shared_ptr<IWekClipboard> CreateQtImportClipboard();
// The Open dialog, the clipboard, the Import Control Dialog and the balloon file dialog into an
// engine (Parent owns the dialogs); the balloon dialog reads its files through ReadBalloonFilesByJob.
void InstallQtImportServices(TWekMain& Engine, QWidget* Parent);

// Reads balloon files as a parameters-only import job on the calling thread: every reader
// (library, plug-ins, stream-data and text files) in the usual order, no values read; one
// object per curve with the parameters the control text gives it.
void ReadBalloonFilesByJob(const TStringVector& Files, const std::string& IcfText,
                           std::vector<TCurveExtParamObj>& Params, const TBalloonReadProgress& Progress);

// Name of the private clipboard format of stream data.
constexpr const char* StreamClipboardFormatName = "KELO_Clipboard_Data_Stream";

}  // namespace kelo
