#include "platform/runtime/Runtime.h"

#include <algorithm>
#include <atomic>

#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Tween.h"

namespace miro {
namespace {

Runtime* current = nullptr;
// Runtimes made while another lives (tests do this) stack up; the newest alive is current.
std::vector<Runtime*>& Alive() {
  static std::vector<Runtime*> alive;
  return alive;
}

// Serials are unique across every runtime of the process, so a handle kept from an earlier
// runtime (a test's, say) never resolves in a later one.
uint64_t NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

template <class T>
uint32_t Allocate(std::vector<T>& slots, std::vector<uint32_t>& freeSlots) {
  if (!freeSlots.empty()) {
    const uint32_t i = freeSlots.back();
    freeSlots.pop_back();
    return i;
  }
  slots.emplace_back();
  return static_cast<uint32_t>(slots.size() - 1);
}

bool Runnable(const Component* c) {
  if (!c || !c->Enabled()) return false;
  const Object& o = c->GetObject();
  return !o.IsDestroying() && o.ActiveInHierarchy();
}

}  // namespace

namespace detail {
Object* ResolveObject(uint32_t index, uint64_t serial) {
  return current ? current->ResolveObject(index, serial) : nullptr;
}
Component* ResolveComponent(uint32_t index, uint64_t serial) {
  return current ? current->ResolveComponent(index, serial) : nullptr;
}
}  // namespace detail

Runtime::Runtime(const RuntimeConfig& config)
    : assetRoot(config.assetRoot),
      settings(ProjectSettings::Load(config.assetRoot / "settings" / "project.json")),
      registry(config.registry ? *config.registry : ComponentRegistry::Global()),
      templates(std::make_unique<TemplateCache>(config.assetRoot, settings, registry)),
      scheduler([this] { return frameCount; }, [this] { return gameTime; }),
      random(config.seed) {
  ui = std::make_unique<EventSystem>();
  tweens = std::make_unique<TweenRunner>();
  Alive().push_back(this);
  current = this;
  SetCurrent(this);
  audio = std::make_unique<AudioSystem>(config.assetRoot / "sounds", config.audioDevice);
  if (config.soundStillArriving) audio->SetArrivalCheck(config.soundStillArriving);
  physics = std::make_unique<PhysicsWorld>(*this);
  scheduler.onContentError = [this](const std::string& message) { ReportContentError(message); };
}

Runtime::~Runtime() {
  scheduler.StopAll();
  for (Object* root : std::vector<Object*>(roots)) {
    root->persistent = false;
    Destroy(*root);
  }
  flushDestroyed();
  scheduler.StopAll();
  physics.reset();  // while this runtime is still current: colliders are gone already
  audio.reset();    // after the sources: their voices have stopped
  std::erase(Alive(), this);
  current = Alive().empty() ? nullptr : Alive().back();
  SetCurrent(current);
}

Runtime* Runtime::Current() {
  return current;
}

const std::vector<Component*>* Runtime::ComponentsOfType(const void* key) const {
  auto it = byType.find(key);
  return it == byType.end() ? nullptr : &it->second;
}

void* Runtime::FindService(const void* key) const {
  if (key == &detail::kServiceKey<PhysicsWorld>) return physics.get();
  if (key == &detail::kServiceKey<AudioSystem>) return audio.get();
  if (key == &detail::kServiceKey<EventSystem>) return ui.get();
  if (key == &detail::kServiceKey<TweenRunner>) return tweens.get();
  if (key == &detail::kServiceKey<ScreenState>) return const_cast<ScreenState*>(&screen);
  return nullptr;
}

std::string_view Runtime::TypeNameOf(const std::type_info& type) const {
  return registry.NameOf(type);
}

Object* Runtime::ResolveObject(uint32_t index, uint64_t serial) const {
  if (index >= objectSlots.size() || objectSlots[index].serial != serial) return nullptr;
  return static_cast<Object*>(objectSlots[index].target);
}

Component* Runtime::ResolveComponent(uint32_t index, uint64_t serial) const {
  if (index >= componentSlots.size() || componentSlots[index].serial != serial) return nullptr;
  return static_cast<Component*>(componentSlots[index].target);
}

// ---- objects ----

Object& Runtime::newObject(std::string name, Object* parent) {
  const uint32_t index = Allocate(objectSlots, freeObjectSlots);
  if (owned.size() < objectSlots.size()) owned.resize(objectSlots.size());
  owned[index].reset(new Object(*this, std::move(name)));
  Object& o = *owned[index];
  o.slotIndex = index;
  o.slotSerial = NextSerial();
  objectSlots[index] = {&o, o.slotSerial};
  if (parent) {
    o.parent = parent;
    parent->children.push_back(&o);
  } else {
    roots.push_back(&o);
  }
  return o;
}

Object& Runtime::CreateObject(std::string name, Object* parent) {
  return newObject(std::move(name), parent);
}

void Runtime::registerComponent(Object& owner, Component& c) {
  c.owner = &owner;
  const uint32_t index = Allocate(componentSlots, freeComponentSlots);
  c.slotIndex = index;
  c.slotSerial = NextSerial();
  componentSlots[index] = {&c, c.slotSerial};
  c.order = components.size();
  components.push_back(&c);
  byType[c.TypeKey()].push_back(&c);
}

template <class F>
void Runtime::guarded(Component& c, const char* hook, F&& call) {
  // A failing component must not take the game down: report it and go on.
  try {
    call();
  } catch (const ContentError& e) {
    ReportContentError(std::string(c.TypeName()) + "." + hook + ": " + e.what());
  } catch (const std::exception& e) {
    Log::Error(std::string(c.TypeName()) + "." + hook + ": " + e.what());
  }
}

void Runtime::ReportContentError(const std::string& message) {
  Log::Error(message);
  if (!contentFailure) contentFailure = message;
}

void Runtime::create(Component& c) {
  if (c.created) return;
  c.created = true;
  guarded(c, "OnCreate", [&] { c.OnCreate(); });
}

void Runtime::runCreate(const std::vector<Component*>& created) {
  // Components of inactive objects are made when their object is first activated.
  for (Component* c : created) {
    if (c->GetObject().ActiveInHierarchy() && !c->GetObject().IsDestroying()) create(*c);
  }
}

void Runtime::activated(Object& object) {
  // The walk's list is kept from activation to activation (an OnCreate that activates another
  // object gets one of its own).
  std::vector<Object*> stack = std::move(activating);
  stack.clear();
  stack.push_back(&object);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!o->active || o->destroying) continue;
    for (auto& c : o->components) create(*c);
    for (Object* child : o->children) stack.push_back(child);
  }
  activating = std::move(stack);
}

