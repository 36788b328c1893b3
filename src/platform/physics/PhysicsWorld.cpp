#include "platform/physics/PhysicsWorld.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/physics/detail/Box2D.h"

namespace miro {
using namespace detail;

void PhysicsWorld::HierarchyChanged() {
  ++bodyLinkEpoch;
}

// Box2D callbacks only buffer; everything reaches the game after the step.
struct PhysicsWorld::Listener final : b2ContactListener {
  explicit Listener(PhysicsWorld& w) : world(w) {}
  void BeginContact(b2Contact* contact) override { record(contact, true); }
  void EndContact(b2Contact* contact) override { record(contact, false); }
  void record(b2Contact* contact, bool begin) {
    Collider* a = ColliderOf(contact->GetFixtureA());
    Collider* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    if (trigger && !begin) return;  // triggers report entering only
    const Vec2 va = world.contactVelocity(*contact->GetFixtureA()->GetBody(), trigger, begin);
    const Vec2 vb = world.contactVelocity(*contact->GetFixtureB()->GetBody(), trigger, begin);
    Event e{trigger ? Event::Kind::Trigger : (begin ? Event::Kind::Enter : Event::Kind::Exit),
            Handle<Component>(a),
            Handle<Component>(b),
            {},
            {},
            va,
            vb};
    if (begin && contact->GetManifold()->pointCount > 0) {
      b2WorldManifold m;
      contact->GetWorldManifold(&m);
      e.normal = V2(m.normal);
      e.point = world.SteppedToWorld(m.points[0]);
    }
    world.events.push_back(e);
  }
  PhysicsWorld& world;
};

// The layer collision matrix decides which colliders meet.
struct PhysicsWorld::Filter final : b2ContactFilter {
  explicit Filter(miro::World& w) : world(w) {}
  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    Collider* a = ColliderOf(fa);
    Collider* b = ColliderOf(fb);
    if (!a || !b) return false;
    return world.Settings().LayersCollide(a->GetObject().Layer(), b->GetObject().Layer());
  }
  miro::World& world;
};

PhysicsWorld::PhysicsWorld(miro::World& owner)
    : owner(owner),
      world(std::make_unique<b2World>(b2Vec2(0, kGravity))),
      listener(std::make_unique<Listener>(*this)),
      filter(std::make_unique<Filter>(owner)) {
  world->SetContactListener(listener.get());
  world->SetContactFilter(filter.get());
  // Sleeping bodies are not woken by static bodies moved into them (the scrolling ground), so
  // nothing sleeps; the game has few dynamic bodies.
  world->SetAllowSleeping(false);
}

PhysicsWorld::~PhysicsWorld() {
  world->SetContactListener(nullptr);
  for (Collider* c : colliders) c->fixture = nullptr, c->ownBody = nullptr, c->attachedTo = nullptr;
  for (RigidBody* b : bodies) b->body = nullptr;
}

b2Vec2 PhysicsWorld::ToBox2D(Vec2 w) const {
  return B2(ToBox2DV(w));
}
Vec2 PhysicsWorld::ToBox2DV(Vec2 w) const {
  return {static_cast<float>(w.x - b2Origin.x), static_cast<float>(w.y - b2Origin.y)};
}
Vec2 PhysicsWorld::SteppedToBox2D(Vec2 w) const {
  return {static_cast<float>(w.x - steppedOrigin.x), static_cast<float>(w.y - steppedOrigin.y)};
}
Vec2 PhysicsWorld::SteppedToWorld(const b2Vec2& v) const {
  return {static_cast<float>(v.x + steppedOrigin.x), static_cast<float>(v.y + steppedOrigin.y)};
}
Vec2 PhysicsWorld::ToWorld(const b2Vec2& v) const {
  return {static_cast<float>(v.x + b2Origin.x), static_cast<float>(v.y + b2Origin.y)};
}

void PhysicsWorld::MoveOrigin(Vec2 delta) {
  b2Origin.x += delta.x;
  b2Origin.y += delta.y;
}

PhysicsWorld& PhysicsWorld::Current() {
  return *miro::World::Current()->Find<PhysicsWorld>();
}

size_t PhysicsWorld::BodyCount() const {
  return static_cast<size_t>(world->GetBodyCount());
}

