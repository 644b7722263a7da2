#include "foundation/core/abort.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

TEST(AbortScope, PollsTheInnermostCallbackWithoutStepsAndRestores) {
  EXPECT_NO_THROW(PollAbort());  // none installed
  std::vector<int32_t> Seen;
  bool Stop = false;
  const TProcessProgressEvent Outer = [&](int32_t Steps, bool& A) {
    Seen.push_back(Steps);
    A = Stop;
  };
  {
    const TAbortScope S1(Outer);
    PollAbort();
    {
      const TAbortScope S2(TProcessProgressEvent{});  // an empty one keeps the outer
      PollAbort();
      const TProcessProgressEvent Inner = [](int32_t, bool& A) { A = true; };
      const TAbortScope S3(Inner);
      EXPECT_THROW(PollAbort(), Exception);
    }
    Stop = true;
    try {
      PollAbort();
      FAIL();
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, SProcessAborted);
    }
  }
  EXPECT_NO_THROW(PollAbort());
  EXPECT_EQ(Seen, (std::vector<int32_t>{0, 0, 0}));
}

}  // namespace
}  // namespace kelo
