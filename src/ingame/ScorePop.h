#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace miro {
class RectTransform;
class Text;
}  // namespace miro

/// A "+N" that rises from where points were won and fades away: the template
/// "Effect/ScorePop" holds an overlay canvas with a label. Only a picture; the score itself is
/// kept by the score record. Points won close together in place and time stack: a pop that
/// would start over one still rising starts above it, so that each reads on its own.
class ScorePop final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// Shows `points` (when above 0) rising from the world point `at`.
  static void Show(int points, miro::Vec2 at);

 protected:
  void OnUpdate() override;

 private:
  miro::Handle<miro::Text> label;
  miro::Handle<miro::RectTransform> rect;
  float rise = 90;          // canvas units over its life
  float time = 0.8f;        // seconds of game time
  float stackSpacing = 52;  // canvas units between the lines of a stack
  float stackWidth = 150;   // pops closer than this across stack
  float age = 0;
  miro::Vec2 from;
  miro::Vec2 at;  // where it is now
};
