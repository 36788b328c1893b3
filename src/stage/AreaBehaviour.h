#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/TileMap.h"

/// The root component of every area: measures the area's floor tile map and says when the
/// area has moved far enough for the next one, and when it may go. The area moves as one
/// kinematic body, which every collider in it without a body of its own belongs to.
class AreaBehaviour final : public miro::Component {
 public:
  miro::Handle<miro::TileMap> tilemapFloor;
  bool IsAlreadyAreaAdd = false;

  void Describe(miro::FieldReader& f) override;

  void Initalize();
  void UpdatePosition(float speedMove);
  bool IsAreaMoveHalf() const;
  bool IsAreaMoveDelete() const;
  miro::Vec3 GetSizeTilemap();
  miro::Vec3 SizeTilemap() const { return sizeTilemap; }

 protected:
  void OnCreate() override;

 private:
  miro::Vec3 sizeTilemap;
  miro::Vec3 posAreaAdd;
  miro::Vec3 posDelete;
};

/// Marks objects that exist only while an area is edited; no behaviour.
class AreaEditBehaviour final : public miro::Component {};
