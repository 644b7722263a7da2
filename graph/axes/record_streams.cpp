/*
 * Moves small settings records between memory and a TQStreamer one value at a time, so a reader
 * must take the fields in the exact order its writer put them. Except for ReadOldViewSettingsRec,
 * which reads inside a block the caller has opened, the routines open a version block, stream the
 * fields and close the block again. Tables by display type loop over BodeStoreOrder or over the
 * type index itself, and writer and reader have to agree on which. The history table is built from
 * nested range history blocks.
 */
#include "graph/axes/record_streams.h"

#include <algorithm>

#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

// A stored count clamped to 0..Capacity; the block end skips what lies beyond.
int32_t ClampedCount(TQStreamer& S, int32_t Capacity) {
  int32_t Count = 0;
  S.ReadInteger(Count);
  return std::clamp(Count, 0, Capacity);
}

}  // namespace

void WriteCountedRangeList(const TRangeList10& List, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteInteger(static_cast<int32_t>(List.size()));
  for (const TRange& R : List) S.WriteRange(R);
  S.WriteBlockEnd();
}

void ReadCountedRangeList(TQStreamer& S, TRangeList10& List) {
  // Entries past the stored count would otherwise keep the caller's old ranges; a stored count of
  // 4 leaves entries 4 to 9 as TRange{}.
  List.fill(TRange{});
  S.ReadBlockBegin(1);
  const int32_t Count = ClampedCount(S, static_cast<int32_t>(List.size()));
  for (int32_t i = 0; i < Count; ++i) S.ReadRange(List[i]);
  S.ReadBlockEnd();
}

void WriteRangeHistory(const TRangeList10& List, TQStreamer& S) {
  S.WriteBlockBegin(2);
  for (const TRange& R : List) S.WriteRange(R);
  S.WriteBlockEnd();
}

void ReadRangeHistory(TQStreamer& S, TRangeList10& List) {
  const int32_t v = S.ReadBlockBegin(2);
  for (TRange& R : List) S.ReadRange(R);
  S.ReadBlockEnd();
  // Version 1 lists may still hold the display types in their older order,
  // recognisable by a zero-based third pair and a phase-wide fifth pair.
  if (v == 1 && List[2].Min == 0.0 && List[4].Max - List[4].Min > 90.0) {
    // In the old order slot i held display type BodeStoreOrder[i], so slot 1 moves to 4, 2 to 1, 3
    // to 2, 4 to 5 and 5 to 3, while 0 and 6 to 9 stay. The moves form a ring, so without a copy a
    // range would be overwritten before it is moved.
    const TRangeList10 Old = List;
    List[1] = Old[2];
    List[2] = Old[3];
    List[3] = Old[5];
    List[4] = Old[1];
    List[5] = Old[4];
  }
}

void WriteRangeHistoryTable(const TRangeHistoryTable& Table, TQStreamer& S) {
  S.WriteBlockBegin(1);
  const int32_t Entries = static_cast<int32_t>(Table[0].size());
  S.WriteInteger(Entries);
  for (int32_t j = 0; j < Entries; ++j) {
    // The table is turned on its side: Column gathers entry j of the display types, so Table[5][2]
    // goes out as the sixth pair of the third list.
    TRangeList10 Column;
    for (int32_t t = 0; t < DisplayTypeCount; ++t) Column[t] = Table[t][j];
    WriteRangeHistory(Column, S);
  }
  S.WriteBlockEnd();
}

void ReadRangeHistoryTable(TQStreamer& S, TRangeHistoryTable& Table) {
  for (TRangeList10& L : Table) L.fill(TRange{});
  S.ReadBlockBegin(1);
  const int32_t Count = ClampedCount(S, static_cast<int32_t>(Table[0].size()));
  for (int32_t j = 0; j < Count; ++j) {
    TRangeList10 Column;
    // Column is indexed by display type, so the version 1 reordering inside ReadRangeHistory puts
    // the types right before the entries are spread back over the table.
    ReadRangeHistory(S, Column);
    for (int32_t t = 0; t < DisplayTypeCount; ++t) Table[t][j] = Column[t];
  }
  S.ReadBlockEnd();
}