void Runtime::setParent(Object& child, Object* parent) {
  if (child.parent == parent) return;
  for (Object* p = parent; p; p = p->parent) {
    if (p == &child) {
      Log::Error("an object cannot become a child of its own child: " + child.Name());
      return;
    }
  }
  const Vec3 world = child.Position();
  if (child.parent) {
    std::erase(child.parent->children, &child);
  } else {
    std::erase(roots, &child);
  }
  child.parent = parent;
  if (parent) {
    parent->children.push_back(&child);
  } else {
    roots.push_back(&child);
  }
  child.SetPosition(world);
  PhysicsWorld::HierarchyChanged();  // its colliders may belong to another body now
  Object::HierarchyStateChanged();   // and it may be active or not under its new parent
}

Object* Runtime::buildNode(const ObjectDef& d, Object* under, const std::string& file,
                           std::vector<PendingReference>& refs, std::vector<Component*>& created) {
  // A nested template is built as a whole of its own, its references resolved against its top.
  Object* o = d.nested ? build(d.nested->root, under, d.nested->file, created)
                       : &newObject("Object", under);
  if (d.name) o->name = *d.name;
  if (d.active) {
    o->active = *d.active;
    Object::HierarchyStateChanged();
  }
  if (d.layer) o->layer = *d.layer;
  if (d.tag) o->tag = *d.tag;
  if (d.position) o->localPosition = *d.position;
  if (d.scale) o->localScale = *d.scale;
  if (d.rotation) o->localRotation = *d.rotation;
  for (const ComponentDef& cd : d.overrides) {
    // Overrides set fields of the nested template's components before any of them is created.
    for (auto& c : o->components) {
      if (c->TypeName() != cd.type) continue;
      FieldReader reader(cd.fields, FieldContext{file, cd.where, templates.get(), &refs});
      c->Describe(reader);
      break;
    }
  }
  for (const ComponentDef& cd : d.components) {
    // A copy of the component as read at load, or, when it refers to its tree, read anew.
    std::unique_ptr<Component> c =
        cd.prototype ? cd.clone(*cd.prototype) : registry.Create(cd.type);
    if (!c) throw ContentError(file, cd.where + ".type", "unknown component type " + cd.type);
    Component& ref = *c;
    o->components.push_back(std::move(c));
    registerComponent(*o, ref);
    if (!cd.prototype) {
      FieldReader reader(
          cd.fields, FieldContext{file, cd.where + "(" + cd.type + ")", templates.get(), &refs});
      ref.Describe(reader);
    }
    created.push_back(&ref);
  }
  for (const ObjectDef& child : d.children) buildNode(child, o, file, refs, created);
  return o;
}

