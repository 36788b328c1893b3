#pragma once

// The physics over Box2D in one include: rigid bodies, colliders, the queries' hits and the
// physics world that steps them and answers the queries.
#include "platform/physics/Collider.h"      // IWYU pragma: export
#include "platform/physics/PhysicsWorld.h"  // IWYU pragma: export
#include "platform/physics/Queries.h"       // IWYU pragma: export
#include "platform/physics/RigidBody.h"     // IWYU pragma: export
