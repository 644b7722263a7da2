#pragma once
// What the colour lists and colour-map choosers of the style editors and the
// contour and balloon dialogs draw, and the clipboard of one HSL colour.
#include <cstdint>
#include <string>

#include "foundation/core/types.h"
#include "graph/colour/contour_color.h"
#include "graph/colour/hsl_color.h"

namespace kelo {

class GraphCanvas;

// The mark on the entry being edited: a black filled circle 6 pixels across,
// centred in Rect (right and bottom outside); the brush colour is put back.
void DrawListItemMarkFrame(GraphCanvas& Canvas, const TRect& Rect);

// State bits of an owner-drawn list item.
enum : int32_t { odSelected = 1 };

// One item of a colour-map chooser in Rect (right and bottom outside): a header
// (no map) as text; a map as its colour bar with the map's name and the item's
// display text drawn in the bar's inverted colours. Errors draw what they may.
void DrawContourColorItem(GraphCanvas& Canvas, const TRect& Rect, int32_t State, const TContourColor* Map,
                          const std::string& Text);

// The HSL colour as plain text on the clipboard.
void CopyHSLObjectToClipboard(const THSLObject& Object);
// Reads clipboard text headed "__HSLObject__" into Object; false (nothing
// changed) for other contents. Bad numbers raise as THSLObject::PasteFromText.
bool PasteHSLObjectFromClipboard(THSLObject& Object);

}  // namespace kelo
