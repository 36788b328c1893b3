/*
 * Compares the character's box with the panel's rectangle on screen in each update and moves the
 * panel's opacity towards a faded or a full target. The opacities are collected once in OnStart,
 * and the group is written only while the value is still moving. When the run, player, camera or
 * rectangle is missing, nothing counts as behind and the panel returns to full.
 */
#include "screens/HudPanelFade.h"

#include <algorithm>

#include "ingame/KaloInGameManager.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"
#include "player/Player.h"
#include "player/PlayerController.h"

void HudPanelFade::Describe(miro::FieldReader& f) {
  f.Field("fadedAlpha", fadedAlpha, 0, 1);
  f.Field("fadeTime", fadeTime, 0, 10);
  f.Field("margin", margin, 0, 100);
}

void HudPanelFade::OnStart() {
  group.Collect(GetObject());
}

void HudPanelFade::OnUpdate() {
  // Behind the panel: the character's body, a little larger, in screen pixels.
  bool behind = false;
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const PlayerController* controller = run ? run->Controller() : nullptr;
  const Player* player = controller ? controller->GetPlayer() : nullptr;
  const miro::Camera* camera = miro::Camera::Main();
  const miro::RectTransform* rect = GetObject().GetComponent<miro::RectTransform>();
  if (player && camera && rect) {
    const miro::Vec2 screen = miro::Runtime::Current()->ScreenSize();
    const miro::Bounds b = player->PlayerBounds();
    // Screen y runs down: the body's top left and bottom right corners.
    const miro::Vec2 a = camera->WorldToScreen({b.min.x - margin, b.max.y + margin}, screen);
    const miro::Vec2 z = camera->WorldToScreen({b.max.x + margin, b.min.y - margin}, screen);
    const miro::Rect panel = rect->ScreenRect();
    // The two rectangles must overlap on both axes; merely touching edges do not count.
    behind = a.x < panel.x + panel.width && z.x > panel.x && a.y < panel.y + panel.height &&
             z.y > panel.y;
  }
  const float target = behind ? fadedAlpha : 1.0f;
  // Exact comparison works because the min and max below land on the target itself.
  if (alpha == target) return;
  // Scaled by the distance to cover, so the whole fade takes fadeTime: from 1 to 0.3 in 0.12
  // seconds is 0.7 / 0.12 a second. A fadeTime of 0 gives a step of 1, which gets there at once.
  const float step = fadeTime > 0 ? miro::Time::DeltaTime() * (1 - fadedAlpha) / fadeTime : 1;
  alpha = alpha < target ? std::min(target, alpha + step) : std::max(target, alpha - step);
  group.Apply(alpha);
}
