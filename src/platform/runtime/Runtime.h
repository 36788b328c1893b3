#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/content/Template.h"
#include "platform/core/Fields.h"
#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/World.h"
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
  /// Sound files still on their way (AudioSystem::SetArrivalCheck); none: all are there.
  std::function<bool(const std::filesystem::path&)> soundStillArriving;
};

/// The object runtime: owns every object, the loaded scene, the routines and the clock, and runs
/// frames in a fixed order (RunFrame). One runtime is current at a time; static helpers such as
/// Time and the singleton lookups reach it through Current(). It is the World the engine's
/// folders below it see, and runs their services: the physics world, the audio system, the UI's
/// event system and tweens, and the screen's state.
class Runtime final : public World {
 public:
  /// Loads settings/project.json under the asset root; throws ContentError when it is bad.
  explicit Runtime(const RuntimeConfig& config);
  ~Runtime() override;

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
  void Destroy(Object& object) override;
  /// The top-level object that holds this one survives scene loads from now on.
  void DontDestroyOnLoad(Object& object);
  const std::vector<Object*>& RootObjects() const { return roots; }
  /// Alive: not removed and not marked for removal.
  static bool IsAlive(const Object* object) { return object && !object->IsDestroying(); }

  // Scenes.
  /// Loads a scene in place of the loaded one. Inside a frame this happens at the frame's end,
  /// after removals; outside a frame (at start-up) at once.
  void LoadScene(std::string name);
  const std::string& SceneName() const { return sceneName; }

  // The frame.
  /// Runs one frame that took realDelta seconds. The whole frame order is written here.
  void RunFrame(double realDelta);
  uint64_t FrameCount() const override { return frameCount; }
  bool InsideFrame() const { return insideFrame; }

  // Time.
  double GameTime() const override { return gameTime; }
  /// Scaled delta of this frame; during a fixed step, the fixed step.
  float DeltaTime() const override { return insideFixedStep ? kFixedDeltaTime : deltaTime; }
  float UnscaledDeltaTime() const override { return unscaledDeltaTime; }
  float TimeScale() const override { return timeScale; }
  void SetTimeScale(float value) override;
  /// Pausing stops the game's clock (scaled time stands still, no physics step) and every
  /// component hook and routine except those under an UpdateWhenPaused object. It takes effect
  /// at the start of the next frame, so that the frame that asks runs to its end like any other.
  /// Loading a scene ends a pause.
  void SetPaused(bool value) { pauseRequest = value; }
  bool Paused() const { return paused; }
  /// Whether this component runs now: always, unless the game is paused and it is not under an
  /// UpdateWhenPaused object.
  bool RunsNow(const Component& c) const override;
  int TargetFrameRate() const { return targetFrameRate; }
  void SetTargetFrameRate(int value) { targetFrameRate = value; }
  /// The player asked to quit: the program ends after the frame it is in (whoever runs the
  /// frames reads QuitRequested at each frame's end).
  void RequestQuit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }
  /// At most this many fixed steps in one frame; the rest of a long frame is dropped.
  static constexpr int kMaxFixedStepsPerFrame = 8;

  /// The screen's size in pixels (set by the window or the headless surface).
  Vec2 ScreenSize() const { return screen.size; }
  void SetScreenSize(Vec2 value) { screen.size = value; }
  /// The margins that notches and rounded corners cover (none unless told).
  SafeAreaInsets SafeArea() const { return screen.safeArea; }
  void SetSafeArea(SafeAreaInsets value) { screen.safeArea = value; }
  /// The orientation the device reports, or Unknown (then the screen's shape decides).
  ScreenOrientation DeviceOrientation() const { return screen.orientation; }
  void SetDeviceOrientation(ScreenOrientation value) { screen.orientation = value; }

  const std::filesystem::path& AssetRoot() const override { return assetRoot; }

  // Services.
  Scheduler& Routines() override { return scheduler; }
  PhysicsWorld& Physics() { return *physics; }
  /// Sounds are read from sounds/ under the asset root.
  AudioSystem& Audio() { return *audio; }
  TemplateCache& Templates() { return *templates; }
  const ProjectSettings& Settings() const override { return settings; }
  Input& GetInput() override { return input; }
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
  /// Called at every fixed step after the hooks (after the step's contact events), for as long
  /// as it returns true: for a component, which stops it when it is gone.
  void AddFixedStepWatch(std::function<bool()> watch) {
    fixedStepWatches.push_back(std::move(watch));
  }
  /// Runs OnDrawScreen of every live component; the renderer calls it last.
  void DrawScreenHooks(ScreenDrawer& drawer);

  /// Bad content that stopped loading something the game needs (a scene, a template, a map):
  /// logged, and kept (the first one) for the program to show and to end with.
  void ReportContentError(const std::string& message) override;
  std::string_view TypeNameOf(const std::type_info& type) const override;
  const std::optional<std::string>& ContentFailure() const { return contentFailure; }
  /// Forgets the content failure, for a caller that reads the content again (a designer's
  /// --watch after the file was mended).
  void ClearContentFailure() { contentFailure.reset(); }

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

  const std::vector<Component*>* ComponentsOfType(const void* key) const override;
  void* FindService(const void* key) const override;
  Object& newObject(std::string name, Object* parent);
  void registerComponent(Object& owner, Component& component) override;
  Object* build(const ObjectDef& def, Object* parent, const std::string& file,
                std::vector<Component*>& created);
  Object* buildNode(const ObjectDef& def, Object* parent, const std::string& file,
                    std::vector<PendingReference>& refs, std::vector<Component*>& created);
  void resolve(std::vector<PendingReference>& refs, const std::string& file,
               const std::function<Object*(std::string_view)>& find);
  void runCreate(const std::vector<Component*>& created);
  void create(Component& c) override;
  void activated(Object& object) override;
  void flushDestroyed();
  void removeTree(Object& object);
  void loadSceneNow(const std::string& name);
  template <class F>
  void guarded(Component& c, const char* hook, F&& call);
  void setParent(Object& child, Object* parent) override;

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
  std::vector<std::function<bool()>> fixedStepWatches;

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
  ScreenState screen;
  bool paused = false;
  std::optional<bool> pauseRequest;
  bool quitRequested = false;
};

}  // namespace miro
