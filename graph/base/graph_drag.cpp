#include "graph/base/graph_drag.h"

#include "graph/base/qgraph_base.h"

namespace kelo {

TGraphDragObj::TGraphDragObj(QWidget* Source) : source_(Source) { setData(GraphDragMimeType, QByteArray()); }

TQGraph_Base* TGraphDragObj::SourceGraph() const { return dynamic_cast<TQGraph_Base*>(source_.data()); }

bool IsGraphDragObject(const QMimeData* Object) { return dynamic_cast<const TGraphDragObj*>(Object) != nullptr; }

}  // namespace kelo
