#pragma once

#include "frame/UIScreenBase.h"
#include "item/Items.h"
#include "platform/core/Handle.h"

namespace miro {
class Button;
class Image;
class Text;
}  // namespace miro
class CraftButton;
class FirstRunHints;
class PlayerController;
class SlideAnimation;
class ToyBlockUIController;

/// The HUD of a run: score, stage number, the crafting widgets, the score-up indicator and the
/// slide-in at the start. The in-game manager, the score record and the item manager push their
/// values into it; it passes the crafting ones on to its widgets.
class InGameUIScreen final : public UIScreenBase {
 public:
  void Describe(miro::FieldReader& f) override;

  /// Hands the player controller to the craft button (before OnBoot).
  void SetPlayerController(PlayerController* value);
  /// A first run's hints show on this HUD (before OnBoot).
  void SetHintsOn(bool on, bool remembers);
  /// Shows the "REPLAY" mark: the run on screen is a replay played back.
  void SetReplayMark(bool shown);
  miro::Routine OnBoot() override;
  void OnInitialize() override;
  miro::Routine OnExit() override;

  void UpdateStageNumText(int num);
  void UpdateToyBlockUI(ItemToyBlock::Color color, int num);
  void SetRecipeSprite(const ItemRecipe* recipe);
  void SetCanCreateUI(bool canCraft);
  void SetScoreUpImage(bool enabled);
  /// The slide-in; ends when the whole path has been played.
  miro::Routine StartStartAnimation();

  CraftButton* GetCraftButton() const;
  miro::Button* PauseButton() const;

 private:
  miro::Handle<miro::Button> pauseButton;
  miro::Handle<CraftButton> craftButton;
  miro::Handle<miro::Text> scoreNumText;
  miro::Handle<miro::Text> stageNumText;
  miro::Handle<ToyBlockUIController> toyBlockUiController;
  miro::Handle<miro::Image> scoreUpImage;
  miro::Handle<SlideAnimation> startAnimation;
  miro::Handle<FirstRunHints> firstRunHints;
  miro::Handle<miro::Object> replayMark;
};
