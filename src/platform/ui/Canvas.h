#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

class Camera;

/// A rectangle laid out in its parent's rectangle, as UI does it: anchors (0..1 of the parent)
/// and offsets, in canvas units, with y up from the parent's bottom left.
class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;  // of the pivot, from the anchors' reference point
  Vec2 sizeDelta{100, 100};

  void Describe(FieldReader& f) override;

  /// The rectangle (x, y from the bottom left, width, height) in canvas units.
  struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
  };
  Rect WorldRect() const;
};

/// The root of a tree of UI elements. A camera canvas is drawn through the main camera behind
/// the world; an overlay canvas is drawn on top of it. Canvas units are screen pixels, or, with
/// scaleWithScreen, pixels of the reference resolution scaled to the screen's height.
class Canvas final : public Component {
 public:
  enum class RenderMode { Overlay, Camera };
  RenderMode renderMode = RenderMode::Overlay;
  bool scaleWithScreen = false;
  Vec2 referenceResolution{1920, 1080};
  int sortingOrder = 0;

  void Describe(FieldReader& f) override;
  void SetCamera(Camera* camera) { cameraSet = camera != nullptr; }
  bool HasCamera() const { return cameraSet; }

  /// Canvas units per screen pixel's inverse: screen pixels per canvas unit.
  float ScaleFactor(Vec2 screen) const;
  /// The canvas's own rectangle, in canvas units.
  RectTransform::Rect RootRect(Vec2 screen) const;

 private:
  bool cameraSet = false;
};

/// A picture in a rectangle of a canvas (PNG or SVG under assets/pictures), tinted by `color`.
/// `wrapOffset` (a fraction of the width) slides the picture to the left inside its rectangle,
/// what leaves on the left coming back on the right: a picture that tiles scrolls in place.
class Image final : public Component {
 public:
  std::string sprite;
  Color color;
  float wrapOffset = 0;

  void Describe(FieldReader& f) override;
};

/// The pixel size of a picture under assets/pictures, read once; (0, 0) when it cannot be read.
Vec2 PictureSize(const std::string& path);

}  // namespace miro
