#pragma once

#include <string>

#include "frame/EntryPointBase.h"

/// Starts the out-game scene (title, credits, results) and picks its first screen.
class OutGameEntryPoint final : public EntryPointBase {
 public:
  static constexpr int gameFPS = 60;

  void Describe(miro::FieldReader& f) override;

 protected:
  void onAwake() override;

 private:
  /// Name of the screen type shown when no run result is waiting.
  std::string initUiScreen = "TitleUIScreen";
};

/// Starts the in-game scene; the in-game manager sets the run up.
class InGameEntryPoint final : public EntryPointBase {
 protected:
  void onAwake() override {}
};
