/*
 * Ties a sprite's authored fields to the names, bounds and help texts they are read with.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/Fields.h"

namespace miro {

void SpriteRenderer::Describe(FieldReader& f) {
  f.Picture("sprite", sprite);
  f.Means("the picture, under pictures/");
  f.Field("color", color);
  f.Means("a tint over the picture");
  f.Field("order", order, -bounds::kOrder, bounds::kOrder);
  f.Means("drawing order: higher draws over lower");
  // The range starts at 0 so that the default [0, 0], the picture's own size, stays valid.
  f.Field("size", size, 0, bounds::kCoordinate);
  f.Means("cells wide and high it is drawn");
  f.Field("pivot", pivot, -bounds::kCoordinate, bounds::kCoordinate);
  f.Means("the point of the picture at the object's point: 0 to 1 from its left and bottom");
  f.Field("flipX", flipX);
  f.Means("true: drawn mirrored");
}

}  // namespace miro