Object* Runtime::build(const ObjectDef& def, Object* parent, const std::string& file,
                       std::vector<Component*>& created) {
  std::vector<PendingReference> refs;
  Object* made = buildNode(def, parent, file, refs, created);
  resolve(refs, file, [made](std::string_view path) { return made->Find(path); });
  return made;
}

void Runtime::resolve(std::vector<PendingReference>& refs, const std::string& file,
                      const std::function<Object*(std::string_view)>& find) {
  for (PendingReference& ref : refs) {
    Object* target = find(ref.path);
    bool done = false;
    if (target && ref.component.empty()) {
      done = ref.assign(target, nullptr);
    } else if (target) {
      for (auto& c : target->components) {
        if (c->TypeName() == ref.component && ref.assign(target, c.get())) {
          done = true;
          break;
        }
      }
    }
    // Templates were checked at load, so this only happens when code renamed the objects.
    if (!done)
      Log::Error(file + ": " + ref.field + ": the reference \"" + ref.path + "\" does not resolve");
  }
}

Object* Runtime::Instantiate(const Template& t, Object* parent) {
  std::vector<Component*> created;
  Object* o = build(t.root, parent, t.file, created);
  runCreate(created);
  return o;
}

Object* Runtime::Instantiate(const Template& t, Vec3 position, Object* parent) {
  std::vector<Component*> created;
  Object* o = build(t.root, parent, t.file, created);
  o->SetPosition(position);
  runCreate(created);
  return o;
}

Runtime::Prepared Runtime::Prepare(const Template& t, Object* parent) {
  std::vector<Component*> created;
  Object* o = build(t.root, parent, t.file, created);
  Prepared prepared{o->GetHandle(), &t, o->active, {}};
  prepared.created.reserve(created.size());
  for (Component* c : created) prepared.created.emplace_back(c);
  o->active = false;
  Object::HierarchyStateChanged();
  return prepared;
}

Object* Runtime::Activate(Prepared& prepared, Vec3 position) {
  Object* o = prepared.root.Get();
  prepared.root.Reset();
  if (!o || o->IsDestroying()) return nullptr;
  o->active = prepared.active;
  Object::HierarchyStateChanged();
  o->SetPosition(position);
  std::vector<Component*> created;
  created.reserve(prepared.created.size());
  for (const Handle<Component>& h : prepared.created) {
    if (Component* c = h.Get()) created.push_back(c);
  }
  prepared.created.clear();
  runCreate(created);
  return o;
}

void Runtime::Destroy(Object& object) {
  if (object.destroying) return;
  struct Mark {
    static void Tree(Object& o) {
      o.destroying = true;
      for (Object* child : o.children) Tree(*child);
    }
  };
  Mark::Tree(object);
  pendingDestroy.push_back(object.GetHandle());
}

void Runtime::DontDestroyOnLoad(Object& object) {
  object.Root().persistent = true;
}

