#pragma once

namespace kelo {

// The balloon graph's range, layout, legends, properties and scaling dialogs and
// the file question of "Export mesh...".
void InstallBallonGraphDialogs();

}  // namespace kelo
