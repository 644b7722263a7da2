#include "app/main/project_block.h"

#include <cstring>

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "app/main/treeview.h"
#include "app/main/views.h"
#include "app/main/winfactory.h"
#include "app/prefs/procparams.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "graph/style/style_manager.h"

namespace kelo {

// ---------------------------------------------------------------- the block

void WriteProjectBlock(TQStreamer& S, TProjectParts& P) {
  RemoveOrphanNodes(P.Tree);
  int32_t others = 0, balloons = 0;
  TForm_Wek_Base::CountWindowsByKind(P.Windows, others, balloons);
  S.WriteBlockBegin(ProjectBlockVersion);
  S.WriteInteger(others);
  for (TForm_Wek_Base* w : P.Windows)
    if (w->WindowKind() != 4) WriteWindowEntry(S, w);
  S.WriteInteger(*P.TileColumns);
  SaveTree(P.Tree, S);
  SaveViews(P.Tabs, S);
  P.Picture->SaveToStream(S);
  if (P.Styles) {
    P.Styles->SaveToStream(S);
  } else {
    TStyleManager None(StyleSlotCount);
    None.SaveToStream(S);
  }
  WriteFourierResponseBlock(S);
  WriteFFTSamplingLimitsBlock(S);
  S.WriteInteger(balloons);
  for (TForm_Wek_Base* w : P.Windows)
    if (w->WindowKind() == 4) WriteWindowEntry(S, w);
  S.WriteBlockEnd();
}

namespace {
// Reads one window entry: a window of an allowed kind, else the entry's block is passed over.
// A window whose block fails is dropped, unless KeepOnError (it then stays as far as it was read).
void readEntry(TQStreamer& S, int32_t Kind, bool Allowed, TProjectParts& P, bool KeepOnError) {
  TForm_Wek_Base* w = Allowed && IsWindowKindRegistered(Kind) && P.MakeWindow ? P.MakeWindow(Kind) : nullptr;
  if (!w) {
    S.ReadBlockBegin(0);
    S.ReadBlockEnd();
    S.MarkNewerData();
    return;
  }
  try {
    w->LoadFromStream(S, true);
  } catch (...) {
    if (!KeepOnError && P.DropWindow) P.DropWindow(w);
    throw;
  }
}
}  // namespace

void ReadProjectBlock(TQStreamer& S, TProjectParts& P) {
  const int32_t v = S.ReadBlockBegin(ProjectBlockVersion);
  int32_t n = 0;
  S.ReadInteger(n);
  if (n < 0 || n > MaxProjectWindows) RaiseStreamReadError();
  for (int32_t i = 0; i < n; ++i) {
    PollAbort();
    // A file may name 10^5 windows: more than memory holds ends with the memory message, not
    // with the program killed for want of memory.
    if (P.LimitMemory) CheckMemoryLimit(kWindowMemory);
    int32_t kind = -1;
    S.ReadInteger(kind);
    if (v >= 5 && v <= 7) S.SkipReserved(4);
    readEntry(S, kind, kind != 4, P, false);
  }
  try {
    if (v <= 6) S.SkipReserved(4);
    if (v <= 8) S.SkipReserved(1);
    if (v >= 2) S.ReadInteger(*P.TileColumns);
    if (v >= 3) LoadTree(S, P.Tree);
    if (v >= 9) LoadViews(S, P.Tabs);
    if (v == 4 || v == 5) SkipOldViewBlock(S);
    if (v >= 10) P.Picture->LoadFromStream(S);
    if (v >= 11) {
      if (P.Styles) {
        P.Styles->LoadFromProject(S);
      } else {
        TStyleManager Skipped(StyleSlotCount);
        Skipped.LoadFromStream(S);
      }
    }
    if (v >= 12) {
      ReadFourierResponseBlock(S);
      ReadFFTSamplingLimitsBlock(S);
    }
    if (v >= 13) {
      int32_t m = 0;
      S.ReadInteger(m);
      if (m < 0 || m > MaxProjectWindows) RaiseStreamReadError();
      for (int32_t i = 0; i < m; ++i) {
        int32_t kind = -1;
        S.ReadInteger(kind);
        readEntry(S, kind, kind == 4, P, true);
      }
    }
    S.ReadBlockEnd();
  } catch (const std::exception& E) {
    // Cancel is no damage: the open is taken back whole.
    if (std::strcmp(E.what(), SProcessAborted) == 0) throw;
    S.MarkReadFailed();
  }
  if (*P.TileColumns == 0) *P.TileColumns = 2;
}

}  // namespace kelo
