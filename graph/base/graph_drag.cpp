/*
 * Ties a drag to the graph it started from in two ways: a guarded pointer to the source widget and
 * the graph's stamp as decimal text in the payload.
 */
#include "graph/base/graph_drag.h"

#include "graph/base/graph_drag_stamp.h"

#include "graph/base/qgraph_base.h"

namespace kelo {

TGraphDragObj::TGraphDragObj(QWidget* Source) : source_(Source) {
  const TQGraph_Base* g = dynamic_cast<const TQGraph_Base*>(Source);
  // The empty payload of a source that is no graph fails the number parse, so DraggedGraphStamp
  // answers 0 for it.
  setData(GraphDragMimeType, g ? QByteArray::number(static_cast<qulonglong>(g->Stamp)) : QByteArray());
}

TQGraph_Base* TGraphDragObj::SourceGraph() const { return dynamic_cast<TQGraph_Base*>(source_.data()); }

bool IsGraphDragObject(const QMimeData* Object) { return dynamic_cast<const TGraphDragObj*>(Object) != nullptr; }

uint64_t DraggedGraphStamp(const QMimeData* Object) {
  if (!Object || !Object->hasFormat(GraphDragMimeType)) return 0;
  bool ok = false;
  const qulonglong v = Object->data(GraphDragMimeType).trimmed().toULongLong(&ok);
  return ok ? static_cast<uint64_t>(v) : 0;
}

}  // namespace kelo
