#include "screens/SafeAreaPadding.h"

#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"

void SafeAreaPadding::fit() {
  // 1.-2. Only when the orientation changed (every frame while it is unknown).
  const miro::ScreenOrientation o = miro::Screen::Orientation();
  if (o != miro::ScreenOrientation::Unknown && o == postOrientation) return;
  // 3.
  postOrientation = o;
  miro::RectTransform* rect = GetObject().GetComponent<miro::RectTransform>();
  if (!rect) return;
  const miro::Rect area = miro::Screen::SafeArea();  // y up from the bottom left
  const miro::Vec2 resolution = miro::Screen::Size();
  if (resolution.x <= 0 || resolution.y <= 0) return;
  // 4.-6.
  rect->sizeDelta = {0, 0};
  rect->anchorMax = {area.XMax() / resolution.x, area.YMax() / resolution.y};
  rect->anchorMin = {area.x / resolution.x, area.y / resolution.y};
}