void Runtime::flushDestroyed() {
  // OnDestroy may destroy more objects; keep going until nothing is left.
  if (pendingDestroy.empty()) return;
  // The lists trade places, so both keep their room from frame to frame (a removal inside
  // another gets a list of its own).
  std::vector<Handle<Object>> batch = std::move(destroyBatch);
  while (!pendingDestroy.empty()) {
    batch.swap(pendingDestroy);
    for (const Handle<Object>& h : batch) {
      if (Object* o = h.Get()) removeTree(*o);
    }
    batch.clear();
  }
  destroyBatch = std::move(batch);
  std::erase(components, nullptr);
  for (size_t i = 0; i < components.size(); ++i) components[i]->order = i;
}

void Runtime::removeTree(Object& object) {
  // The tree in a list kept from removal to removal (one of its own when a removal happens inside
  // another, from an OnDestroy that loads a scene outside a frame).
  std::vector<Object*> nested;
  std::vector<Object*>& all = removing.empty() ? removing : nested;
  auto collect = [&all](Object& top) {
    all.clear();
    all.push_back(&top);
    for (size_t i = 0; i < all.size(); ++i) {
      for (Object* child : all[i]->children) all.push_back(child);
    }
  };
  collect(object);
  for (size_t i = 0; i < all.size(); ++i) {
    for (auto& c : all[i]->components) {
      if (c->created) guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
    }
  }
  // Collected again: OnDestroy may have added children. Routines stop before any component goes,
  // since their frames may still refer to the components.
  collect(object);
  for (Object* o : all) {
    for (auto& c : o->components) c->StopAllRoutines();
  }
  if (object.parent) {
    std::erase(object.parent->children, &object);
  } else {
    std::erase(roots, &object);
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Object* o = *it;
    for (auto& c : o->components) {
      componentSlots[c->slotIndex] = {};
      freeComponentSlots.push_back(c->slotIndex);
      Component& component = *c;
      std::erase(byType[component.TypeKey()], &component);
      components[c->order] = nullptr;
    }
    const uint32_t index = o->slotIndex;
    objectSlots[index] = {};
    freeObjectSlots.push_back(index);
    owned[index].reset();
  }
  all.clear();
}

// ---- scenes ----

void Runtime::LoadScene(std::string name) {
  if (insideFrame) {
    pendingScene = std::move(name);
  } else {
    loadSceneNow(name);
  }
}

void Runtime::loadSceneNow(const std::string& name) {
  if (onSceneLoading) onSceneLoading(name);
  for (Object* root : std::vector<Object*>(roots)) {
    if (!root->persistent) Destroy(*root);
  }
  flushDestroyed();
  sceneName = name;
  paused = false;
  pauseRequest.reset();
  // A scene starts on a physics step's boundary, and in a fresh physics world when nothing of
  // the last one is left: what happens in it depends on nothing that happened before it, so a
  // run plays the same whether it is the first of the process or comes after others.
  fixedAccumulator = 0;
  if (physics->Empty()) physics = std::make_unique<PhysicsWorld>(*this);

  SceneDef scene;
  try {
    scene = templates->LoadScene(name);
  } catch (const ContentError& e) {
    ReportContentError(e.what());
  }
  std::vector<Component*> created;
  std::vector<Object*> made;
  std::vector<PendingReference> refs;
  try {
    // Every object of the scene exists before any of them is created.
    for (const ObjectDef& def : scene.objects) {
      made.push_back(buildNode(def, nullptr, scene.file, refs, created));
    }
  } catch (const ContentError& e) {
    ReportContentError(e.what());
  }
  // Scene references start at the scene: the first name picks a root object.
  resolve(refs, scene.file, [&made](std::string_view path) -> Object* {
    const auto slash = path.find('/');
    for (Object* root : made) {
      if (root->Name() != path.substr(0, slash)) continue;
      return slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
    }
    return nullptr;
  });
  runCreate(created);
  if (onSceneLoaded) onSceneLoaded(name);
}

// ---- the frame ----

void Runtime::SetTimeScale(float value) {
  if (value == timeScale) return;
  timeScale = value;
  if (onTimeScaleChanged) onTimeScaleChanged(value);
}

