#pragma once

#include <vector>

#include "platform/core/Handle.h"

namespace miro {
class Graphic;
class Object;
class Text;
}  // namespace miro

/// The pictures and labels under an object, faded together: each keeps its authored opacity (a
/// label's outline and shadow too) times the group's.
class GroupAlpha final {
 public:
  /// Takes the object's pictures and labels, and those of everything under it, as they are now.
  void Collect(miro::Object& root);
  void Apply(float alpha) const;

 private:
  struct Part {
    miro::Handle<miro::Graphic> graphic;
    miro::Handle<miro::Text> text;
    float color = 1, outline = 1, shadow = 1;
  };
  void collect(miro::Object& o);
  std::vector<Part> parts;
};