void WriteValueAxisModes(const TDisplayTypeInts& Types, TQStreamer& S) {
  S.WriteBlockBegin(1);
  // The second integer written is Types[4] and the sixth Types[3]; ReadValueAxisModes walks the
  // same array, so changing BodeStoreOrder would assign stored values to other types.
  for (int32_t t : BodeStoreOrder) S.WriteInteger(Types[t]);
  S.WriteBlockEnd();
}

void ReadValueAxisModes(TQStreamer& S, TDisplayTypeInts& Types) {
  S.ReadBlockBegin(1);
  for (int32_t t : BodeStoreOrder) S.ReadInteger(Types[t]);
  S.ReadBlockEnd();
}

void WriteFlagSet(uint32_t Flags, int32_t Count, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteInteger(Count);
  // Count must not exceed 32, since shifting a 32-bit value by its full width or more is
  // undefined.
  for (int32_t i = 0; i < Count; ++i) S.WriteBoolean((Flags >> i) & 1);
  S.WriteBlockEnd();
}

void ReadFlagSet(TQStreamer& S, int32_t Expected, uint32_t& Flags) {
  Flags = 0;
  S.ReadBlockBegin(1);
  int32_t Count = 0;
  S.ReadInteger(Count);
  if (Count == Expected) {
    for (int32_t i = 0; i < Count; ++i) {
      bool B = false;
      S.ReadBoolean(B);
      if (B && i < 32) Flags |= 1u << i;
    }
  } else if (Count > 0) {
    // Steps over the flags of a set with another size, so that 8 stored flags read as a set of 3
    // give 0 instead of the first three.
    S.SkipReserved(Count);
  }
  S.ReadBlockEnd();
}

void WriteFlagSet8(uint8_t Flags, TQStreamer& S) { WriteFlagSet(Flags, 8, S); }
void ReadFlagSet8(TQStreamer& S, uint8_t& Flags) {
  uint32_t F = 0;
  ReadFlagSet(S, 8, F);
  Flags = static_cast<uint8_t>(F);
}
void WriteFlagSet3(uint8_t Flags, TQStreamer& S) { WriteFlagSet(Flags & 7u, 3, S); }
void ReadFlagSet3(TQStreamer& S, uint8_t& Flags) {
  uint32_t F = 0;
  ReadFlagSet(S, 3, F);
  Flags = static_cast<uint8_t>(F);
}

void WriteContourTopRules(const TContourTopRules& Rules, TQStreamer& S) {
  S.WriteBlockBegin(1);
  for (int32_t t : BodeStoreOrder) {
    S.WriteBlockBegin(1);
    S.WriteInteger(Rules[t].Kind);
    S.WriteDouble(Rules[t].Value);
    S.WriteBlockEnd();
  }
  S.WriteBlockEnd();
}

void ReadContourTopRules(TQStreamer& S, TContourTopRules& Rules) {
  S.ReadBlockBegin(1);
  for (int32_t t : BodeStoreOrder) {
    S.ReadBlockBegin(1);
    S.ReadInteger(Rules[t].Kind);
    S.ReadDouble(Rules[t].Value);
    S.ReadBlockEnd();
  }
  S.ReadBlockEnd();
}

void WriteViewSettingsRec(const TViewSettingsRec& R, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteBoolean(R.YIntegration);
  S.WriteInteger(R.YRangeType);
  S.WriteDouble(R.YRangeWidth);
  S.WriteBoolean(R.XIntegration);
  S.WriteDouble(R.XOctaveFraction);
  S.WriteDouble(R.XRangeWidth);
  S.WriteInteger(R.XRangeType);
  S.WriteBoolean(R.PowerOn);
  S.WriteBoolean(R.PowerAdjust);
  S.WriteBlockEnd();
}

