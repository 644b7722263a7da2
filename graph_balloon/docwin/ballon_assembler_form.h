#pragma once
// "Balloon Assembler": the list of contour plots a balloon window assembles
// its balloon from, the assembling type and the meshing. Plots come in by the
// Add button (the contour window selected in the project tree) or by dragging
// a graph of a contour page onto the dialog. Apply starts the assembly in the
// balloon window; the dialog works on a copy of the window's settings.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/docwin/calcbase.h"
#include "graph_balloon/docwin/ballon_assembler.h"

class QComboBox;
class QLabel;
class QMimeData;
class QPushButton;
class QTableWidget;

namespace kelo {

class TForm_ContourGraph;
class TYDNEdit;

// The document windows the assembler looks plots up in (the main window's
// windows; tests set their own).
std::function<std::vector<TForm_Wek_Base*>()>& AssemblerWindowList();

class TForm_BallonAssembler : public TForm_CalcBase {
 public:
  TForm_BallonAssembler(TForm_Wek_Base* Window, TCalcTarget* Target);

  QPushButton* Button_Add;
  QPushButton* Button_Update;
  QPushButton* Button_Remove;
  QComboBox* Combo_AssemblingType;
  QLabel* Label_Param;
  QLabel* Label_Param_U;
  TYDNEdit* NEd_Param;
  TYDNEdit* NEd_AnglularRes;
  QComboBox* Combo_MeshType;
  QTableWidget* Grid;

  void SetParams(const TBallonAssemblerData& Settings);
  void GetParams(TBallonAssemblerData& Settings);
  bool ValidateInput() override;
  const TBallonAssemblerData& Working() const { return FData; }

  void UpdateParamControls();
  void FillGrid();
  void Button_Add_Click();
  void Button_Update_Click();
  void Button_Remove_Click();
  // A contour page into the list (added, or refreshed when listed).
  void AddPage(TForm_ContourGraph& Page);
  // A drop: a graph drag whose graph lies on a contour page; true when taken.
  bool AcceptsDrop(const QMimeData* Data) const;
  bool DropData(const QMimeData* Data);

 protected:
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  TForm_ContourGraph* pageOfDrop(const QMimeData* Data) const;

  TBallonAssemblerData FData;
  bool FFilling = false;
};

}  // namespace kelo
