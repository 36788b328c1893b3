#include "ingame/ScorePop.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

void ScorePop::Describe(miro::FieldReader& f) {
  f.Field("label", label);
  f.Field("rect", rect);
  f.Field("rise", rise, -miro::bounds::kCoordinate, miro::bounds::kCoordinate);
  f.Field("time", time, 0, miro::bounds::kSeconds);
  f.Field("stackSpacing", stackSpacing, 0, miro::bounds::kCoordinate);
  f.Field("stackWidth", stackWidth, 0, miro::bounds::kCoordinate);
}

namespace {

/// Pops that have faded out, put away to be shown again: a pop is made once for as many as show
/// at the same time, not once per point won. (Those of a scene that has gone read as empty.)
std::vector<miro::Handle<ScorePop>>& Resting() {
  static std::vector<miro::Handle<ScorePop>> pops;
  return pops;
}

/// The pops rising now (those of a scene that has gone read as empty).
std::vector<miro::Handle<ScorePop>>& Rising() {
  static std::vector<miro::Handle<ScorePop>> pops;
  return pops;
}

}  // namespace

void ScorePop::Show(int points, miro::Vec2 at) {
  if (points <= 0) return;
  miro::Runtime& rt = *miro::Runtime::Current();
  const miro::Camera* camera = miro::Camera::Main();
  if (!camera) return;
  ScorePop* pop = nullptr;
  for (auto& resting = Resting(); !pop && !resting.empty(); resting.pop_back())
    pop = resting.back().Get();
  if (pop) {
    pop->age = 0;
    pop->GetObject().SetActive(true);
  } else {
    auto prefab = rt.Templates().Find("Effect/ScorePop");
    miro::Object* made = prefab ? rt.Instantiate(*prefab) : nullptr;
    pop = made ? made->GetComponent<ScorePop>() : nullptr;
  }
  const miro::Canvas* canvas = pop ? pop->GetObject().GetComponent<miro::Canvas>() : nullptr;
  if (!pop || !canvas) return;
  const miro::Vec2 screen = rt.ScreenSize();
  // A little above the place, clear of the character that took it.
  pop->from = canvas->ScreenToCanvas(camera->WorldToScreen({at.x, at.y + 0.7f}, screen), screen);
  // Over any pop it would cover. Each move goes up past one pop and clear of it (a little
  // under the spacing counts as clear, for rounding), so there are at most as many moves as pops.
  auto& rising = Rising();
  std::erase_if(rising, [](const miro::Handle<ScorePop>& h) { return !h.Get(); });
  for (size_t moves = 0; moves <= rising.size(); ++moves) {
    const ScorePop* over = nullptr;
    for (const auto& h : rising) {
      const ScorePop* other = h.Get();
      if (other != pop && std::abs(other->at.x - pop->from.x) < pop->stackWidth &&
          std::abs(other->at.y - pop->from.y) < pop->stackSpacing * 0.99f) {
        over = other;
        break;
      }
    }
    if (!over) break;
    pop->from.y = over->at.y + pop->stackSpacing;
  }
  rising.push_back(miro::HandleTo(pop));
  if (miro::Text* text = pop->label.Get()) text->SetText("+" + std::to_string(points));
  pop->OnUpdate();
}

void ScorePop::OnUpdate() {
  const float t = time > 0 ? std::min(age / time, 1.0f) : 1.0f;
  age += miro::Time::DeltaTime();
  // Up quickly, then slowing; it fades over the second half of its life.
  const float up = 1.0f - (1.0f - t) * (1.0f - t);
  at = {from.x, from.y + rise * up};
  if (miro::RectTransform* r = rect.Get()) r->anchoredPosition = at;
  const float alpha = std::clamp(2.0f - 2.0f * t, 0.0f, 1.0f);
  if (miro::Text* text = label.Get()) {
    text->color.a = alpha;
    text->outlineColor.a = alpha;
  }
  if (t >= 1) {
    GetObject().SetActive(false);
    std::erase_if(Rising(), [this](const miro::Handle<ScorePop>& h) { return h.Get() == this; });
    Resting().push_back(miro::HandleTo(this));
  }
}
