#pragma once
// TAnnotParamClass: the look, text and document of an annotation box. It is
// the content of an annotation and of an annotation style, and travels with
// graphs, projects and the graph-items clipboard in its own versioned block.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph/annot/annot_text.h"

namespace kelo {

class TQGraph_Base;
class TQStreamer;
class TAnnotTextView;

constexpr int32_t AnnotParamBlockVersion = 5;
// The identifier stored before the document bytes; a document under another one is dropped.
inline constexpr const char* AnnotDocumentIdent = "Tumlex KeloEditor 000 1.000";
// Documents come from files and the clipboard: larger ones are refused as damaged.
constexpr int64_t MaxAnnotDocumentBytes = int64_t(64) << 20;

enum : int32_t { ah_Left = 0, ah_Center = 1, ah_Right = 2 };
enum : int32_t { av_Top = 0, av_Center = 1, av_Bottom = 2 };
// Background: the graph area's colour, the own colour, none.
enum : int32_t { abm_Graph = 0, abm_Own = 1, abm_Transparent = 2 };
// An own background colour that follows the graph area's (the colour box's "As graph").
constexpr TColor clAnnotAsGraph = 0x20000000;
// Frame: the graph frame's colour, the own colour, none.
enum : int32_t { afm_Graph = 0, afm_Own = 1, afm_None = 2 };
enum : int32_t { ash_Rectangle = 0, ash_RoundRect = 1, ash_Ellipse = 2, ash_Circle = 3 };

class TAnnotParamClass {
 public:
  explicit TAnnotParamClass(const std::string& Name = {});

  std::string StyleName;
  std::string Text;
  std::vector<uint8_t> Document;  // the rich-text document as stored; empty: plain Text
  int32_t HAlign = ah_Center;
  int32_t VAlign = av_Center;
  int32_t FontScale = 100;  // per cent of the reference font size
  bool UseOwnFont = false;
  std::string FontName;
  TColor BackColor = clWhite;
  int32_t BackMode = abm_Graph;
  int32_t FrameMode = afm_Graph;
  int32_t Shape = ash_Rectangle;
  TColor FrameColor = clBlack;
  int32_t FrameWidth = 1;  // pixels at the layout's nominal font size
  double RelWidth = 0.2;   // of the plot width
  double RelHeight = 0.2;  // of the plot height

  bool HasFrame() const { return FrameMode != afm_None; }
  bool IsTransparent() const { return BackMode == abm_Transparent; }
  bool IsCircular() const { return Shape == ash_Circle; }

  // The defaults; Text := Name, "1" when empty. StyleName stays.
  void Reset(const std::string& Name);
  void SaveToStream(TQStreamer& Streamer) const;
  // A damaged block raises the streamer's error and leaves the object as it was.
  // DroppedDocument (when given) tells whether stored document bytes were dropped
  // because their identifier was not the document's.
  void LoadFromStream(TQStreamer& Streamer, bool* DroppedDocument = nullptr);
  // Everything, document included, copied through a memory stream.
  void Assign(const TAnnotParamClass& Source);
  // Three-way merge of a style change: a look field takes New's value where it
  // still equals Old's. Text, document, style name and size are not merged;
  // Partial makes no difference here.
  void MergeChanges(const TAnnotParamClass& New, const TAnnotParamClass& Old, bool Partial);
  // Every stored field equal.
  bool IsSame(const TAnnotParamClass& Other) const;
  // The graph area's colour (graph owners with background mode 0 or 2), else
  // BackColor (white for "none").
  TColor GetBackgroundColour(const TQGraph_Base* Owner) const;

  // The view takes the font, size and alignments. ForEditor: the view is the
  // annotation editor's, sized at the layout's nominal font size.
  void ApplyToView(TAnnotTextView& View, const TQGraph_Base* Owner, bool ForEditor) const;
  // The stored document, or Text as plain text when there is none (or it cannot be read).
  void LoadIntoView(TAnnotTextView& View) const;
  // Document and Text from the view.
  void SaveFromView(const TAnnotTextView& View);
  // The font, size and alignments the text is set in.
  TAnnotTextFormat TextFormat(const TQGraph_Base* Owner, bool ForEditor) const;
  // The font size in points the text is set in.
  int32_t TextFontSize(const TQGraph_Base* Owner, bool ForEditor) const;
};

}  // namespace kelo
