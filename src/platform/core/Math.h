#pragma once

#include <cmath>

namespace miro {

struct Vec2 {
  float x = 0;
  float y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2 a, Vec2 b) = default;
  friend bool operator!=(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  Vec2 xy() const { return {x, y}; }
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
};

/// Colour with float channels in 0..1.
struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
  friend bool operator==(Color a, Color b) = default;
};

/// An axis-aligned rectangle: x, y of its lower-left corner (or upper-left, where y runs down;
/// each use says which), width and height.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  /// The overlap of two rectangles; width or height 0 when they do not meet.
  Rect Intersect(const Rect& o) const {
    const float x0 = x > o.x ? x : o.x;
    const float y0 = y > o.y ? y : o.y;
    const float x1 = XMax() < o.XMax() ? XMax() : o.XMax();
    const float y1 = YMax() < o.YMax() ? YMax() : o.YMax();
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  }
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect& a, const Rect& b) = default;
};

inline float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}

}  // namespace miro
