#pragma once
// Window messages of graph controls, carried as Qt events whose type is the
// message number.
#include <QEvent>
#include <cstdint>

namespace kelo {

enum : uint32_t {
  wm_GraphColourDialog = 0x8801,  // legend list -> graph
  wm_GraphRebuild = 0x8803,       // posted to itself after a resize
  wm_GraphDialog = 0x8805,        // lParam 0 range, 1 layout, 2 style manager; wParam the page
  wm_GraphAxisReset = 0x8806,
  wm_GraphLegendsDialog = 0x8807,
  wm_GraphDeselectAll = 0x880E,
};

class TGraphMessageEvent : public QEvent {
 public:
  TGraphMessageEvent(uint32_t Msg, int64_t WParam, int64_t LParam)
      : QEvent(static_cast<QEvent::Type>(Msg)), Msg(Msg), WParam(WParam), LParam(LParam) {}
  uint32_t Msg;
  int64_t WParam;
  int64_t LParam;
  int64_t Result = 0;
};

}  // namespace kelo
