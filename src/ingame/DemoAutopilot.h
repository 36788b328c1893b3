#pragma once

#include "platform/core/Component.h"
#include "platform/core/Input.h"

struct CharacterViewData;
namespace miro {
class Button;
}  // namespace miro

/// Plays the demo scene in place of the player's finger: at the start of every frame it looks
/// ahead with the physics queries (gaps, walls, enemies, obstacles, killers, falling blocks) and
/// taps through the same input the player's taps take: to jump, or on the HUD's craft button
/// when a craft is possible. It acts on the game only through that input, so its runs replay
/// like a player's. It knows nothing a player could not see.
class DemoAutopilot final : public miro::Component, public miro::InputSource {
 public:
  void Poll(miro::Input& input, uint64_t frame) override;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool shouldJump() const;
  void watchForm();
  /// The craft button when a tap on it would craft now, else nullptr.
  miro::Button* craftButtonToTap() const;
  static miro::Vec2 craftTapAt(const miro::Button& button);

  miro::InputSource* previous = nullptr;
  uint64_t lastTap = 0;
  bool lifting = false;     // a jump's tap is down: it comes up in the next frame
  uint64_t playFrames = 0;  // frames polled while the run was not paused
  // The character's form, since when (scaled seconds) and for how long (0: the runner's own),
  // and what the runner's own form is like.
  const CharacterViewData* form = nullptr;
  double formSince = 0;
  int craftsSeen = 0;  // the crafts made when the form was last seen to change
  float formTime = 0;
  float baseSpeed = 10;
  float baseJumpSpeed = 14.2f;
  int baseJumpNum = 2;
};
