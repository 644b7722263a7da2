/*
 * Pins down how range histories, tables by display type, view settings, balloon records and flag
 * sets are laid out in a stream, and how their readers treat old or odd data. Some tests write and
 * read with the paired functions, some read a written block field by field to fix the stored
 * order, and others build a block by hand and give it to the reader. All of it runs on in-memory
 * streams that share one position for writing and reading, so a rewind stands between the two.
 * Readers must also end exactly at the end of their block, which data placed behind it makes
 * visible.
 */
#include "graph/axes/record_streams.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

// Writes with Write, rewinds, reads back with Read; expects the stream used up.
template <class T, class W, class R>
T RoundTrip(const T& In, W Write, R Read, T Out = T{}) {
  TQStreamer S = TQStreamer::CreateInMemory();
  Write(In, S);
  S.Rewind();
  Read(S, Out);
  // Reaching the end does not prove that the fields were all taken, as leftovers in a block can be
  // skipped, so NewerData is checked as well.
  EXPECT_TRUE(S.AtEnd());
  EXPECT_FALSE(S.NewerData);
  return Out;
}

// A stream built by hand through the streamer's own field writers.
TQStreamer Built(const std::function<void(TQStreamer&)>& Fill) {
  // Fill must close the blocks it opens. The rewind is done here, so the caller can read at once.
  TQStreamer S = TQStreamer::CreateInMemory();
  Fill(S);
  S.Rewind();
  return S;
}

TRangeList10 Numbered(double Base) {
  TRangeList10 L;
  // Gives ten distinct entries, so a misplaced one shows: Numbered(10)[4] is 14..14.5.
  for (int i = 0; i < 10; ++i) L[i] = TRange{Base + i, Base + i + 0.5};
  return L;
}

}  // namespace

TEST(RecordStreams, RoundTrips) {
  const TRangeList10 L = Numbered(1.0);
  EXPECT_EQ(RoundTrip(L, WriteCountedRangeList, ReadCountedRangeList), L);
  EXPECT_EQ(RoundTrip(L, WriteRangeHistory, ReadRangeHistory), L);

  TRangeHistoryTable T;
  // Bases 100 apart keep the whole table free of repeats. Entry [3][2] is 302..302.5, so mixed-up
  // indices cannot go unnoticed.
  for (int t = 0; t < 10; ++t) T[t] = Numbered(100.0 * t);
  EXPECT_EQ(RoundTrip(T, WriteRangeHistoryTable, ReadRangeHistoryTable), T);

  const TDisplayTypeInts Modes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(RoundTrip(Modes, WriteValueAxisModes, ReadValueAxisModes), Modes);

  TContourTopRules Rules;
  for (int t = 0; t < 10; ++t) Rules[t] = TContourTopRule{t % 3, t * 1.5};
  EXPECT_EQ(RoundTrip(Rules, WriteContourTopRules, ReadContourTopRules), Rules);

  const TViewSettingsRec V{true, 2, 3.5, true, 5, 6.5, 7.5, true, true};
  EXPECT_EQ(RoundTrip(V, WriteViewSettingsRec, ReadViewSettingsRec), V);
  const TBallonDataRec B{1, 2, 3.0, 4.0, true, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0};
  EXPECT_EQ(RoundTrip(B, WriteBallonDataRec, ReadBallonDataRec), B);
  const TBallonWindowRec W{1.0, 2.0, 3.0, 4};
  EXPECT_EQ(RoundTrip(W, WriteBallonWindowRec, ReadBallonWindowRec), W);
}

