/*
 * Takes the craft button through hidden, ready and draining. A click calls the player's Craft; on
 * success the button is shown again and StartMaskAnimation shrinks the mask while the button is
 * disabled. SetEnable calls that arrive meanwhile change only the enable flag, which
 * OnCompleteMaskAnimation applies at the end. The disable button is the counterpart, switched on
 * when the craft button is hidden.
 */
#include "item/CraftButton.h"

#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "player/CharacterViewData.h"
#include "player/PlayerController.h"
#include "system/SoundManager.h"

void CraftButton::Describe(miro::FieldReader& f) {
  f.Field("thisRectTransform", thisRectTransform);
  f.Field("mask", mask);
  f.Field("maskHeight", maskHeight, 0, miro::bounds::kCoordinate);
  f.Field("craftButton", craftButton);
  f.Field("disableButton", disableButton);
}

miro::Button* CraftButton::GetCraftButton() const {
  return craftButton.Get();
}

miro::RectTransform* CraftButton::maskRect() const {
  miro::Mask* m = mask.Get();
  return m ? m->GetObject().GetComponent<miro::RectTransform>() : nullptr;
}

void CraftButton::SetEnable(bool value) {
  // 1.
  enable = value;
  // 2. The gauge applies the value when it ends.
  if (maskAnimation.IsPlaying()) return;
  // 3.
  if (miro::Button* d = disableButton.Get()) d->SetEnabled(!value);
  miro::Button* b = craftButton.Get();
  if (!b) return;
  // 4.
  if (value && !b->GetObject().ActiveSelf()) {
    // Reached only on the change from hidden to shown, so repeated SetEnable(true) calls make no
    // further sound.
    if (SoundManager* sound = SoundManager::GetInstance())
      sound->PlayOneShot(AudioKey::SE_Craft_Ready);
  }
  // 5.-6.
  b->GetObject().SetActive(value);
  if (miro::RectTransform* r = maskRect()) r->SetSize({r->Size().x, maskHeight});
}

// Unlike SetEnable, this acts at once even while the gauge runs, and it does not stop the gauge.
void CraftButton::SetDisable() {
  if (miro::Button* d = disableButton.Get()) d->SetEnabled(true);
  if (miro::Button* b = craftButton.Get()) b->GetObject().SetActive(false);
  if (miro::RectTransform* r = maskRect()) r->SetSize({r->Size().x, maskHeight});
}

void CraftButton::Setup(PlayerController* controller) {
  miro::Button* b = craftButton.Get();
  if (!b) return;
  // A second Setup replaces the earlier binding, so one click does not craft twice.
  b->onClick.RemoveAllListeners();
  const miro::Handle<PlayerController> player(controller);
  const miro::Handle<CraftButton> self(this);
  b->onClick.AddListener([player, self] {
    PlayerController* p = player.Get();
    CraftButton* button = self.Get();
    if (!p || !button) return;
    // 1. The item manager hides the button while Craft() uses up the recipe.
    const CharacterViewData* viewData = p->Craft();
    if (!viewData) return;
    // 2.-3. Shown again (the craft-ready sound plays) for the gauge.
    button->SetEnable(true);
    button->StartMaskAnimation(viewData->paramData ? viewData->paramData->time : 0);
  });
}

void CraftButton::StartMaskAnimation(float time) {
  miro::RectTransform* own = thisRectTransform.Get();
  if (!own) return;
  // 1.
  const miro::Vec2 target{own->Size().x, 0};
  // 2.
  if (miro::Button* b = craftButton.Get()) b->SetEnabled(false);
  // By default the button hides when the gauge ends. A SetEnable(true) during the gauge, when a
  // new craft has become possible, overrides this and keeps it shown.
  enable = false;
  // 3. The gauge starts as tall as the button and drains to nothing.
  const miro::Handle<CraftButton> self(this);
  maskAnimation = miro::Tweens::To<miro::Vec2>(
                      GetObject(), [own] { return own->Size(); },
                      [self](miro::Vec2 v) {
                        if (CraftButton* c = self.Get()) {
                          if (miro::RectTransform* r = c->maskRect()) r->SetSize(v);
                        }
                      },
                      target, time)
                      .OnComplete([self] {
                        if (CraftButton* c = self.Get()) c->OnCompleteMaskAnimation();
                      });
}

void CraftButton::OnCompleteMaskAnimation() {
  // The tween is let go first: SetEnable returns early while the handle reports playing, and the
  // remembered value would not be applied.
  maskAnimation = miro::TweenHandle();
  SetEnable(enable);
  // Done even if the button is now hidden, so that it can be used when next shown.
  if (miro::Button* b = craftButton.Get()) b->SetEnabled(true);
}
