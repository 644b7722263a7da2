#pragma once
// The balloon assembler: a list of contour plots (contour pages of open contour
// windows, kept by the stamp of their contour graph) and the settings of how
// their curves are put together into the balloon of a balloon window.
//
// Straight assembly takes every curve at its own measuring position; assembly
// on a mesh makes one curve per mesh direction from the measured curves near
// it (their mean within an arc, or their angle-weighted sum); directions that
// no measured curve reaches are left to the balloon's interpolation.
//
//   TBallonAssemblerData data;
//   data.AddOrUpdate(*contourPage);
//   AssembleBallon(copies, data settings, result);   // in a worker thread
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataListBase;
class TCurveDataListGraph;
class TQStreamer;

constexpr int32_t BallonAssemblerBlockVersion = 1;
// At most this many entries are read from a stored list.
constexpr int32_t MaxAssemblerEntries = 4096;

// Assembling types and mesh types.
enum : int32_t { bat_Straight = 0, bat_Distance = 1, bat_Potential = 2 };
enum : int32_t { bmt_PolarScanLines = 0, bmt_Cube = 1 };

extern const char* const SBallonAssemblyFailed;  // "Ballon assembly failed"

// One contour plot of the list.
struct TBallonAssemblerDatum {
  uint64_t Stamp = 0;
  std::string Caption;
  TRange DistanceRange{0.0, 0.0};
  TRange ThetaRange{0.0, 0.0};
  TRange PhiRange{0.0, 0.0};
  TRange XRange{0.0, 0.0};
  int32_t XUnit = 0;
  std::string OriginText;
  std::string HistoryText;
  int32_t State = 0;  // 0 "Disconnected", 1 "Connected" (not stored)
  int32_t RemoveMark = 0;

  // Takes caption, texts and ranges of a plot's data list (none: an empty entry,
  // still disconnected). The stamp stays.
  void ReadFrom(const std::string& ACaption, const TCurveDataListBase* List);
  void SaveToStream(TQStreamer& S) const;
  void LoadFromStream(TQStreamer& S);
};

class TBallonAssemblerData {
 public:
  TBallonAssemblerData() { SetDefaults(); }
  TBallonAssemblerData(const TBallonAssemblerData&) = delete;
  TBallonAssemblerData& operator=(const TBallonAssemblerData&) = delete;

  int32_t AssemblingType = bat_Distance;
  int32_t MeshType = bmt_Cube;
  double AngularResolution = 5.0;  // degrees
  double ArcLength = 0.0;          // degrees; 0 stands for the angular resolution
  double Sharpness = 2.0;
  int32_t PolarHarmonics = 5;      // kept with the settings; no assembling type uses it

  void SetDefaults();
  // Frees the entries; the settings stay.
  void Clear() { FItems.clear(); }
  // A copy by value of every stored field (states and remove marks are not stored).
  void Assign(const TBallonAssemblerData& Other);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TBallonAssemblerDatum& Items(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  TBallonAssemblerDatum* FindByStamp(uint64_t Stamp) const;
  // Re-reads the entry of Stamp, or appends a new one; returns it.
  TBallonAssemblerDatum& AddOrUpdate(uint64_t Stamp, const std::string& Caption, const TCurveDataListBase* List);
  void ClearRemoveMarks();
  void DeleteMarked();

  void SaveToStream(TQStreamer& S) const;
  // Appends the stored entries (callers clear first). A damaged block raises the
  // file-reading error; the settings read before it stay.
  void LoadFromStream(TQStreamer& S);

 private:
  std::vector<std::unique_ptr<TBallonAssemblerDatum>> FItems;
};

// What an assembly takes from the settings.
struct TBallonAssemblySettings {
  int32_t AssemblingType = bat_Distance;
  int32_t MeshType = bmt_Cube;
  double AngularResolution = 5.0;
  double ArcLength = 0.0;
  double Sharpness = 2.0;
  // The run's settings: an arc length of 0 becomes the angular resolution; a
  // resolution outside the dialog's 1 .. 15 degrees is brought inside.
  static TBallonAssemblySettings From(const TBallonAssemblerData& Data);
};

// Builds the balloon from Copies (private copies of the plots' data lists; their
// curves are turned into magnitude and continuous phase in place) into Result
// (cleared first). Straight: one curve per source curve at its position; mesh:
// one curve per mesh direction that a source curve reaches (within the arc
// length, or facing it for the potential synthesis). Progress: steps of the
// mesh, for abort.
// Raises "Invalid curve encountered (probably less than 2 data points)" without
// copies or with a curve of fewer than two points, "There are no values to
// process" when the plots' processing windows share no abscissa, "Ballon
// assembly failed" when the result is no balloon.
void AssembleBallon(const std::vector<TCurveDataListGraph*>& Copies, const TBallonAssemblySettings& Settings,
                    TCurveDataListBase& Result, const TProcessProgressEvent& Progress,
                    const std::function<void(int32_t Steps)>& StepsTotal = {});

}  // namespace kelo
