#pragma once

#include <SDL.h>

#include "platform/core/Math.h"

namespace miro::detail {

/// A colour channel (0..1) as SDL's byte.
inline Uint8 Byte(float v) {
  return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f);
}

}  // namespace miro::detail
