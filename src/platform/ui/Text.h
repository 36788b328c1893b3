#pragma once

#include <string>

#include "platform/ui/Canvas.h"

namespace miro {

/// A text label in a rectangle of a canvas, drawn with a TrueType font (SDL2_ttf). Glyphs that
/// the font lacks come from the fallback fonts (assets/fonts/fonts.json lists them), so names in
/// any script show. Sizes are in canvas units and scale with the canvas.
///
///   {"type": "Text", "text": "0", "fontSize": 64, "alignment": "MiddleRight",
///    "color": [1, 1, 1, 1], "outlineWidth": 4, "outlineColor": [0.2, 0.1, 0.3, 1]}
///
/// A label is not a ray cast target unless told (`raycastTarget`), so text over a button does
/// not take its taps.
class Text final : public Graphic {
 public:
  static constexpr float kMaxFontSize = 1000;  // canvas units; also outlines and shadows
  static constexpr float kMaxLineSpacing = 100;

  enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
  };

  Text() { raycastTarget = false; }

  /// UTF-8; '\n' starts a new line.
  std::string text;
  /// A font file under assets/fonts; empty for the default font.
  std::string font;
  float fontSize = 48;
  Alignment alignment = Alignment::MiddleCenter;
  /// Line height as a share of the font's own.
  float lineSpacing = 1;
  /// Shrinks the text to fit the rectangle's width when it is wider.
  bool shrinkToFit = false;
  /// A ring of this width around every glyph (0: none), for legibility over a moving picture.
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 1};
  /// A copy of the text behind it at this offset (0, 0: none); y is up.
  Vec2 shadowOffset;
  Color shadowColor{0, 0, 0, 0.5f};

  void Describe(FieldReader& f) override;
  const std::string& GetText() const { return text; }
  /// The pixel size of the font the label was last drawn at (after shrinkToFit), or 0 before
  /// it has been drawn: what the player reads.
  int DrawnPixelSize() const { return drawnPixelSize; }
  void SetText(std::string value) { text = std::move(value); }

 private:
  friend class UiRenderer;
  mutable int drawnPixelSize = 0;
};

/// The code points of UTF-8 text; a broken sequence reads as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace miro
