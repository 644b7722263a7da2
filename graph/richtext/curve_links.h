#pragma once
// Curve-legend links in rich text: an inline object tagged "CDID=<stamp>" that
// a curve graph draws as the curve's legend sample; without a graph (or
// without the curve) it shows "_____". The tag survives saving and loading;
// after a project is loaded with new curve stamps RebindCurveLinks points the
// links at the curves' new stamps.
#include <QRect>
#include <QTextCharFormat>
#include <QTextFormat>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QTextCursor;
class QTextDocument;

namespace kelo {

class TCurveDataBase;
class TCurveDataListBase;
class TQRichViewEdit;
class TRichDocument;
class TRVStyle;

// The object type of curve links in char formats.
constexpr int CurveLinkObjectType = 0x1000 + 1;  // QTextFormat::UserObject + 1
// The text a link stands for, and the name of its tags.
extern const char* const SCurveLinkText;  // "_____"
extern const char* const SCurveLinkTagName;  // "CDID"

// "CDID=<stamp>".
std::string MakeCurveLinkTag(int64_t Stamp);
// True when Tag is not empty and its part before the first "=" is "CDID"
// (any letter case); Value is the text after the "=".
bool IsCurveLinkTag(const std::string& Tag, std::string& Value);
// A curve-link tag whose value is a whole number (the stamp).
bool CurveLinkStamp(const std::string& Tag, int64_t& Stamp);

// What a document's curve links are drawn with: the graph that shows the text.
class TCurveLinkHost {
 public:
  virtual ~TCurveLinkHost() = default;
  virtual bool HasCurve(int64_t Stamp) const = 0;
  // Draws the curve's legend sample into R (painter in document coordinates).
  virtual void DrawCurveLegend(QPainter& Painter, int64_t Stamp, const QRect& R, bool Selected) const = 0;
};

// Makes Doc lay out and draw curve links (once per document; TRichDocument and
// SetupDocumentEditor do it).
void InstallCurveLinkHandler(QTextDocument& Doc);
// The host Doc's links are drawn with (none: "_____"); the caller keeps it alive
// while it is set.
void SetCurveLinkHost(QTextDocument& Doc, const TCurveLinkHost* Host);
const TCurveLinkHost* CurveLinkHost(const QTextDocument& Doc);

// The char format of a link to Stamp on top of Base (text style, font).
QTextCharFormat CurveLinkFormat(const QTextCharFormat& Base, int64_t Stamp);
bool IsCurveLinkFormat(const QTextFormat& Format);
// The link's tag ("" for another format).
std::string TagOf(const QTextFormat& Format);

// Inserts " ", a link to Curve, " " and, when Text is not empty, Text and a
// line break, at the editor's caret in its current text style.
void InsertCurveLegend(TQRichViewEdit& Editor, const TCurveDataBase& Curve, const std::string& Text);
// Appends " ", a link to Curve, " " and Text to the last paragraph of a
// document being built, in text style TextStyleNo.
void AddCurveLegend(QTextDocument& Doc, const TRVStyle& Style, const TCurveDataBase& Curve, const std::string& Text,
                    int32_t TextStyleNo = 0);
void AddCurveLegend(TRichDocument& Doc, const TCurveDataBase& Curve, const std::string& Text);

struct TCurveLinkRef {
  int Position = 0;
  std::string Tag;
};
// The links of Doc in document order.
std::vector<TCurveLinkRef> CurveLinks(const QTextDocument& Doc);

// Rewrites every link: Map(stored stamp) gives the new stamp, or nothing when
// no curve matches; such links, and those whose value is not a number, become
// plain "_____" text without a tag. Answers the number of links changed.
int RebindCurveLinks(QTextDocument& Doc, const std::function<std::optional<int64_t>(int64_t)>& Map);
// Map: the curve of List whose StoredId equals the stamp gives its current Id.
int RebindCurveLinks(const TCurveDataListBase& List, QTextDocument& Doc);

// Gives every link the extent (width of "_____", half its height) in the
// font of text style 0.
void ResetCurveLinkExtents(QTextDocument& Doc, const TRVStyle& Style);
// The extent a link is laid out with.
QSizeF CurveLinkExtent(const QTextCharFormat& Format);

}  // namespace kelo
