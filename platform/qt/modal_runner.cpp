/*
 * Runs a dialog through the installed runner, or through its own exec() while the runner is empty.
 */
#include "platform/qt/modal_runner.h"

#include <QDialog>
#include <utility>

namespace kelo {

namespace {

TModalRunner& Runner() {
  static TModalRunner runner;
  return runner;
}

}  // namespace

void SetModalRunner(TModalRunner R) { Runner() = std::move(R); }

int RunModal(QDialog& Dialog) {
  if (Runner()) return Runner()(Dialog);
  return Dialog.exec();
}

}  // namespace kelo