TEST(RecordStreams, TablesAreStoredInBodeOrder) {
  TDisplayTypeInts Modes;
  for (int t = 0; t < 10; ++t) Modes[t] = 100 + t;
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteValueAxisModes(Modes, S);
  S.Rewind();
  S.ReadBlockBegin(1);
  // Each value is 100 plus its display type. Type 4 is stored second and type 5 fifth, types 1, 2
  // and 3 fill the places between and after, and from type 6 on both orders agree.
  for (int32_t Expected : {100, 104, 101, 102, 105, 103, 106, 107, 108, 109}) {
    int32_t v = 0;
    S.ReadInteger(v);
    EXPECT_EQ(v, Expected);
  }
  S.ReadBlockEnd();

  // History table: list j holds entry j of every display type, in memory order.
  TRangeHistoryTable T{};
  // Entry 1 of type 3 must turn up in list 1 at position 3, so the table is transposed when
  // stored. In the order checked above, type 3 would sit at position 5 instead.
  T[3][1] = TRange{-3, 3};
  TQStreamer H = TQStreamer::CreateInMemory();
  WriteRangeHistoryTable(T, H);
  H.Rewind();
  H.ReadBlockBegin(1);
  int32_t Count = 0;
  H.ReadInteger(Count);
  EXPECT_EQ(Count, 10);
  TRangeList10 L0, L1;
  ReadRangeHistory(H, L0);
  ReadRangeHistory(H, L1);
  EXPECT_EQ(L1[3], (TRange{-3, 3}));
  EXPECT_EQ(L0[3], TRange{});
}

TEST(RecordStreams, StoredOrderOfWindowRecords) {
  // The balloon data record stores A, C, B, D, F, G, H, E, J, I, K.
  TBallonDataRec B{1, 2, 3.0, 4.0, true, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0};
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteBallonDataRec(B, S);
  S.Rewind();
  S.ReadBlockBegin(1);
  int32_t A = 0, Bv = 0;
  double C = 0, D = 0, F = 0, G = 0, H = 0, J = 0, I = 0, K = 0;
  bool E = false;
  // The reads follow the stored order, while the comparison below goes by field name. Two swapped
  // doubles would therefore show up as wrong numbers.
  S.ReadInteger(A);
  S.ReadDouble(C);
  S.ReadInteger(Bv);
  S.ReadDouble(D);
  S.ReadDouble(F);
  S.ReadDouble(G);
  S.ReadDouble(H);
  S.ReadBoolean(E);
  S.ReadDouble(J);
  S.ReadDouble(I);
  S.ReadDouble(K);
  S.ReadBlockEnd();
  EXPECT_EQ(std::make_tuple(A, Bv, C, D, E, F, G, H, I, J, K),
            std::make_tuple(1, 2, 3.0, 4.0, true, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0));

  // Old contour-window blocks hold the view record without a block of its own.
  struct Case {
    int32_t Version;
    TViewSettingsRec Expected;
  };
  // The -1 and -1.0 mark two fields that a version 2 block lacks. Its case expects them back
  // unchanged, so the reader must leave absent fields alone.
  const TViewSettingsRec Prev{false, 0, 0.0, false, -1, -1.0, 0.0, false, false};
  for (const Case& c : {Case{2, {true, 2, 3.0, true, -1, -1.0, 7.0, false, false}},
                        Case{3, {true, 2, 3.0, true, 5, 6.0, 7.0, false, false}},
                        Case{5, {true, 2, 3.0, true, 5, 6.0, 7.0, false, false}},
                        Case{6, {true, 2, 3.0, true, 5, 6.0, 7.0, true, false}},
                        Case{7, {true, 2, 3.0, true, 5, 6.0, 7.0, true, true}}}) {
    TQStreamer W = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(1);  // the window block's own version stays 1; the content version decides
      s.WriteBoolean(true);
      s.WriteInteger(2);
      s.WriteDouble(3.0);
      s.WriteBoolean(true);
      s.WriteDouble(7.0);
      // The double comes before the integer here, the reverse of their order in the record.
      if (c.Version >= 3) {
        s.WriteDouble(6.0);
        s.WriteInteger(5);
      }
      if (c.Version >= 6) s.WriteBoolean(true);
      // The reserved space lies between the two late flags and carries no value, which is why
      // version 5 expects the same result as version 3.
      if (c.Version >= 5) s.WriteReserved(8);
      if (c.Version >= 7) s.WriteBoolean(true);
      s.WriteBlockEnd();
    });
    TViewSettingsRec R = Prev;
    W.ReadBlockBegin(1);
    ReadOldViewSettingsRec(W, R, c.Version);
    W.ReadBlockEnd();
    EXPECT_FALSE(W.NewerData) << c.Version;
    EXPECT_EQ(R, c.Expected) << c.Version;
  }
}