void PhysicsWorld::add(RigidBody& rb) {
  const Object& o = rb.GetObject();
  b2BodyDef def;
  def.type = ToB2(rb.bodyType);
  def.position = ToBox2D(o.Position().xy());
  def.angle = o.WorldRotation() / kDegrees;
  def.fixedRotation = rb.fixedRotation;
  def.gravityScale = rb.gravityScale;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body = world->CreateBody(&def);
  if (rb.pendingVelocity) {
    rb.body->SetLinearVelocity(B2(*rb.pendingVelocity));
    rb.pendingVelocity.reset();
  }
  bodies.push_back(&rb);
  HierarchyChanged();
  // Colliders made before this body (earlier in the same template) move onto it now: only
  // those of its own object tree can.
  std::vector<const Object*> stack{&o};
  while (!stack.empty()) {
    const Object* at = stack.back();
    stack.pop_back();
    for (const auto& component : at->Components()) {
      auto* c = dynamic_cast<Collider*>(component.get());
      if (c && c->fixture && c->attachedTo != rb.body && c->AttachedRigidBody() == &rb) rebuild(*c);
    }
    for (const Object* child : at->Children()) stack.push_back(child);
  }
}

void PhysicsWorld::remove(RigidBody& rb) {
  if (!rb.body) return;
  b2Body* dying = rb.body;
  for (Collider* c : colliders) {
    if (c->attachedTo == dying) c->fixture = nullptr, c->attachedTo = nullptr;
  }
  world->DestroyBody(dying);
  rb.body = nullptr;
  std::erase(bodies, &rb);
  HierarchyChanged();
  // Colliders of the subtree that outlive the body get bodies of their own at the next step.
}

void PhysicsWorld::add(Collider& c) {
  colliders.push_back(&c);
  rebuild(c);
}

void PhysicsWorld::remove(Collider& c) {
  dropFixture(c);
  std::erase(colliders, &c);
}

void PhysicsWorld::dropFixture(Collider& c) {
  if (c.fixture && c.attachedTo) c.attachedTo->DestroyFixture(c.fixture);
  c.fixture = nullptr;
  if (c.ownBody) world->DestroyBody(c.ownBody);
  c.ownBody = nullptr;
  c.attachedTo = nullptr;
}

namespace {
void ApplyMass(RigidBody& rb, b2Body& body) {
  if (body.GetType() != b2_dynamicBody) return;
  body.ResetMassData();
  b2MassData md;
  body.GetMassData(&md);
  const float computed = md.mass;
  md.mass = rb.mass > 0 ? rb.mass : 1;
  md.I = computed > 0 ? md.I * (md.mass / computed) : md.mass;
  md.center = b2Vec2(0, 0);
  body.SetMassData(&md);
}
}  // namespace

void PhysicsWorld::rebuild(Collider& c) {
  RigidBody* previousOwner = nullptr;
  if (c.attachedTo && !c.ownBody) {
    previousOwner = reinterpret_cast<RigidBody*>(c.attachedTo->GetUserData().pointer);
  }
  dropFixture(c);
  if (previousOwner && previousOwner->body) ApplyMass(*previousOwner, *previousOwner->body);
  const Object& o = c.GetObject();
  if (!c.Enabled() || !o.ActiveInHierarchy() || o.IsDestroying()) return;
  c.builtOffset = c.offset;
  c.builtTrigger = c.isTrigger;

  RigidBody* rb = c.AttachedRigidBody();
  const Vec2 scale = o.WorldScale();
  if (rb) {
    const Vec2 local = OnBody(o, c.offset, rb->GetObject());
    c.attachedTo = rb->body;
    c.builtCenter = local;
    c.builtScale = scale;
    c.fixture = c.MakeShape(*rb->body, local, scale);
    ApplyMass(*rb, *rb->body);
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToBox2D(o.Position().xy());
    c.ownBody = world->CreateBody(&def);
    c.attachedTo = c.ownBody;
    c.builtCenter = c.offset;
    c.builtScale = scale;
    c.fixture = c.MakeShape(*c.ownBody, {c.offset.x * scale.x, c.offset.y * scale.y}, scale);
  }
}

