#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

class Camera;
class Canvas;

/// A rectangle laid out in its parent's rectangle, as UI does it: anchors (0..1 of the parent)
/// and offsets, in canvas units, with y up from the parent's bottom left.
///
///   anchors equal (anchorMin == anchorMax): a rectangle of size sizeDelta whose pivot sits at
///   anchoredPosition from the anchor point;
///   anchors apart: the rectangle stretches with the parent, sizeDelta is added to the span.
class RectTransform final : public Component {
 public:
  static constexpr float kMaxFraction = 100;  // anchors and pivot, in parts of a rectangle

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;  // of the pivot, from the anchors' reference point
  Vec2 sizeDelta{100, 100};

  void Describe(FieldReader& f) override;

  using Rect = miro::Rect;
  /// The rectangle (x, y from the bottom left, width, height) in units of its canvas.
  Rect WorldRect() const;
  /// The same, given the rectangle of its parent (what WorldRect works out first): a walk down
  /// the tree passes each element's rectangle on to its children instead.
  Rect WorldRectIn(Rect parent) const;
  /// The rectangle in screen pixels, x and y from the top left as the pointer reads them.
  Rect ScreenRect() const;
  /// The canvas this rectangle is drawn on (the nearest up the tree), or nullptr.
  Canvas* GetCanvas() const;

  /// Width and height of the rectangle, in canvas units.
  Vec2 Size() const;
  /// Makes the rectangle this size whatever its anchors (changes sizeDelta only).
  void SetSize(Vec2 size);
  /// Where the pivot is on the canvas, in canvas units.
  Vec2 Position() const;
  /// Puts the pivot at this place on the canvas (changes anchoredPosition only).
  void SetPosition(Vec2 canvasPoint);

 private:
  Rect parentRect() const;
};

/// The root of a tree of UI elements. A camera canvas is drawn through the main camera behind
/// the world; an overlay canvas is drawn on top of it. Canvas units are screen pixels, or, with
/// scaleWithScreen, pixels of the reference resolution scaled to the screen: `match` 0 follows
/// the screen's width, 1 its height (the default), values between blend the two.
class Canvas final : public Component {
 public:
  enum class RenderMode { Overlay, Camera };
  RenderMode renderMode = RenderMode::Overlay;
  bool scaleWithScreen = false;
  Vec2 referenceResolution{1920, 1080};
  float match = 1;
  int sortingOrder = 0;

  void Describe(FieldReader& f) override;
  void SetCamera(Camera* camera) { cameraSet = camera != nullptr; }
  bool HasCamera() const { return cameraSet; }

  /// Screen pixels per canvas unit.
  float ScaleFactor(Vec2 screen) const;
  /// The canvas's own rectangle, in canvas units.
  Rect RootRect(Vec2 screen) const;
  /// A screen pixel (origin top left) as a point of this canvas (origin bottom left).
  Vec2 ScreenToCanvas(Vec2 pixel, Vec2 screen) const;

 private:
  bool cameraSet = false;
};

/// What every visible UI element has: a tint whose alpha fades it, and whether a pointer that
/// lands on it hits it (the UI event system's ray cast sees only those that do).
class Graphic : public Component {
 public:
  Color color;
  bool raycastTarget = true;

  void Describe(FieldReader& f) override;
};

/// A picture in a rectangle of a canvas (PNG or SVG under assets/pictures), tinted by `color`.
/// With no picture it is a plain rectangle of its colour. `wrapOffset` (a fraction of the width)
/// slides the picture to the left inside its rectangle, what leaves on the left coming back on
/// the right: a picture that tiles scrolls in place.
class Image final : public Graphic {
 public:
  std::string sprite;
  /// Keeps the picture's proportions inside the rectangle.
  bool preserveAspect = false;
  float wrapOffset = 0;

  void Describe(FieldReader& f) override;
};

/// Clips what its children draw (and where pointers hit them) to its own rectangle.
class Mask final : public Component {
 public:
  /// The clipping follows the mask's rectangle at every frame: resizing it is all it takes.
  void Describe(FieldReader& f) override;
};

/// The pixel size of a picture under assets/pictures, read once; (0, 0) when it cannot be read.
Vec2 PictureSize(const std::string& path);

/// Whether an element is shown: its object is active up the tree, its canvas is enabled, its
/// graphics (if it has any) are not all disabled or transparent, and no mask above it clips it
/// away entirely.
bool IsShown(const RectTransform& rect);
/// The part of the screen (pixels, y down) that the masks above an element leave visible, or
/// the whole screen.
Rect ClipRectOf(const RectTransform& rect);

}  // namespace miro
