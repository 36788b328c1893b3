#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Screen.h"

/// Fits its object's UI rectangle to the screen's safe area (the part no notch or rounded
/// corner covers) whenever the device's orientation changes. Its rectangle is meant to sit
/// directly on a canvas, which covers the whole screen.
class SafeAreaPadding final : public miro::Component {
 public:
  miro::ScreenOrientation PostOrientation() const { return postOrientation; }

 protected:
  // Fitted once at creation too, so that the first frame drawn is already inside the area.
  void OnCreate() override { fit(); }
  void OnUpdate() override { fit(); }

 private:
  void fit();
  miro::ScreenOrientation postOrientation = miro::ScreenOrientation::Unknown;
};
