#pragma once

#include <string_view>

/// Names the whole game shares.
struct GameDefine final {
  static constexpr std::string_view OutGameSceneName = "OutGameScene";
  static constexpr std::string_view InGameSceneName = "ingameScene";
  static constexpr std::string_view InGameDemoSceneName = "ingameDemoScene";
};
