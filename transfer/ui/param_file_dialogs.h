#pragma once
// Save and open dialogs of curve parameter files, and the reader chosen by the
// file's extension ("kelp": the older ini layout).
#include <cstdint>
#include <span>
#include <string>

#include "curvedata/model/vocabulary.h"

class QFileDialog;
class QWidget;

namespace kelo {

// The filter of both dialogs.
extern const char* const CurveParamFileFilter;

// Asks for a file name (starting in Folder, or at FileName when one is given) and writes the
// parameters there; a write error is shown. FileName and Folder take the choice. True when
// the dialog was confirmed.
bool SaveCurveParamsDialog(std::span<const TCurveExtParamRec> Params, std::string& Folder, std::string& FileName,
                           QWidget* Owner = nullptr);
// Sets Dialog up for parameter files in Folder and runs it; on OK FileName and Folder take the
// chosen file and its folder.
bool OpenCurveParamsDialog(QFileDialog& Dialog, std::string& Folder, std::string& FileName);

// All parameters, or one column (0..4), of a parameter file in either layout; a file other
// than "kelp" goes through the import's readers. Raise on errors.
void LoadCurveParams(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem);
void LoadCurveParamColumn(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t Column);

}  // namespace kelo
