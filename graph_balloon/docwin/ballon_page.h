#pragma once
// TBallonPagePanel: what one balloon page of the balloon document window shows:
// the page's balloon list, a balloon graph showing it and a slider choosing the
// abscissa (for example the frequency) shown. Imports of balloon data sets fill
// the list through the graph (the panel is the graph's balloon host).
//
// The window reaches the panel only through the operations below, so the page
// can grow (projection contour, curve views) without the window changing.
//
// Stored block (version 1): the balloon list's block, then the graph's block.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transfer/graphs/contour_targets.h"

class QLabel;
class QMenu;
class QSlider;

namespace kelo {

class TCurveDataListBallon;
class TQGraph_Base;
class TQGraph_Ballon;
class TQGraph_Contour;
class TQStreamer;

constexpr int32_t BallonPageBlockVersion = 1;

class TBallonPagePanel : public QWidget, public IBalloonImportWindow {
 public:
  TBallonPagePanel(QWidget* Parent, bool Loading);
  ~TBallonPagePanel() override;

  TQGraph_Ballon* Graph() const { return FGraph; }
  TCurveDataListBallon& List() const { return *FList; }
  QSlider* AbscissaSlider() const { return FSlider; }
  // The projection contour of the page; none yet.
  TQGraph_Contour* Contour() const { return nullptr; }
  void SetPopupMenu(QMenu* BallonMenu);

  // The index of the list's abscissa point shown (-1 without data).
  int32_t ShownIndex() const;
  void ShowAbscissaIndex(int32_t Index);

  // ---- IBalloonImportWindow
  TCurveDataListBase& BalloonData() override;
  void ClearData() override;
  // The balloon rebuilt from the list's directions, shown at the chosen abscissa.
  void DataChanged() override;
  void NotifyGraphsChanged() override;

  // ---- for the window
  TQGraph_Base* GetFocusedGraph() const;
  bool OwnsGraph(const TQGraph_Base* Graph) const;
  bool HasGraphWithStamp(uint64_t Stamp) const;
  void AddGraphsToList(std::vector<TQGraph_Base*>& List) const;
  void SetDataTitle(const std::string& Text);
  void AddHistoryLine(const std::string& Text);
  // Fills the list with test balloon Type (see MakeTestBalloonList) and shows it.
  void LoadTestBalloon(int32_t Type);
  // Data and graph settings of another panel.
  void AssignFrom(const TBallonPagePanel& Source);
  void ClearModified();

  void SaveToStream(TQStreamer& S) const;
  // A damaged block raises the file-reading error and leaves the list as it was.
  void LoadFromStream(TQStreamer& S, bool Apply);
  // The content of the block alone (the list, then the graph).
  void SaveContent(TQStreamer& S) const;
  void LoadContent(TQStreamer& S, bool Apply);
  void AfterLoad(bool Apply);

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
