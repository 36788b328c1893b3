#pragma once

#include <string_view>
#include <utility>

#include "platform/core/Fields.h"

namespace miro {

/// The standard easing curves. Each maps the share of a tween's time that has passed (0..1) to
/// the share of the way its value has gone: 0 at 0 and 1 at 1; back and elastic curves overshoot
/// in between.
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// The curve of a tween that names none: it starts quickly and settles gently, which reads well
/// for UI that moves or fades.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// The eased share for t in 0..1 (t is clamped).
float Evaluate(Ease ease, float t);

template <>
struct EnumNames<Ease> {
  static constexpr std::pair<std::string_view, Ease> values[] = {
      {"Linear", Ease::Linear},           {"InSine", Ease::InSine},
      {"OutSine", Ease::OutSine},         {"InOutSine", Ease::InOutSine},
      {"InQuad", Ease::InQuad},           {"OutQuad", Ease::OutQuad},
      {"InOutQuad", Ease::InOutQuad},     {"InCubic", Ease::InCubic},
      {"OutCubic", Ease::OutCubic},       {"InOutCubic", Ease::InOutCubic},
      {"InQuart", Ease::InQuart},         {"OutQuart", Ease::OutQuart},
      {"InOutQuart", Ease::InOutQuart},   {"InQuint", Ease::InQuint},
      {"OutQuint", Ease::OutQuint},       {"InOutQuint", Ease::InOutQuint},
      {"InExpo", Ease::InExpo},           {"OutExpo", Ease::OutExpo},
      {"InOutExpo", Ease::InOutExpo},     {"InCirc", Ease::InCirc},
      {"OutCirc", Ease::OutCirc},         {"InOutCirc", Ease::InOutCirc},
      {"InBack", Ease::InBack},           {"OutBack", Ease::OutBack},
      {"InOutBack", Ease::InOutBack},     {"InElastic", Ease::InElastic},
      {"OutElastic", Ease::OutElastic},   {"InOutElastic", Ease::InOutElastic},
      {"InBounce", Ease::InBounce},       {"OutBounce", Ease::OutBounce},
      {"InOutBounce", Ease::InOutBounce},
  };
};

}  // namespace miro