TEST(RecordStreams, CountedListsClampTheirCount) {
  // A count of 12 must give the first ten ranges and skip two; 0 and -5 must give a cleared list.
  for (int32_t Count : {12, 3, 0, -5}) {
    TQStreamer S = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(1);
      s.WriteInteger(Count);
      for (int i = 0; i < std::max(Count, 0); ++i) s.WriteRange(TRange{i + 1.0, i + 2.0});
      s.WriteBlockEnd();
      s.WriteInteger(77);  // the reader ends right before this
    });
    // The list starts out filled, so an entry that the reader fails to clear would be seen.
    TRangeList10 L = Numbered(50);
    ReadCountedRangeList(S, L);
    for (int i = 0; i < 10; ++i) {
      const TRange Expected = i < std::clamp(Count, 0, 10) ? TRange{i + 1.0, i + 2.0} : TRange{};
      EXPECT_EQ(L[i], Expected) << Count << " " << i;
    }
    // The four bytes left are the integer behind the block, so surplus ranges were skipped without
    // touching it.
    EXPECT_EQ(S.Remaining(), 4);
  }

  // A history table with 12 lists reads ten; one with 2 leaves the rest cleared.
  for (int32_t Count : {12, 2}) {
    TQStreamer S = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(1);
      s.WriteInteger(Count);
      for (int j = 0; j < Count; ++j) WriteRangeHistory(Numbered(j * 10.0), s);
      s.WriteBlockEnd();
    });
    TRangeHistoryTable T;
    for (auto& L : T) L = Numbered(-1);
    ReadRangeHistoryTable(S, T);
    EXPECT_TRUE(S.AtEnd());
    // List 1 was written as Numbered(10), and its position 4 is 14..14.5, which lands at type 4,
    // entry 1.
    EXPECT_EQ(T[4][1], (TRange{14, 14.5}));
    // Entry 9 comes from list 9, where position 4 is 94..94.5. With two lists it was never stored
    // and must be cleared, not left at its starting value.
    EXPECT_EQ(T[4][9], (Count > 9 ? TRange{94, 94.5} : TRange{}));
  }

  // A count beyond the stored bytes is the file-reading error, never a long read.
  TQStreamer Bad = Built([](TQStreamer& s) {
    s.WriteBlockBegin(1);
    s.WriteInteger(10);
    s.WriteRange(TRange{1, 2});
    s.WriteBlockEnd();
  });
  TRangeList10 L;
  EXPECT_THROW(ReadCountedRangeList(Bad, L), EStreamReadError);
}

