#include "platform/render/SpriteRenderer.h"

#include "platform/core/Fields.h"

namespace miro {

void SpriteRenderer::Describe(FieldReader& f) {
  f.Picture("sprite", sprite);
  f.Field("color", color);
  f.Field("order", order, -bounds::kOrder, bounds::kOrder);
  f.Field("size", size, 0, bounds::kCoordinate);
  f.Field("pivot", pivot, -bounds::kCoordinate, bounds::kCoordinate);
  f.Field("flipX", flipX);
}

}  // namespace miro