void PhysicsWorld::syncBefore() {
  // The origin moved since the last step: bodies that moved with it keep their place in Box2D,
  // the others move the other way.
  const bool originMoved = b2Origin != steppedOrigin;
  if (std::abs(b2Origin.x) > kRebase || std::abs(b2Origin.y) > kRebase) {
    world->ShiftOrigin(b2Vec2(static_cast<float>(-b2Origin.x), static_cast<float>(-b2Origin.y)));
    b2Origin = {};
  }
  steppedOrigin = b2Origin;
  // Bodies follow their objects, except dynamic bodies that physics moves; a dynamic body whose
  // object was moved (by its parent or by code) jumps there and keeps its velocity.
  for (RigidBody* rb : bodies) {
    const Object& o = rb->GetObject();
    const bool on = rb->Enabled() && o.ActiveInHierarchy() && !o.IsDestroying();
    if (rb->body->IsEnabled() != on) rb->body->SetEnabled(on);
    // Authored values may change while the body lives.
    if (rb->body->GetType() != ToB2(rb->bodyType)) rb->body->SetType(ToB2(rb->bodyType));
    if (rb->body->GetGravityScale() != rb->gravityScale)
      rb->body->SetGravityScale(rb->gravityScale);
    if (rb->body->IsFixedRotation() != rb->fixedRotation)
      rb->body->SetFixedRotation(rb->fixedRotation);
    if (rb->body->GetType() == b2_dynamicBody && rb->body->GetMass() != rb->mass && rb->mass > 0) {
      ApplyMass(*rb, *rb->body);
    }
    const Vec2 p = o.Position().xy();
    const float angle = o.WorldRotation() / kDegrees;
    const Vec2 at = V2(rb->body->GetPosition());
    if (rb->body->GetType() != b2_dynamicBody) {
      // A body that moved along with the origin stays where it is in Box2D.
      const bool still = originMoved ? Within(at, ToBox2DV(p), kWithOrigin) : Near(at, ToBox2DV(p));
      if (!still || rb->body->GetAngle() != angle) rb->body->SetTransform(ToBox2D(p), angle);
      // A kinematic body asked to move goes there by velocity, so that its contacts carry.
      rb->moving = rb->moveTarget && rb->body->GetType() == b2_kinematicBody;
      if (rb->moving) {
        const Vec2 to = ToBox2DV(*rb->moveTarget);
        const Vec2 from = V2(rb->body->GetPosition());
        rb->body->SetLinearVelocity(B2((to - from) * (1 / World::kFixedDeltaTime)));
      }
      rb->moveTarget.reset();
    } else if (!rb->written || !Near(p, rb->lastWritten)) {
      // Moved by code (by its parent, say): it jumps there and keeps its velocity.
      rb->body->SetTransform(ToBox2D(p), rb->fixedRotation ? 0.0f : angle);
    } else if (originMoved) {
      // Where physics left it, in the world; the origin moved under it.
      rb->body->SetTransform(ToBox2D(p), rb->body->GetAngle());
    }
    if (rb->pendingForce.x != 0 || rb->pendingForce.y != 0) {
      rb->body->ApplyForceToCenter(B2(rb->pendingForce), true);
      rb->pendingForce = {};
    }
    // Where the step starts, in both coordinates: the step's motion is added to the world
    // position, so that a body the step leaves in place stays exactly where it was.
    rb->stepFrom = V2(rb->body->GetPosition());
    rb->stepFromWorld = p;
  }
  for (Collider* c : colliders) {
    const Object& o = c->GetObject();
    const bool on = c->Enabled() && o.ActiveInHierarchy() && !o.IsDestroying();
    RigidBody* rb = on ? c->AttachedRigidBody() : nullptr;
    if (!on) {
      if (c->fixture) dropFixture(*c);
      continue;
    }
    if (!c->fixture || (rb ? c->attachedTo != rb->body : c->ownBody == nullptr) ||
        !Near(o.WorldScale(), c->builtScale) || c->ShapeChanged()) {
      rebuild(*c);
      continue;
    }
    if (rb) {
      if (!Near(OnBody(o, c->offset, rb->GetObject()), c->builtCenter)) rebuild(*c);
    } else {
      const Vec2 p = ToBox2DV(o.Position().xy());
      const Vec2 at = V2(c->ownBody->GetPosition());
      if (!(originMoved ? Within(at, p, kWithOrigin) : Near(at, p)))
        c->ownBody->SetTransform(B2(p), 0);
    }
  }
}

