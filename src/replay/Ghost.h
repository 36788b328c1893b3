#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "replay/Replay.h"

namespace miro {
class AnimationRoot;
class Object;
}  // namespace miro

/// A translucent runner that goes along the path of a recorded run beside the live one, in the
/// form it had, from the run's first frame. It is drawn and nothing else: no body, no collider,
/// no random number; the live run goes exactly as it would without it.
class Ghost final : public miro::Component {
 public:
  /// A ghost of the run whose path this is, in the run being played (made at its first frame),
  /// tinted so; under the run's root object.
  static Ghost* Spawn(const std::vector<Replay::Place>& path, miro::Color tint);

  /// Where it is and in which form, `frame` frames into the run (between two recorded places,
  /// on the line from one to the other); nothing once its run has ended.
  struct Pose {
    miro::Vec2 at;
    GameDefine::CharacterType form = GameDefine::CharacterType::MiroRun;
    bool airborne = false;  // rising or falling (a jump's pose, not a run's)
  };
  /// World units up or down between two recorded places beyond which the runner was in the air.
  static constexpr float kAirborneRise = 0.3f;
  static std::optional<Pose> PoseAt(const std::vector<Replay::Place>& path, uint64_t frame);

 protected:
  void OnUpdate() override;

 private:
  void show(GameDefine::CharacterType form, bool inAir);

  std::vector<Replay::Place> path;
  uint64_t firstFrame = 0;  // the runtime's frame of the run's frame 0
  miro::Handle<miro::AnimationRoot> view;
  std::optional<GameDefine::CharacterType> shown;
  bool airborne = false;
};
