#pragma once
// "Create Contour": a contour made from a formula system in the run-time
// variables "x" and "y", sampled over two ranges, or the formula system of a
// contour made that way. Opened from a balloon window, the same dialog edits a
// balloon's formula instead: the balloon mesh (kind, resolution and radius of
// the directions) takes the place of the y entries, and the formula sees the
// abscissa ("Absc" or "x"), the radius "r" and the angles "theta" and "phi".
//
// The window creates the dialog once, calls LoadFromGraph with the creation
// record of its contour graph and shows it; on OK it takes the entries with
// GetParams, stores them in that record and starts the creation thread.
#include <functional>
#include <memory>
#include <string>

#include "proc_core/core/create_descriptors.h"
#include "proc_core/dialogs/calc_dialog_base.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace kelo {

class IBallonCreateTarget;
class IContourCreateTarget;
class IProcThreadHost;
class TForm_NumParser;

class TForm_CreateContour : public TForm_CalcBase {
 public:
  TForm_CreateContour(TForm_Wek_Base* Window, TCalcTarget* Target, bool Ballon);
  ~TForm_CreateContour() override;

  bool BallonMode() const { return FBallon; }
  // Shows the descriptor stored in Rec (null or none stored: the defaults).
  void LoadFromGraph(const TCurveUserParamRec* Rec);
  void GetParams(TWekCreateContourObject& D);
  void GetParams(TWekCreateBallonObject& D);
  bool ValidateInput() override;
  std::string GetVariableNames() const;

  QLabel* Label_Info;
  TYDNEdit* NEd_XMin;
  TYDNEdit* NEd_XMax;
  TYDNEdit* NEd_Nx;
  QComboBox* Combo_xAxisType;
  QGroupBox* Group_YAxis;
  TYDNEdit* NEd_YMin;
  TYDNEdit* NEd_YMax;
  TYDNEdit* NEd_Ny;
  QComboBox* Combo_yAxisType;
  QGroupBox* Group_Mesh;
  QComboBox* Combo_MeshKind;
  TYDNEdit* NEd_MeshAngle;
  TYDNEdit* NEd_MeshFactor;
  QComboBox* Combo_DomainType;
  QComboBox* Combo_LevelType;
  QCheckBox* Check_ForceReal;
  QCheckBox* Check_Angular;
  TForm_NumParser* Editor;
  QLabel* Label_Error;

 protected:
  void showEvent(QShowEvent* E) override;

 private:
  void getBase(TWekCreateCurveObject& D);
  void showBase(const TWekCreateCurveObject& D);
  bool FBallon;
  bool FLoading = false;
};

// Shows Window's creation dialog (its further dialog): made on first use in
// the given mode and filled from Rec, later only shown again with the entries
// as the user left them. OK while no thread runs calls Start; OK while one
// runs (the button reads "Stop") stops it. False while a thread runs.
bool OpenCreateContourDialog(TForm_Wek_Base& Window, bool Ballon, const TCurveUserParamRec* Rec,
                             std::function<void(TForm_CreateContour& Dialog)> Start);

// Store D in the target's creation record and start the creation thread as
// Window's processing thread (Host: the window's status pane and progress
// bar); Dialog, when given, shows its stop button meanwhile. Window-specific
// set-up of the graph (axes, units, range flags) comes before.
void StartCreateContour(TForm_Wek_Base& Window, IProcThreadHost& Host, std::unique_ptr<IContourCreateTarget> Target,
                        const TWekCreateContourObject& D, TForm_CalcBase* Dialog);
void StartCreateBallon(TForm_Wek_Base& Window, IProcThreadHost& Host, std::unique_ptr<IBallonCreateTarget> Target,
                       const TWekCreateBallonObject& D, TForm_CalcBase* Dialog);

}  // namespace kelo
