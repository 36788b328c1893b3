#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Template.h"
#include "platform/ui/Screen.h"

namespace miro {

class AudioDevice;
class AudioSystem;
class ComponentRegistry;
class ScreenDrawer;
class PhysicsWorld;
class EventSystem;
class TweenRunner;

/// Marks an object whose tree keeps running while the game is paused (a pause panel): its
/// components' hooks and routines run, with the scaled time standing still.
class UpdateWhenPaused final : public Component {};

/// Draws a frame; the window and the headless surface each have one.
class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  virtual void Render(Runtime& runtime) = 0;
};

struct RuntimeConfig {
  std::filesystem::path assetRoot = "assets";
  uint64_t seed = 0;
  const ComponentRegistry* registry = nullptr;  // nullptr: the global registry
  AudioDevice* audioDevice = nullptr;  // nullptr: a silent device (headless, tests, no sound)
};

/// The object runtime: owns every object, the loaded scene, the routines and the clock, and runs
/// frames in a fixed order (RunFrame). One runtime is current at a time; static helpers such as
/// Time and the singleton lookups reach it through Current().
class Runtime final {
 public:
  /// Loads settings/project.json under the asset root; throws ContentError when it is bad.
  explicit Runtime(const RuntimeConfig& config);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();

  // Objects.
  /// A new empty object: top level in the loaded scene, or under a parent.
  Object& CreateObject(std::string name, Object* parent = nullptr);
  /// An instance of a template, its components made and OnCreate run before this returns.
  Object* Instantiate(const Template& t, Object* parent = nullptr);
  Object* Instantiate(const Template& t, Vec3 position, Object* parent = nullptr);
  /// An instance built ahead of need and switched off: its objects exist, but none of its
  /// components is created (no OnCreate, nothing in the physics world) until Activate.
  /// Instantiating in two steps spreads a large template's cost over two frames.
  struct Prepared {
    Handle<Object> root;
    const Template* from = nullptr;
    bool active = true;  // the template's own switch for its top object
    std::vector<Handle<Component>> created;
  };
  Prepared Prepare(const Template& t, Object* parent = nullptr);
  /// Places a prepared instance and switches it on: its components are created in the order
  /// Instantiate creates them. Returns nullptr (and prepares nothing) when its objects have gone.
  Object* Activate(Prepared& prepared, Vec3 position);
  /// Marks the object and its children; they are removed at the end of the frame.
  void Destroy(Object& object);
  /// The top-level object that holds this one survives scene loads from now on.
  void DontDestroyOnLoad(Object& object);
  const std::vector<Object*>& RootObjects() const { return roots; }
  /// Alive: not removed and not marked for removal.
  static bool IsAlive(const Object* object) { return object && !object->IsDestroying(); }

  /// The live components of exactly this type on active objects, in creation order.
  template <class T>
  std::vector<T*> FindComponents() const;
  /// The same into a list the caller keeps, emptied first (no allocation once it is big enough).
  template <class T>
  void FindComponents(std::vector<T*>& into) const;
  /// The first of those, or none; builds no list (for lookups made every frame).
  template <class T>
  T* FindComponent() const;

  // Scenes.
  /// Loads a scene in place of the loaded one. Inside a frame this happens at the frame's end,
  /// after removals; outside a frame (at start-up) at once.
  void LoadScene(std::string name);
  const std::string& SceneName() const { return sceneName; }

  // The frame.
  /// Runs one frame that took realDelta seconds. The whole frame order is written here.
  void RunFrame(double realDelta);
  uint64_t FrameCount() const { return frameCount; }
  bool InsideFrame() const { return insideFrame; }

