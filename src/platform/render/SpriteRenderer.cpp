#include "platform/render/SpriteRenderer.h"

#include "platform/core/Fields.h"

namespace miro {

void SpriteRenderer::Describe(FieldReader& f) {
  f.Field("sprite", sprite);
  f.Field("color", color);
  f.Field("order", order);
  f.Field("size", size);
  f.Field("pivot", pivot);
  f.Field("flipX", flipX);
}

}  // namespace miro
