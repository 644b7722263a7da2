/*
 * Narrows a set of kind bits while formulas are parsed and collects one message for each kind
 * dropped, to be shown together at the end.
 */
#include "proc_core/core/repeat_run.h"

#include <exception>

#include "app/names/names.h"
#include "foundation/formula/parser.h"
#include "foundation/ui/procs.h"
#include "proc_core/core/create_thread_base.h"

namespace kelo {

namespace {

std::string formatted(const char* Format, const std::string& A, const std::string& B) {
  std::string s = Format;
  const size_t p = s.find("%s");
  if (p != std::string::npos) s.replace(p, 2, A);
  // The search goes on behind the inserted A, so a "%s" inside A is not mistaken for the second
  // placeholder.
  const size_t q = s.find("%s", p == std::string::npos ? 0 : p + A.size());
  if (q != std::string::npos) s.replace(q, 2, B);
  return s;
}

}  // namespace

TRepeatRun::~TRepeatRun() = default;

void TRepeatRun::Parse(int32_t Kind, const std::string& Names, const std::string& Formula,
                       std::unique_ptr<TNumParser>& Into) {
  // Kind must lie in 0 .. 31, the bits of Kinds.
  if ((Kinds & (1u << Kind)) == 0) return;
  try {
    Into = ParseFormulaWith(Names, Formula);
  } catch (const std::exception& e) {
    // Into keeps its former value here, since the assignment was not reached.
    Drop(Kind, formatted(SInterpretationError, ProcessingKindName(Kind), e.what()));
  }
}

void TRepeatRun::Drop(int32_t Kind, const std::string& Message) {
  Kinds &= ~(1u << Kind);
  Messages.push_back(Message);
}

void TRepeatRun::ShowMessages() const {
  if (Messages.empty()) return;
  std::string text;
  for (const std::string& m : Messages) text += (text.empty() ? "" : "\r\n") + m;
  ShowErrorMessage(text);
}

}  // namespace kelo
