#include "screens/SlideAnimation.h"

#include <memory>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Tween.h"

namespace {

miro::Vec3 PointOf(const miro::Object& o) {
  if (const miro::RectTransform* r = o.GetComponent<miro::RectTransform>()) {
    const miro::Vec2 p = r->Position();
    return {p.x, p.y, 0};
  }
  return o.Position();
}

}  // namespace

void SlideAnimation::Describe(miro::FieldReader& f) {
  f.Field("target", target);
  f.Field("startPos", startPos);
  f.Field("pos", pos);
  f.Field("ease", ease);
  f.Field("endPos", endPos);
  f.Field("endEase", endEase);
  f.Field("moveTime", moveTime, 0, miro::bounds::kSeconds);
  f.Field("waitTime", waitTime, 0, miro::bounds::kSeconds);
}

void SlideAnimation::SetInitPos() {
  miro::Object* t = target.Get();
  const miro::Object* start = startPos.Get();
  if (!t || !start) return;
  const miro::Vec3 p = PointOf(*start);
  if (miro::RectTransform* r = t->GetComponent<miro::RectTransform>()) {
    r->SetPosition(p.xy());
  } else {
    t->SetPosition(p);
  }
}

miro::Routine SlideAnimation::moveTo(miro::Handle<miro::Object> point, miro::Ease curve) {
  miro::Object* t = target.Get();
  const miro::Object* p = point.Get();
  if (!t || !p) co_return;
  // Each leg has its own flag: a late completion of one leg cannot end the wait of another.
  auto done = std::make_shared<bool>(false);
  miro::TweenHandle tween =
      miro::Tweens::Move(*t, PointOf(*p), moveTime).SetEase(curve).OnComplete([done] {
        *done = true;
      });
  // A target that goes away ends its tween without completing it; the wait ends with it.
  miro::WaitUntil finished([done, tween] { return *done || !tween.IsPlaying(); });
  co_await finished;
}

miro::Routine SlideAnimation::StartAnimation() {
  SetInitPos();
  for (size_t i = 0; i < pos.size(); ++i) {
    // An authored path pairs every stop with a curve; a missing one moves linearly.
    co_await moveTo(pos[i], i < ease.size() ? ease[i] : miro::Ease::Linear);
    co_await miro::Wait(waitTime);
  }
  co_await moveTo(endPos, endEase);
}