void PhysicsWorld::syncAfter() {
  for (RigidBody* rb : bodies) {
    if (rb->moving) {
      // It went where it was asked to and stops there until it is asked again.
      rb->moving = false;
      rb->body->SetLinearVelocity(b2Vec2(0, 0));
    } else if (rb->body->GetType() != b2_dynamicBody || !rb->body->IsEnabled()) {
      continue;
    }
    Object& o = rb->GetObject();
    // The world position plus the step's motion: an axis the step did not move keeps its value
    // exactly (the origin's offset would round it).
    const Vec2 p = rb->stepFromWorld + (V2(rb->body->GetPosition()) - rb->stepFrom);
    o.SetPosition({p.x, p.y, o.Position().z});
    if (!rb->fixedRotation) {
      const float parent = o.Parent() ? o.Parent()->WorldRotation() : 0;
      o.SetLocalRotation(rb->body->GetAngle() * kDegrees - parent);
    }
    rb->lastWritten = p;
    rb->written = true;
  }
}

void PhysicsWorld::deliver(Collider& self, const Collision& what, Event::Kind kind) {
  Object& own = self.GetObject();
  RigidBody* rb = self.AttachedRigidBody();
  Object* holder = rb ? &rb->GetObject() : nullptr;
  for (Object* target : {&own, holder == &own ? nullptr : holder}) {
    if (!target) continue;
    const size_t n = target->Components().size();
    for (size_t i = 0; i < n && i < target->Components().size(); ++i) {
      Component* c = target->Components()[i].get();
      if (!c->Enabled() || !c->created) continue;
      try {
        switch (kind) {
          case Event::Kind::Enter:
            c->OnCollisionEnter(what);
            break;
          case Event::Kind::Exit:
            c->OnCollisionExit(what);
            break;
          case Event::Kind::Trigger:
            c->OnTriggerEnter(what);
            break;
        }
      } catch (const ContentError& e) {
        owner.ReportContentError(std::string(c->TypeName()) + " contact event: " + e.what());
      } catch (const std::exception& e) {
        Log::Error(std::string(c->TypeName()) + " contact event: " + e.what());
      }
    }
  }
}

void PhysicsWorld::dispatch() {
  // Events reach only objects the game still sees: one marked for destruction, also earlier in
  // this same dispatch (a trampled enemy, say), neither gets nor causes further events.
  auto live = [](Collider* c) { return c && !c->GetObject().IsDestroying(); };
  // Handlers may cause events of their own (destroying a collider ends its contacts): those
  // wait for the next dispatch.
  dispatching.clear();
  dispatching.swap(events);
  for (const Event& e : dispatching) {
    auto* a = static_cast<Collider*>(e.a.Get());
    auto* b = static_cast<Collider*>(e.b.Get());
    if (!live(a) || !live(b)) continue;
    deliver(*a, {b, &b->GetObject(), e.normal, e.point, e.velocityA}, e.kind);
    a = static_cast<Collider*>(e.a.Get());
    b = static_cast<Collider*>(e.b.Get());
    if (!live(a) || !live(b)) continue;
    deliver(*b, {a, &a->GetObject(), e.normal * -1.0f, e.point, e.velocityB}, e.kind);
  }
}

Vec2 PhysicsWorld::contactVelocity(b2Body& body, bool trigger, bool begin) {
  const Vec2 now = V2(body.GetLinearVelocity());
  auto* rb = reinterpret_cast<RigidBody*>(body.GetUserData().pointer);
  if (!rb || !begin) return now;
  if (!trigger) {
    // A solid contact begins before the solver stops the body: this is the speed it hit with.
    rb->impactVelocity = now;
    rb->impactStep = stepCount;
    return now;
  }
  // A trigger carried by a body that hit something in this step or the last one: Box2D finds
  // the trigger's overlap only at the step after the hit, when the body has already stopped.
  // It tells the speed the body came in with.
  return rb->impactStep != 0 && rb->impactStep + 1 >= stepCount ? rb->impactVelocity : now;
}

void PhysicsWorld::Step() {
  ++stepCount;
  syncBefore();
  world->Step(World::kFixedDeltaTime, 8, 3);
  syncAfter();
  dispatch();
}

}  // namespace miro
