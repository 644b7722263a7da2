#pragma once
// The Qt implementations of what the import engine asks of the desktop: the
// "Open Data Files" dialog and the clipboard (files as "text/uri-list", the
// private stream format by its MIME type, plain text).
#include <memory>

#include "transfer/engine/wek_main.h"

class QWidget;

namespace kelo {

std::unique_ptr<IWekOpenDialog> CreateQtOpenDialog(QWidget* Parent);
std::shared_ptr<IWekClipboard> CreateQtImportClipboard();
// Both of the above into an engine; Parent owns the dialogs.
void InstallQtImportServices(TWekMain& Engine, QWidget* Parent);

// Name of the private clipboard format of stream data.
constexpr const char* StreamClipboardFormatName = "KELO_Clipboard_Data_Stream";

}  // namespace kelo
