/*
 * Scrolls one area to the left and tells its caller when it has passed two x positions: one where
 * the next area is due, one where this one may go. Initalize works both out from the floor's size
 * and the view's width, so it has to run before either check.
 */
#include "stage/AreaBehaviour.h"

#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Runtime.h"
#include "stage/StageDefine.h"

void AreaBehaviour::Describe(miro::FieldReader& f) {
  f.Field("tilemapFloor", tilemapFloor);
}

void AreaBehaviour::OnCreate() {
  // Made before the colliders of the area's objects, which then go onto it.
  miro::Object& o = GetObject();
  if (!o.GetComponent<miro::RigidBody>()) {
    o.AddComponent<miro::RigidBody>(miro::BodyType::Static);
  }
}

void AreaBehaviour::Initalize() {
  sizeTilemap = GetSizeTilemap();
  IsAlreadyAreaAdd = false;
  const float halfW = ViewHalfWidth();
  // With a half view of 10 and a floor 30 wide, the next area is due at x -5 and this one may go
  // at x -40.
  posAreaAdd = {halfW - sizeTilemap.x * 0.5f, 0, 0};
  posDelete = {-(halfW + sizeTilemap.x), 0, 0};
}

miro::Vec3 AreaBehaviour::GetSizeTilemap() {
  miro::TileMap* map = tilemapFloor.Get();
  if (!map) {
    miro::Log::Error("「Tilemap Ground」がアタッチされていません");
    return {};
  }
  // The size is read from the bounds, so they are compressed first.
  map->CompressBounds();
  return map->CellBoundsSize();
}

void AreaBehaviour::UpdatePosition(float speedMove) {
  miro::Object& o = GetObject();
  const miro::Vec3 p = o.Position();
  o.SetPosition({p.x - miro::Time::DeltaTime() * speedMove, p.y, p.z});
}

bool AreaBehaviour::IsAreaMoveHalf() const {
  return GetObject().Position().x <= posAreaAdd.x;
}
bool AreaBehaviour::IsAreaMoveDelete() const {
  return GetObject().Position().x <= posDelete.x;
}
