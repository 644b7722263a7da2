#pragma once
// CLIO 10 sinusoidal files (".sin"): a 960-byte head and blocks of n records of five
// little-endian floats (frequency, channel A re/im, channel B re/im). Block 0 holds the
// response, then optionally Rub & Buzz, THD and the harmonics from the second on.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "importers/devices/device_base.h"

namespace kelo::devices {

constexpr int64_t Clio10HeadSize = 960;
constexpr int64_t Clio10RecordSize = 20;
constexpr int64_t Clio10SignatureSize = 28;
// Head offsets.
constexpr int64_t Clio10ChannelSelection = 790;
constexpr int64_t Clio10QuantityA = 813;
constexpr int64_t Clio10HasRubBuzz = 868;
constexpr int64_t Clio10HasDistortion = 869;
constexpr int64_t Clio10QuantityB = 870;
constexpr int64_t Clio10PointCount = 956;

extern const uint8_t Clio10Signature[Clio10SignatureSize];

// Curve kinds.
enum : int32_t { ck_Main = 0, ck_RubBuzz = 1, ck_THD = 2, ck_Harmonic = 3 };

// The unit kind (TUnitTypes) of a quantity code.
int32_t Clio10QuantityUnit(int32_t Quantity);

struct Clio10ChannelDescriptor {
  bool SoundPressure = false;
  bool Impedance = false;
  int32_t UnitKind = 0;
  int32_t Points = 0;
};
Clio10ChannelDescriptor MakeClio10ChannelDescriptor(int32_t Quantity, int32_t Points);

struct Clio10Options {
  bool RubBuzz = false;
  bool THD = false;
  int32_t Harmonics = 0;
};
Clio10Options ReadClio10Options(const TDeviceSettings& Settings);

using TClio10Values = std::vector<std::complex<float>>;

// 28 bytes at offset 0 equal the signature.
bool IsClio10Signature(const TDeviceFile& File);
// Longer than 220 bytes, with the signature.
bool IsClio10File(const TDeviceFile& File);
// False when no regular file of that name exists; raises EDeviceOpen when it exists but
// cannot be opened or read.
bool IsClio10FileName(const std::string& Path);

// Fills n frequencies and one channel's values (0 A, 1 B) from a block. A block that lies
// wholly or partly beyond the end of the file raises EDeviceConvert.
void ReadClio10Block(const TDeviceFile& File, int32_t N, int64_t Block, TClio10Values& Values,
                     std::vector<float>& Frequencies, int32_t Channel);
void ReadClio10BothChannels(const TDeviceFile& File, int32_t N, std::vector<float>& Frequencies,
                            TClio10Values& ValuesB, TClio10Values& ValuesA);

// x2 and x3 from the last two words of the file name, in hundredths ("Woofer 9000 4500.sin"
// gives 90 and 45); a word that is no number leaves the values as they were.
void CoordinatesFromFileName(const std::string& Path, double& X2, double& X3);

void WriteCurveInfo(const Clio10ChannelDescriptor& D, int32_t Kind, int32_t Harmonic, bool NewGraph, TStream& Out,
                    const std::string& Path);
void WriteCurveData(const Clio10ChannelDescriptor& D, const std::vector<float>& Frequencies,
                    const TClio10Values& Values, TStream& Out);

// Writes the whole stream-data block; 1 when an extra curve (Rub & Buzz, THD, harmonic) was
// written, else 0. Written receives the output's final position. Raises EDeviceConvert on a
// damaged file and on output that passes the end of the buffer.
int32_t ConvertClio10File(const TDeviceFile& File, const std::string& Path, const DeviceGeneralSettings& General,
                          TDeviceOutput& Out, const Clio10Options& Options, int32_t& Written);

}  // namespace kelo::devices
