#pragma once
// TRepeatRun: what "process again" runs. The window collects the kinds of its
// result pages; each kind that needs a formula gets it parsed, and a formula
// that does not parse takes its kind out of the run and leaves a message. The
// messages are shown together once the run has started.
//
//   TRepeatRun run(kinds);
//   std::unique_ptr<TNumParser> px;
//   run.Parse(pk_CalcXAxis, "x", Settings().FormulaXAxis, px);
//   if (run.Kinds != 0) StartThreadFor(run.Kinds, std::move(px));
//   run.ShowMessages();
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelo {

class TNumParser;

class TRepeatRun {
 public:
  explicit TRepeatRun(uint32_t AKinds) : Kinds(AKinds) {}
  ~TRepeatRun();

  // When Kind is in the run: Formula parsed with the variables of Names into
  // Into, or Kind dropped with the parser's message.
  void Parse(int32_t Kind, const std::string& Names, const std::string& Formula, std::unique_ptr<TNumParser>& Into);
  // Kind leaves the run with Message.
  void Drop(int32_t Kind, const std::string& Message);
  // The messages in one error box, a line each; nothing without messages.
  void ShowMessages() const;

  uint32_t Kinds;
  std::vector<std::string> Messages;
};

}  // namespace kelo
