#pragma once
// The drag object of a drag started from a graph: the payload carries the
// graph itself under a private MIME type, so drop targets in the program know
// where the drag came from. A graph destroyed during the drag is forgotten.
#include <QMimeData>
#include <QPointer>

namespace kelo {

class TQGraph_Base;

// The private MIME type of drags between the program's own windows.
inline constexpr const char* GraphDragMimeType = "application/x-kelo-graph-drag";

class TGraphDragObj : public QMimeData {
 public:
  explicit TGraphDragObj(QWidget* Source);
  // The dragged control when it is a graph (and still alive), else none.
  virtual TQGraph_Base* SourceGraph() const;
  QWidget* Source() const { return source_.data(); }

 private:
  QPointer<QWidget> source_;
};

bool IsGraphDragObject(const QMimeData* Object);

}  // namespace kelo
