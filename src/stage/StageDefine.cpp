#include "stage/StageDefine.h"

#include <algorithm>
#include <cstdint>

#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"

int StageDefine::GetRandomIndex(std::span<const int> listRate) {
  int64_t sum = 0;
  for (int w : listRate) sum += w;
  if (sum <= 0) return 0;
  // Authored weights are small; a sum past the 32-bit range is held at its top.
  const int top = static_cast<int>(std::min<int64_t>(sum, INT32_MAX - 1));
  return IndexForDraw(listRate, miro::Runtime::Current()->GetRandom().Range(1, top + 1));
}

int StageDefine::IndexForDraw(std::span<const int> listRate, int r) {
  for (size_t i = 0; i < listRate.size(); ++i) {
    if (r <= listRate[i]) return static_cast<int>(i);
    r -= listRate[i];
  }
  return 0;
}

float StageDefine::CalcRateByType(float rate, StageMoveType type, float second) {
  const float dt = miro::Time::DeltaTime();
  switch (type) {
    case StageMoveType::Stop:
      return 0;
    case StageMoveType::Move:
      return 1;
    // A ramp of no length is a jump to its end.
    case StageMoveType::StopSlowly:
      return second > 0 ? std::max(rate - dt / second, 0.0f) : 0.0f;
    case StageMoveType::MoveSlowly:
      return second > 0 ? std::min(rate + dt / second, 1.0f) : 1.0f;
  }
  return rate;
}

float ViewHalfWidth() {
  miro::Runtime* rt = miro::Runtime::Current();
  const miro::Camera* camera = miro::Camera::Main();
  const float size = camera ? camera->orthographicSize : 5.4f;
  const miro::Vec2 screen = rt ? rt->ScreenSize() : miro::Vec2{1920, 1080};
  // Sideways, as the run is played: held upright, the run stands behind a notice, and the
  // stage and the zones stay placed for the screen turned back.
  const float wide = std::max(screen.x, screen.y);
  const float narrow = std::min(screen.x, screen.y);
  return narrow > 0 ? wide / narrow * size : size;
}
