#pragma once
// Every modal dialog of the program runs through RunModal; tests and scripted runs
// install their own runner (an empty one restores exec()).
#include <functional>

class QDialog;

namespace kelo {

using TModalRunner = std::function<int(QDialog& Dialog)>;
void SetModalRunner(TModalRunner Runner);
int RunModal(QDialog& Dialog);

}  // namespace kelo
