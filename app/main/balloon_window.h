#pragma once
// The balloon document window (window kind 4) in its first form: the window's
// balloon list, one balloon graph showing it, and a slider that chooses the
// abscissa (for example the frequency) the balloon shows. Imports of balloon
// data sets fill the list through the graph (the window is the graph's balloon
// host). The pages of processing results, the projection contour and the two
// curve views of the full balloon window come on top of this.
//
// Stored section after the base window block: a version-1 block holding the
// balloon list's block, then the balloon graph's block.
#include <cstdint>
#include <memory>
#include <string>

#include "app/docwin/wek_base.h"
#include "transfer/graphs/contour_targets.h"

class QLabel;
class QSlider;

namespace kelo {

class TCurveDataListBallon;
class TQGraph_Ballon;

constexpr int32_t BallonWindowBlockVersion = 1;

class TForm_WekBallon : public TForm_Wek_Base, public IBalloonImportWindow {
 public:
  TForm_WekBallon(QWidget* MainWindow, int32_t CreateMode);
  ~TForm_WekBallon() override;

  TQGraph_Ballon* Graph() const { return FGraph; }
  TCurveDataListBallon& List() const { return *FList; }
  QSlider* AbscissaSlider() const { return FSlider; }
  // The index of the list's abscissa point shown (-1 without data).
  int32_t ShownIndex() const;
  void ShowAbscissaIndex(int32_t Index);

  // ---- IBalloonImportWindow
  TCurveDataListBase& BalloonData() override;
  void ClearData() override;
  // The balloon rebuilt from the list's directions, shown at the chosen abscissa.
  void DataChanged() override;
  void NotifyGraphsChanged() override;

  // ---- TForm_Wek_Base
  TQGraph_Base* GetActiveGraph() override;
  TQGraph_Base* GetGraphControl() override;
  TQGraph_Base* GetMainGraph() override;
  bool IsMainGraph(TQGraph_Base* Graph) override;
  bool IsShownGraphControl(QWidget* Control) override;
  bool ShowsGraphId(uint64_t Id) override;
  void CollectGraphControls(std::vector<TQGraph_Base*>& List) override;
  void SaveToStream(TQStreamer& S) override;
  bool LoadFromStream(TQStreamer& S, bool ApplyIds) override;
  void AfterLoad(bool Flag) override;

 private:
  void updateSlider();
  void showIndex(int32_t Index, bool TakeInfo);
  // The index nearest 1 kHz in the frequency domain, else the middle one.
  int32_t defaultIndex() const;

  std::unique_ptr<TCurveDataListBallon> FList;
  TQGraph_Ballon* FGraph = nullptr;
  QSlider* FSlider = nullptr;
  QLabel* FLabel = nullptr;
  bool FFilling = false;
};

}  // namespace kelo