TEST(RecordStreams, RangeListVersion1InOldOrder) {
  // Stored pairs 0..9; pair 2 starts at 0, pair 4 spans 180 (phase in the old order).
  const TRangeList10 Stored{TRange{0, 1}, TRange{10, 11}, TRange{0, 2}, TRange{30, 31},
                            TRange{-90, 90}, TRange{50, 51}, TRange{6, 7}, TRange{7, 8},
                            TRange{8, 9}, TRange{9, 10}};
  auto Read = [](const TRangeList10& Pairs, int32_t Version) {
    // This block has no count in front: the version is followed directly by the ten pairs.
    TQStreamer S = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(Version);
      for (const TRange& R : Pairs) s.WriteRange(R);
      s.WriteBlockEnd();
    });
    TRangeList10 L;
    ReadRangeHistory(S, L);
    return L;
  };
  // A version 1 block that passes both tests is rearranged with the same order as the tables
  // above: stored pair 1 goes to slot 4, pair 4 to slot 5 and pair 5 to slot 3.
  const TRangeList10 L = Read(Stored, 1);
  EXPECT_EQ(L[0], Stored[0]);
  EXPECT_EQ(L[1], Stored[2]);
  EXPECT_EQ(L[2], Stored[3]);
  EXPECT_EQ(L[3], Stored[5]);
  EXPECT_EQ(L[4], Stored[1]);
  EXPECT_EQ(L[5], Stored[4]);
  for (int i = 6; i < 10; ++i) EXPECT_EQ(L[i], Stored[i]);

  // The same pairs in a version 2 block, or a version 1 block that fails either test, stay.
  EXPECT_EQ(Read(Stored, 2), Stored);
  TRangeList10 NarrowFifth = Stored;
  // -45..45 spans 90 and not 180, so the second test fails while the third pair still starts at 0.
  NarrowFifth[4] = TRange{-45, 45};
  EXPECT_EQ(Read(NarrowFifth, 1), NarrowFifth);
  TRangeList10 ThirdOff = Stored;
  // Here the third pair starts at 1 while the fifth still spans 180. One matching sign is not
  // enough to reorder.
  ThirdOff[2] = TRange{1, 2};
  EXPECT_EQ(Read(ThirdOff, 1), ThirdOff);
}

TEST(RecordStreams, FlagSets) {
  // 0xA5 sets flags 0, 2, 5 and 7. A round trip cannot tell in which order they are stored, so
  // that is checked below.
  EXPECT_EQ(RoundTrip<uint8_t>(0xA5, WriteFlagSet8, ReadFlagSet8), 0xA5);
  EXPECT_EQ(RoundTrip<uint8_t>(0x05, WriteFlagSet3, ReadFlagSet3), 0x05);

  // Flag 0 is stored first.
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteFlagSet3(0x01, S);
  S.Rewind();
  S.ReadBlockBegin(1);
  int32_t Count = 0;
  // Both start out opposite to the expected values, so a read that changed nothing would be
  // noticed.
  bool F0 = false, F1 = true;
  S.ReadInteger(Count);
  S.ReadBoolean(F0);
  S.ReadBoolean(F1);
  EXPECT_EQ(Count, 3);
  EXPECT_TRUE(F0);
  EXPECT_FALSE(F1);

  // A set stored with another count is skipped and read as empty; what follows is intact.
  for (int32_t Stored : {3, 9, 0, -2}) {
    TQStreamer T = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(1);
      s.WriteInteger(Stored);
      // The stored flags are all true, so taking over just the first three would give 7 and not 0.
      // For -2 the loop writes nothing.
      for (int i = 0; i < Stored; ++i) s.WriteBoolean(true);
      s.WriteBlockEnd();
      s.WriteInteger(5);
    });
    // Starting from 0xFF shows that the reader really clears the set.
    uint8_t Flags = 0xFF;
    ReadFlagSet8(T, Flags);
    EXPECT_EQ(Flags, 0) << Stored;
    EXPECT_EQ(T.Remaining(), 4);
  }
}

TEST(RecordStreams, BallonVectorMarksActive) {
  TBallonVectorRec Zero;
  // Active is set against the vector on purpose, here and in Up below. After a round trip it must
  // tell whether V differs from zero, whatever it held before.
  Zero.Active = true;
  EXPECT_FALSE(RoundTrip(Zero, WriteBallonVectorRec, ReadBallonVectorRec).Active);
  TBallonVectorRec Up{{0.0, 0.0, -1.0}, false};
  const TBallonVectorRec R = RoundTrip(Up, WriteBallonVectorRec, ReadBallonVectorRec);
  EXPECT_TRUE(R.Active);
  EXPECT_EQ(R.V, Up.V);
}