void ReadViewSettingsRec(TQStreamer& S, TViewSettingsRec& R) {
  S.ReadBlockBegin(1);
  S.ReadBoolean(R.YIntegration);
  S.ReadInteger(R.YRangeType);
  S.ReadDouble(R.YRangeWidth);
  S.ReadBoolean(R.XIntegration);
  S.ReadDouble(R.XOctaveFraction);
  S.ReadDouble(R.XRangeWidth);
  S.ReadInteger(R.XRangeType);
  S.ReadBoolean(R.PowerOn);
  S.ReadBoolean(R.PowerAdjust);
  S.ReadBlockEnd();
}

void ReadOldViewSettingsRec(TQStreamer& S, TViewSettingsRec& R, int32_t ContentVersion) {
  const int32_t v = ContentVersion;
  S.ReadBoolean(R.YIntegration);
  S.ReadInteger(R.YRangeType);
  S.ReadDouble(R.YRangeWidth);
  S.ReadBoolean(R.XIntegration);
  S.ReadDouble(R.XOctaveFraction);
  // Fields a version lacks keep the value the caller put in R. Version 5, for example, has the
  // width, the range type and the 8 skipped bytes but neither PowerOn nor PowerAdjust; version 6
  // has PowerOn ahead of those bytes.
  if (v > 2) {
    S.ReadDouble(R.XRangeWidth);
    S.ReadInteger(R.XRangeType);
  }
  if (v > 5) S.ReadBoolean(R.PowerOn);
  if (v > 4) S.SkipReserved(8);
  if (v > 6) S.ReadBoolean(R.PowerAdjust);
}

void WriteBallonDataRec(const TBallonDataRec& R, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteInteger(R.A);
  S.WriteDouble(R.C);
  S.WriteInteger(R.B);
  S.WriteDouble(R.D);
  S.WriteDouble(R.F);
  S.WriteDouble(R.G);
  S.WriteDouble(R.H);
  S.WriteBoolean(R.E);
  S.WriteDouble(R.J);
  S.WriteDouble(R.I);
  S.WriteDouble(R.K);
  S.WriteBlockEnd();
}

void ReadBallonDataRec(TQStreamer& S, TBallonDataRec& R) {
  S.ReadBlockBegin(1);
  S.ReadInteger(R.A);
  S.ReadDouble(R.C);
  S.ReadInteger(R.B);
  S.ReadDouble(R.D);
  S.ReadDouble(R.F);
  S.ReadDouble(R.G);
  S.ReadDouble(R.H);
  S.ReadBoolean(R.E);
  S.ReadDouble(R.J);
  S.ReadDouble(R.I);
  S.ReadDouble(R.K);
  S.ReadBlockEnd();
}

void WriteBallonVectorRec(const TBallonVectorRec& R, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteVector3(R.V);
  S.WriteBlockEnd();
}

void ReadBallonVectorRec(TQStreamer& S, TBallonVectorRec& R) {
  S.ReadBlockBegin(1);
  S.ReadVector3(R.V);
  S.ReadBlockEnd();
  // Active is not stored: the writer passes over it and it is worked out from V, so a record
  // written as active with a zero vector comes back inactive.
  R.Active = R.V.X != 0.0 || R.V.Y != 0.0 || R.V.Z != 0.0;
}

void WriteBallonWindowRec(const TBallonWindowRec& R, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteDouble(R.A);
  S.WriteDouble(R.B);
  S.WriteDouble(R.C);
  S.WriteInteger(R.D);
  S.WriteBlockEnd();
}

void ReadBallonWindowRec(TQStreamer& S, TBallonWindowRec& R) {
  S.ReadBlockBegin(1);
  S.ReadDouble(R.A);
  S.ReadDouble(R.B);
  S.ReadDouble(R.C);
  S.ReadInteger(R.D);
  S.ReadBlockEnd();
}

}  // namespace kelo
