#pragma once
// The two "Marker" dialogs in which the user types the position of a new or an
// existing marker: TForm_MarkerGraph (the x value of a line marker) and
// TForm_MarkerContour (a cross in the x-y plane or a level marker on the z
// axis of a contour graph). Units, limits and start values come from the
// graph's information record.
#include <cstdint>

#include "foundation/ui/forms.h"
#include "graph/base/qgraph_base.h"
#include "graph/marker/marker_items.h"

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace kelo {

class TYDNEdit;

// The middle of a range as the scale shows it: arithmetic on linear-like
// scales, geometric on logarithmic ones.
double MarkerRangeCentre(const TRange& Range, int32_t ScaleType);

class TForm_MarkerGraph : public TForm_HelpBase {
 public:
  explicit TForm_MarkerGraph(QWidget* Parent = nullptr);

  void SetupEdit(const TMarkerPosRec& Pos, const TGraphInfoRec& Info);
  // Starts at the centre of the x range; without markers the edit starts empty.
  void SetupNew(const TGraphInfoRec& Info, int32_t MarkerCount);
  void GetPosition(TMarkerPosRec& Pos);

  QLabel* Label_x;
  TYDNEdit* YDNEdit_x;
  QLabel* Label_x_U;
  QDialogButtonBox* DialogButtons;

  // Closes with OK only when the edits of the chosen kind are valid.
  void accept() override;
};

class TForm_MarkerContour : public TForm_HelpBase {
 public:
  explicit TForm_MarkerContour(QWidget* Parent = nullptr);

  void SetLimits(const TGraphInfoRec& Info);
  // TypeCode 1 edits a cross, 3 a level marker.
  void SetupEdit(int32_t TypeCode, const TMarkerPosRec& Pos, const TGraphInfoRec& Info);
  void SetupNew(const TGraphInfoRec& Info, int32_t CrossCount, int32_t LevelCount);
  int32_t GetMarkerType() const;
  // Also remembers the type chosen for the next new marker.
  void GetNewMarker(int32_t& TypeCode, TMarkerPosRec& Pos);
  void GetPosition(TMarkerPosRec& Pos);

  // The type offered first by a new-marker dialog: 0 cross, 1 level marker.
  static int32_t RememberedType();
  static void SetRememberedType(int32_t Index);

  QGroupBox* Radio_Type;
  QRadioButton* Radio_Cross;
  QRadioButton* Radio_Level;
  QGroupBox* Group_Cross;
  QLabel *Label_x, *Label_x_U, *Label_y, *Label_y_U;
  TYDNEdit *NEd_x, *NEd_y;
  QGroupBox* Group_LevelLegend;
  QLabel *Label_z, *Label_z_U, *Label_ContourLevelMarker;
  TYDNEdit* NEd_z;
  QDialogButtonBox* DialogButtons;

  // Type choice index: 0 cross, 1 level marker.
  int32_t TypeIndex() const;
  void SetTypeIndex(int32_t Index);

  // Closes with OK only when the edits of the chosen type are valid.
  void accept() override;

 private:
  void Radio_Type_Click();
  bool typeRadioShown() const;
};

}  // namespace kelo
