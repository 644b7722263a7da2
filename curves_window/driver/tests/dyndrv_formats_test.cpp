/*
 * Checks the forms in which a driver record leaves the program: the binary block, the clipboard
 * data that wraps it, and the text layouts. The tests start from one sample record, write it out,
 * and compare sizes, offsets or lines with literal expectations, so a change of layout fails even
 * when writer and reader still agree with each other. Blocks and clipboard data are also read back
 * into a differently initialised record. Damaged or truncated clipboard data must leave the target
 * record as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "curves_window/driver/dyndrv_formats.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"

namespace kelo {
namespace {

// Starts from the default driver and gives the remaining fields nonzero values that differ from
// one another, so that two of them swapped in a layout show up as a mismatch.
TDynDrvParams sample() {
  TDynDrvParams p;
  InitDynDrvParams(p, true);
  p.Rg = 0.25;
  p.Re2 = 1.5;
  p.Le2 = 3e-4;
  p.ZRes = 20.0;
  p.ZLevel = 10.0;
  p.fLow = 29.0;
  p.ZMin = 5.5;
  p.fMin = 250.0;
  return p;
}

// Copies the memory out, so the bytes outlive the streamer; oldBlock returns them after its local
// streamer is gone.
std::vector<uint8_t> bytesOf(TQStreamer& S) { return std::vector<uint8_t>(S.GetMemory(), S.GetMemory() + S.GetSize()); }

// Copies rather than casts a pointer, because the offsets need not suit the type's alignment: the
// first double stands at 12. There is no bounds check, so the size has to be asserted before.
template <class T>
T at(const std::vector<uint8_t>& B, size_t Offset) {
  T v;
  std::memcpy(&v, B.data() + Offset, sizeof v);
  return v;
}

TEST(DynDrvFormats, BlockVersion3Layout) {
  const TDynDrvParams p = sample();
  TQStreamer s = TQStreamer::CreateInMemory();
  WriteDynDrvParams(p, s);
  const std::vector<uint8_t> b = bytesOf(s);
  // 12 bytes of block head, three doubles, the 4-byte model, 18 doubles and the 4-byte trailer: 12
  // + 24 + 4 + 144 + 4 = 188. The 184 in the head equals the offset of the trailer. The 4-byte
  // model is why the later doubles are off the 12 + 8n grid.
  ASSERT_EQ(b.size(), 188u);
  EXPECT_EQ(at<int32_t>(b, 0), 103);
  EXPECT_EQ(at<int64_t>(b, 4), 184);
  EXPECT_EQ(at<double>(b, 12), p.Bl);
  EXPECT_EQ(at<double>(b, 20), p.Re);
  EXPECT_EQ(at<double>(b, 28), p.Le);
  EXPECT_EQ(at<int32_t>(b, 36), p.VoiceCoilModel);
  EXPECT_EQ(at<double>(b, 40), p.fre);
  EXPECT_EQ(at<double>(b, 72), p.Le2);
  EXPECT_EQ(at<double>(b, 80), p.Mms);
  EXPECT_EQ(at<double>(b, 104), p.fs);
  EXPECT_EQ(at<double>(b, 144), p.fLow);
  EXPECT_EQ(at<double>(b, 152), p.ZMin);
  EXPECT_EQ(at<double>(b, 160), p.fMin);
  EXPECT_EQ(at<double>(b, 168), p.Rg);
  EXPECT_EQ(at<double>(b, 176), 0.0);
  EXPECT_EQ(at<int32_t>(b, 184), 103);

  // Writing leaves the position at the end, so it must go back before reading. The target starts
  // blank, so equality can only come from what was read.
  s.Rewind();
  TDynDrvParams r;
  InitDynDrvParams(r, false);
  ReadDynDrvParams(s, r);
  EXPECT_EQ(r, p);
}

// An older block: the fields of its version only, then the trailer.
std::vector<uint8_t> oldBlock(const TDynDrvParams& P, int32_t Version) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(Version);
  s.WriteDouble(P.Bl);
  s.WriteDouble(P.Re);
  s.WriteDouble(P.Le);
  s.WriteInteger(P.VoiceCoilModel);
  for (double v : {P.fre, P.ExpoRe, P.ExpoLe, P.Re2, P.Le2, P.Mms, P.Cms, P.Rms, P.fs, P.Qms, P.Qes, P.ZRes,
                   P.ZLevel, P.fLow})
    s.WriteDouble(v);
  // Version 1 ends after fLow, at offset 152 in the layout above; version 2 adds these two doubles
  // and ends at 168. Rg belongs to neither.
  if (Version >= 2) {
    s.WriteDouble(P.ZMin);
    s.WriteDouble(P.fMin);
  }
  s.WriteBlockEnd();
  return bytesOf(s);
}

TEST(DynDrvFormats, OlderBlocksKeepWhatTheyDoNotCarry) {
  const TDynDrvParams p = sample();
  for (int32_t version : {1, 2}) {
    const std::vector<uint8_t> b = oldBlock(p, version);
    TQStreamer s = TQStreamer::CreateInMemory(b);
    TDynDrvParams r;
    InitDynDrvParams(r, false);
    // Marker values that differ from the sample: a field that the block lacks must keep its marker
    // instead of being reset. Version 1 therefore keeps 9.0 and 99.0, version 2 replaces both, and
    // Rg stays 0.75 in both.
    r.Rg = 0.75;
    r.ZMin = 9.0;
    r.fMin = 99.0;
    ReadDynDrvParams(s, r);
    EXPECT_EQ(r.Rg, 0.75) << version;
    EXPECT_EQ(r.Bl, p.Bl);
    EXPECT_EQ(r.fLow, p.fLow);
    EXPECT_EQ(r.ZMin, version >= 2 ? p.ZMin : 9.0);
    EXPECT_EQ(r.fMin, version >= 2 ? p.fMin : 99.0);
    // The reader must also consume the trailer of a shorter block, or whatever follows it in a
    // stream would be read from the wrong position.
    EXPECT_TRUE(s.AtEnd());
  }
}

TEST(DynDrvFormats, ClipboardData) {
  const TDynDrvParams p = sample();
  const std::vector<uint8_t> d = DynDrvParamsToClipboardData(p);
  // Texts count as 4 bytes plus their characters. The total is the header, 12 bytes, the program
  // version, the 23-character identifier, the 188-byte block and 4 closing bytes.
  const size_t header = 4 + std::strlen(SStreamFileHeader);
  const size_t version = 4 + StreamerProgramVersionText().size();
  EXPECT_EQ(d.size(), header + 12 + version + (4 + 23) + 188 + 4);
  EXPECT_EQ(std::strlen(DynDrvStreamIdentifier), 23u);

  TDynDrvParams r;
  InitDynDrvParams(r, false);
  ASSERT_TRUE(DynDrvParamsFromClipboardData(d.data(), d.size(), r));
  EXPECT_EQ(r, p);

  // Another identifier or header: false, the record untouched.
  TDynDrvParams untouched;
  InitDynDrvParams(untouched, false);
  std::vector<uint8_t> other = d;
  // The sum skips everything before the identifier and its 4 leading bytes, then seven characters,
  // which lands on the D of DynDrv. The length stays right, so only the comparison of the text can
  // reject it.
  other[header + 12 + version + 4 + 7] = 'X';  // "Tumlex XynDrv ..."
  TDynDrvParams q = untouched;
  EXPECT_FALSE(DynDrvParamsFromClipboardData(other.data(), other.size(), q));
  EXPECT_EQ(q, untouched);
  other = d;
  other[4] = 'X';
  EXPECT_FALSE(DynDrvParamsFromClipboardData(other.data(), other.size(), q));
  EXPECT_FALSE(DynDrvParamsFromClipboardData(nullptr, 0, q));
  EXPECT_EQ(q, untouched);

  // Cut anywhere inside: the reading error, never a half-read record.
  for (size_t n = header + 1; n < d.size(); n += 7) {
    // Reset for each length, so that a change made by one cut cannot be hidden or repeated in the
    // next.
    q = untouched;
    try {
      DynDrvParamsFromClipboardData(d.data(), n, q);
    } catch (const EStreamReadError&) {
    }
    EXPECT_EQ(q, untouched) << n;
  }
}

TEST(DynDrvFormats, NameValueLayouts) {
  TDynDrvParams p = sample();
  p.VoiceCoilModel = vcm_LowFrequency;
  TDynDrvCopySettings s;
  TStringVector lines;
  DynDrvParamsToText(p, s, lines);
  // Mms is listed twice because the default settings write both mechanical groups, Bl Mms Cms Rms
  // and fs Qms Qes Mms, and each holds it.
  const char* names[] = {"Rg", "Re", "Le", "Bl", "Mms", "Cms", "Rms", "fs", "Qms", "Qes", "Mms"};
  ASSERT_EQ(lines.size(), 11u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find('=')), names[i]);
  EXPECT_EQ(lines[1], "Re=" + FormatPlainValue(5.0, 4));
  EXPECT_EQ(lines[7], "fs=" + FormatPlainValue(50.0, 4));

  // Zeltor and Klippel groups by model; the flags choose the mechanical groups.
  struct Case {
    int32_t Model;
    uint8_t Flags;
    size_t Lines;
  };
  // Rg, Re and Le give 3 lines, the Zeltor group adds 3, the Klippel group 2 and each mechanical
  // group 4. Model 2 with both flags gives 3 + 3 + 2 + 4 + 4 = 16.
  for (const Case& c : {Case{0, 0, 6}, Case{1, 1, 9}, Case{2, 2, 12}, Case{3, 0, 3}, Case{2, 3, 16}}) {
    p.VoiceCoilModel = c.Model;
    s.Flags = c.Flags;
    s.Format = dcf_ValuesOnly;
    lines.clear();
    DynDrvParamsToText(p, s, lines);
    EXPECT_EQ(lines.size(), c.Lines) << c.Model << " " << int(c.Flags);
    for (const std::string& l : lines) EXPECT_EQ(l.find('='), std::string::npos);
  }

  // Reset because the loop left the values-only format behind. With no flags just the voice coil
  // is written, and the last line ends with CR LF too.
  s = TDynDrvCopySettings{};
  s.Separator = '\t';
  s.Flags = 0;
  p.VoiceCoilModel = vcm_Zeltor;
  EXPECT_EQ(DynDrvParamsToPlainText(p, s), "Rg\t" + FormatPlainValue(0.25, 4) + "\r\nRe\t" + FormatPlainValue(5, 4) +
                                               "\r\nLe\t" + FormatPlainValue(0.001, 4) + "\r\nfre\t" +
                                               FormatPlainValue(10000, 4) + "\r\nExpoRe\t" +
                                               FormatPlainValue(0.6, 4) + "\r\nExpoLe\t" +
                                               FormatPlainValue(1.6, 4) + "\r\n");
}

// The format fixes the frame of the definition, while the voice coil model still chooses the coil
// line: Re2 and Le2 for Klippel, fre and the exponents for Zeltor. The flag decides which
// mechanical group comes first; what is left of the other follows behind a bar.
TEST(DynDrvFormats, DriverDefinitionLayout) {
  TDynDrvParams p = sample();
  p.VoiceCoilModel = vcm_Klippel;
  TDynDrvCopySettings s;
  s.Format = dcf_Zeltor;
  s.Flags = dcf_AsQFactors;
  TStringVector lines;
  DynDrvParamsToText(p, s, lines);
  auto u3 = [](double V, int32_t Kind) { return FormatValueWithUnit(3, Kind, V); };
  const TStringVector expected{
      "Def_Driver",
      "  Re=" + u3(p.Re, ut_Resistance) + " Le=" + u3(p.Le, ut_Inductance),
      "  |  Rg=" + u3(p.Rg, ut_Resistance),
      "  |  Re2=" + u3(p.Re2, ut_Resistance) + "  Le2=" + u3(p.Le2, ut_Inductance),
      "  fs=" + u3(p.fs, ut_Frequency) + "  Qms=" + u3(p.Qms, ut_SCI) + "  Qes=" + u3(p.Qes, ut_SCI) +
          "  Mms=" + u3(p.Mms, ut_MechMass),
      "  |  Cms=" + u3(p.Cms, ut_MechCompliance) + "  Rms=" + u3(p.Rms, ut_MechResistance) +
          "  Bl=" + u3(p.Bl, ut_ForceFactor)};
  EXPECT_EQ(lines, expected);

  p.VoiceCoilModel = vcm_Zeltor;
  s.Flags = dcf_AsFundamental;
  lines.clear();
  DynDrvParamsToText(p, s, lines);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "  fre=" + u3(p.fre, ut_Frequency) + "  ExpoRe=" + u3(p.ExpoRe, ut_SCI) +
                          "  ExpoLe=" + u3(p.ExpoLe, ut_SCI));
  // The fundamental flag turns the order round: Mms and Bl now lead their lines, and the resonance
  // values move behind the bar.
  EXPECT_EQ(lines[4].substr(0, 6), "  Mms=");
  EXPECT_EQ(lines[5].substr(0, 5), "  Bl=");
  EXPECT_EQ(lines[6].substr(0, 8), "  |  fs=");
}

}  // namespace
}  // namespace kelo
