#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

/// Base of every full UI screen. The screen manager drives its three steps: boot (started when
/// the screen has been made, not awaited), initialise (right after), exit (awaited before the
/// screen is removed).
class UIScreenBase : public miro::Component {
 public:
  virtual miro::Routine OnBoot();
  virtual void OnInitialize() {}
  virtual miro::Routine OnExit();
};
