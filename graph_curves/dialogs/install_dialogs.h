#pragma once
// Hooks the curve graph's range, layout and legends dialogs into the graphs.

namespace kelo {

void InstallCurvesGraphDialogs();

}  // namespace kelo