  // Time.
  double GameTime() const { return gameTime; }
  /// Scaled delta of this frame; during a fixed step, the fixed step.
  float DeltaTime() const { return insideFixedStep ? kFixedDeltaTime : deltaTime; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime; }
  float TimeScale() const { return timeScale; }
  void SetTimeScale(float value);
  /// Pausing stops the game's clock (scaled time stands still, no physics step) and every
  /// component hook and routine except those under an UpdateWhenPaused object. It takes effect
  /// at the start of the next frame, so that the frame that asks runs to its end like any other.
  /// Loading a scene ends a pause.
  void SetPaused(bool value) { pauseRequest = value; }
  bool Paused() const { return paused; }
  /// Whether this component runs now: always, unless the game is paused and it is not under an
  /// UpdateWhenPaused object.
  bool RunsNow(const Component& c) const;
  int TargetFrameRate() const { return targetFrameRate; }
  void SetTargetFrameRate(int value) { targetFrameRate = value; }
  /// The player asked to quit: the program ends after the frame it is in (whoever runs the
  /// frames reads QuitRequested at each frame's end).
  void RequestQuit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }
  static constexpr float kFixedDeltaTime = 0.02f;
  /// At most this many fixed steps in one frame; the rest of a long frame is dropped.
  static constexpr int kMaxFixedStepsPerFrame = 8;

  /// The screen's size in pixels (set by the window or the headless surface).
  Vec2 ScreenSize() const { return screenSize; }
  void SetScreenSize(Vec2 value) { screenSize = value; }
  /// The margins that notches and rounded corners cover (none unless told).
  SafeAreaInsets SafeArea() const { return safeArea; }
  void SetSafeArea(SafeAreaInsets value) { safeArea = value; }
  /// The orientation the device reports, or Unknown (then the screen's shape decides).
  ScreenOrientation DeviceOrientation() const { return orientation; }
  void SetDeviceOrientation(ScreenOrientation value) { orientation = value; }

  const std::filesystem::path& AssetRoot() const { return assetRoot; }

  // Services.
  Scheduler& Routines() { return scheduler; }
  PhysicsWorld& Physics() { return *physics; }
  /// Sounds are read from sounds/ under the asset root.
  AudioSystem& Audio() { return *audio; }
  TemplateCache& Templates() { return *templates; }
  const ProjectSettings& Settings() const { return settings; }
  Input& GetInput() { return input; }
  Random& GetRandom() { return random; }
  /// The UI's pointer handling and ray cast.
  EventSystem& Ui() { return *ui; }
  const EventSystem& Ui() const { return *ui; }
  TweenRunner& Tweens() { return *tweens; }
  void SetInputSource(InputSource* source) { inputSource = source; }
  InputSource* GetInputSource() const { return inputSource; }
  void SetRenderer(FrameRenderer* r) { renderer = r; }
  /// Called at every fixed step after the components' OnFixedUpdate (the physics world steps here).
  void AddFixedStepHook(std::function<void()> hook) { fixedStepHooks.push_back(std::move(hook)); }
  /// Runs OnDrawScreen of every live component; the renderer calls it last.
  void DrawScreenHooks(ScreenDrawer& drawer);

  /// Bad content that stopped loading something the game needs (a scene, a template, a map):
  /// logged, and kept (the first one) for the program to show and to end with.
  void ReportContentError(const std::string& message);
  const std::optional<std::string>& ContentFailure() const { return contentFailure; }

  // Observers for the event log and tools.
  /// Called when a scene is about to load, before the last one's objects go.
  std::function<void(const std::string&)> onSceneLoading;
  std::function<void(const std::string&)> onSceneLoaded;
  /// Called in every frame once the input is read and the UI has handled it (its presses,
  /// releases, clicks and shortcuts), before any component's hook runs.
  std::function<void(Input&)> onInputRead;
  /// Called at the end of every frame, once the objects destroyed in it are gone and before a
  /// scene asked for loads: the frame's state as it is left.
  std::function<void()> onFrameEnd;
  std::function<void(float)> onTimeScaleChanged;

  // Handle resolution (see Handle.h).
  Object* ResolveObject(uint32_t index, uint64_t serial) const;
  Component* ResolveComponent(uint32_t index, uint64_t serial) const;

 private:
  friend class Object;
  friend class Component;
  struct Slot {
    void* target = nullptr;
    uint64_t serial = 0;
  };

  Object& newObject(std::string name, Object* parent);
  void registerComponent(Object& owner, Component& component);
  Object* build(const ObjectDef& def, Object* parent, const std::string& file,
                std::vector<Component*>& created);
  Object* buildNode(const ObjectDef& def, Object* parent, const std::string& file,
                    std::vector<PendingReference>& refs, std::vector<Component*>& created);
  void resolve(std::vector<PendingReference>& refs, const std::string& file,
               const std::function<Object*(std::string_view)>& find);
  void runCreate(const std::vector<Component*>& created);
  void create(Component& c);
  void activated(Object& object);
  void flushDestroyed();
  void removeTree(Object& object);
  void loadSceneNow(const std::string& name);
  template <class F>
  void guarded(Component& c, const char* hook, F&& call);
  void setParent(Object& child, Object* parent);

  std::filesystem::path assetRoot;
  ProjectSettings settings;
  const ComponentRegistry& registry;
  std::unique_ptr<TemplateCache> templates;
  std::unique_ptr<PhysicsWorld> physics;  // stepped at every fixed step, after OnFixedUpdate
  std::unique_ptr<EventSystem> ui;
  std::unique_ptr<TweenRunner> tweens;
  std::unique_ptr<AudioSystem> audio;  // its clock moves on by the real time of each frame
  Scheduler scheduler;
  Input input;
  Random random;
  InputSource* inputSource = nullptr;
  FrameRenderer* renderer = nullptr;
  std::vector<std::function<void()>> fixedStepHooks;

  std::vector<Slot> objectSlots;
  std::vector<Slot> componentSlots;
  std::vector<uint32_t> freeObjectSlots;
  std::vector<uint32_t> freeComponentSlots;
  std::vector<std::unique_ptr<Object>> owned;  // every object, in creation order
  std::vector<Object*> roots;
  std::vector<Component*> components;  // every component, in creation order
  std::unordered_map<const void*, std::vector<Component*>> byType;  // by the types' keys
  std::vector<Handle<Object>> pendingDestroy;
  std::vector<Handle<Object>> destroyBatch;  // the batch being removed
  std::vector<Object*> activating;           // the walk of an object just activated
  std::vector<Object*> removing;             // the tree being removed, kept for the next removal
  std::optional<std::string> pendingScene;
  std::string sceneName;

  uint64_t frameCount = 0;
  double gameTime = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  double fixedAccumulator = 0;
  bool insideFrame = false;
  bool insideFixedStep = false;
  int targetFrameRate = -1;
  std::optional<std::string> contentFailure;
  Vec2 screenSize{1920, 1080};
  SafeAreaInsets safeArea;
  ScreenOrientation orientation = ScreenOrientation::Unknown;
  bool paused = false;
  std::optional<bool> pauseRequest;
  bool quitRequested = false;
};

