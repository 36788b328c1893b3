#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace miro {

/// A sprite-part animation pack, a JSON data asset: parts (each a picture with a pivot and a
/// size in world units) and named animations, each a frame rate, a length in frames and, per
/// part, key frames of position, rotation (degrees), scale and visibility. Values between keys
/// are interpolated linearly; visibility holds from its key on.
struct AnimationPack {
  // What a pack may hold, checked when it is read.
  static constexpr float kMinFps = 0.1f;
  static constexpr float kMaxFps = 1000;
  static constexpr int kMaxFrames = 100000;    // length and key frames
  static constexpr float kMaxPartSize = 1000;  // world units

  struct Part {
    std::string name;
    std::string sprite;
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size{1, 1};
    int order = 0;  // drawing order within the animation, higher in front
    void Describe(FieldReader& f);
  };
  struct Key {
    int frame = 0;
    Vec2 position;
    float rotation = 0;
    Vec2 scale{1, 1};
    bool visible = true;
    void Describe(FieldReader& f);
  };
  struct Track {
    std::string part;
    std::vector<Key> keys;  // in frame order
    void Describe(FieldReader& f);
  };
  struct Clip {
    std::string name;
    float fps = 30;
    int frames = 1;
    std::vector<Track> tracks;
    void Describe(FieldReader& f);
  };

  std::vector<Part> parts;
  std::vector<Clip> animations;
  void Describe(FieldReader& f);
};

/// A part's pose at a moment of an animation, relative to the animation's root.
struct PartPose {
  Vec2 position;
  float rotation = 0;
  Vec2 scale{1, 1};
  bool visible = true;
};

class AnimationDrawManager;

/// Plays the animations of a pack: by index (found by name), with a play count (0 repeats
/// without end), a start frame and a speed rate, on scaled time. When a play count is used up
/// the animation stops on its last frame and the end-of-play notice is raised; its answer true
/// keeps the root, false removes the root's object. A root draws only through a draw manager.
class AnimationRoot final : public Component {
 public:
  /// The end-of-play notice: the root and the object that holds it.
  using PlayEndHandler = std::function<bool(AnimationRoot&, Object&)>;

  DataRef<AnimationPack> pack;
  int order = 0;
  bool flipX = false;
  Color color{1, 1, 1, 1};  // every part is drawn tinted so (a translucent ghost, say)
  bool glow = false;        // its light is added to what is behind it (a ghost's glow)
  PlayEndHandler onPlayEnd;

  void Describe(FieldReader& f) override;

  /// The index of the animation of this name, or -1.
  int IndexOf(std::string_view name) const;
  /// Draws with another pack: the animation playing goes on by its name, at the same frame
  /// (clamped to its length there); it stops when the new pack has no animation of that name.
  /// A pack set straight into `pack` is followed the same way at the next update.
  void SetPack(DataRef<AnimationPack> newPack);
  /// Starts an animation; false (and nothing changes) for an index out of range.
  bool Play(int index, int playCount = 0, int startFrame = 0, float speedRate = 1);
  void Pause() { paused = true; }
  void Resume() { paused = false; }
  bool IsPaused() const { return paused; }
  bool IsPlaying() const { return playing; }
  int CurrentIndex() const { return index; }
  const std::string& CurrentName() const;
  /// The frame position now (fractional between frames).
  float Frame() const { return frame; }
  int RemainingPlays() const { return remaining; }

  /// The pose of a part (by index in the pack) at the current frame.
  PartPose Pose(size_t part) const;

  void SetDrawManager(AnimationDrawManager* manager);
  AnimationDrawManager* DrawManager() const;

 protected:
  void OnUpdate() override;

 private:
  /// The clip playing in the current pack, found again by name when the pack changed; none
  /// when nothing plays or the pack has no clip of that name.
  const AnimationPack::Clip* clip() const;
  void follow();

  Handle<AnimationDrawManager> drawManager;
  std::string clipName;  // the clip by name: packs differ in their order and count
  const AnimationPack* playedPack = nullptr;  // the pack `index` was found in
  int index = -1;
  float frame = 0;
  float speed = 1;
  int remaining = 0;  // 0: without end
  bool playing = false;
  bool paused = false;
};

/// Draws every animation root that has been given to it; one is shared by the whole run.
class AnimationDrawManager final : public Component {
 public:
  /// The live roots drawn by this manager, in drawing order.
  std::vector<AnimationRoot*> Roots() const;

 private:
  friend class AnimationRoot;
  std::vector<Handle<AnimationRoot>> roots;
};

}  // namespace miro
