#pragma once
// The list of selectable colour maps of the contour and balloon layout dialogs:
// each map drawn as its colour bar, "Selected" on the map in use.
#include <functional>
#include <string>
#include <vector>

#include "graph/colour/contour_color.h"

class QListWidget;
class QPushButton;

namespace kelo {

// Draws List's rows as the maps of Maps (rows without a map as text); Working is
// the map in use. Both must outlive the list.
void InstallColorMapDrawer(QListWidget* List, const std::vector<const TContourColor*>& Maps,
                           const TContourColor& Working);

// Fills List with Working, the internal maps and the file's maps (ItemMaps: the map
// of each row, null for headers), keeping the top row and the selection where they
// still exist. True when the selected row holds a map.
bool FillColorMapListWidget(QListWidget* List, std::vector<const TContourColor*>& ItemMaps,
                            const TContourColor& Working, const TContourColorList& Internal,
                            const TContourColorList& FileMaps, const std::string& FileName);

// Select is enabled on rows that hold a map (ItemMaps as filled above); it and a
// double click on such a row run SelectMap.
void ConnectColorMapList(QListWidget* List, QPushButton* Select, const std::vector<const TContourColor*>& ItemMaps,
                         std::function<void()> SelectMap);

}  // namespace kelo