template <class T>
std::vector<T*> Runtime::FindComponents() const {
  std::vector<T*> found;
  FindComponents(found);
  return found;
}

template <class T>
void Runtime::FindComponents(std::vector<T*>& into) const {
  into.clear();
  auto it = byType.find(&detail::kComponentKey<T>);
  if (it == byType.end()) return;
  for (Component* c : it->second) {
    const Object& o = c->GetObject();
    if (!o.IsDestroying() && o.ActiveInHierarchy()) into.push_back(static_cast<T*>(c));
  }
}

template <class T>
T* Runtime::FindComponent() const {
  auto it = byType.find(&detail::kComponentKey<T>);
  if (it == byType.end()) return nullptr;
  for (Component* c : it->second) {
    const Object& o = c->GetObject();
    if (!o.IsDestroying() && o.ActiveInHierarchy()) return static_cast<T*>(c);
  }
  return nullptr;
}

/// The clock, as game code reads it.
struct Time final {
  static float DeltaTime() { return Runtime::Current()->DeltaTime(); }
  static double Now() { return Runtime::Current()->GameTime(); }
  static float TimeScale() { return Runtime::Current()->TimeScale(); }
  static void SetTimeScale(float v) { Runtime::Current()->SetTimeScale(v); }
  static uint64_t FrameCount() { return Runtime::Current()->FrameCount(); }
};

}  // namespace miro
