#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace testing_support {

/// A fixture whose tests draw: SDL's video is started with the dummy driver for the suite (the
/// pictures are drawn by the software renderer into surfaces) and stopped after it.
class VideoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
};

}  // namespace testing_support