void Runtime::DrawScreenHooks(ScreenDrawer& drawer) {
  const size_t n = components.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components[i];
    if (c && c->created && !(c->lacks & Component::kLacksDrawScreen) && Runnable(c)) {
      guarded(*c, "OnDrawScreen", [&] { c->OnDrawScreen(drawer); });
    }
  }
}

bool Runtime::RunsNow(const Component& c) const {
  if (!paused) return true;
  for (const Object* o = &c.GetObject(); o; o = o->Parent()) {
    if (o->GetComponent<UpdateWhenPaused>()) return true;
  }
  return false;
}

void Runtime::RunFrame(double realDelta) {
  current = this;
  SetCurrent(this);
  insideFrame = true;
  ++frameCount;
  // 0. A pause asked for in the last frame starts (or ends) here; while paused the game's clock
  //    stands still.
  if (pauseRequest) {
    paused = *pauseRequest;
    pauseRequest.reset();
  }
  unscaledDeltaTime = static_cast<float>(realDelta);
  deltaTime = paused ? 0.0f : static_cast<float>(realDelta * timeScale);
  gameTime += deltaTime;

  // 1. Input, then the UI's pointer handling (button presses, releases and clicks).
  input.BeginFrame();
  if (inputSource) inputSource->Poll(input, frameCount);
  ui->Process(input);
  if (onInputRead) onInputRead(input);
  //    Sound keeps real time: its clock moves by the unscaled frame, delayed sounds that are
  //    due start and finished ones end before any hook asks whether a sound is playing.
  audio->SetFocused(input.Focused());
  audio->Advance(realDelta);

  // 2. First-frame hooks, then every-frame hooks. Components made during this phase start in
  //    the next frame. While paused only the components under an UpdateWhenPaused object run.
  const size_t count = components.size();
  auto running = [this](Component* c) { return Runnable(c) && RunsNow(*c); };
  for (size_t i = 0; i < count; ++i) {
    Component* c = components[i];
    if (c && !c->started && c->created && running(c)) {
      c->started = true;
      guarded(*c, "OnStart", [&] { c->OnStart(); });
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Component* c = components[i];
    if (c && c->started && !(c->lacks & Component::kLacksUpdate) && running(c)) {
      guarded(*c, "OnUpdate", [&] { c->OnUpdate(); });
    }
  }

  // 3. Routines (while paused, only those of components that run).
  if (paused) {
    scheduler.ResumeReady([this](const Component& owner) { return RunsNow(owner); });
  } else {
    scheduler.ResumeReady();
  }

  // 4. Fixed physics steps of scaled time: several in a frame when time runs fast, none in some.
  fixedAccumulator += deltaTime;
  for (int steps = 0; fixedAccumulator + 1e-6 >= kFixedDeltaTime; ++steps) {
    if (steps == kMaxFixedStepsPerFrame) {
      fixedAccumulator = 0;  // capped catch-up: a long frame drops the rest
      break;
    }
    insideFixedStep = true;
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = components[i];
      if (c && c->created && !(c->lacks & Component::kLacksFixedUpdate) && Runnable(c)) {
        guarded(*c, "OnFixedUpdate", [&] { c->OnFixedUpdate(); });
      }
    }
    physics->Step();
    for (auto& hook : fixedStepHooks) hook();
    std::erase_if(fixedStepWatches, [](const std::function<bool()>& watch) { return !watch(); });
    insideFixedStep = false;
    fixedAccumulator -= kFixedDeltaTime;
  }

  // 5. Tweens: scaled ones by the scaled delta (nothing while paused), unscaled ones by the real
  // one.
  tweens->Step(deltaTime, unscaledDeltaTime);

  // 6. Drawing: world, background and world canvases, screen UI, immediate-mode cover.
  if (renderer) renderer->Render(*this);

  // 7. End of frame: removal of destroyed objects, then a requested scene load.
  flushDestroyed();
  if (onFrameEnd) onFrameEnd();
  if (pendingScene) {
    const std::string name = std::move(*pendingScene);
    pendingScene.reset();
    // The scene starts between frames, as one loaded before the first frame does: what it
    // makes and starts sees no time pass until its first frame.
    deltaTime = 0;
    unscaledDeltaTime = 0;
    loadSceneNow(name);
  }
  insideFrame = false;
}

}  // namespace miro
