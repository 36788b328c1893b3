#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/ui/Canvas.h"
#include "stage/StageDefine.h"

/// One depth of a background picture, on a child of a panel's image layer: it shows the
/// picture's own layer of that depth (the picture's name with `suffix` before the extension:
/// "backgrounds/meadow.svg" gives "backgrounds/meadow_hills.svg"), fades with the image it
/// belongs to, and scrolls `rate` times as fast as the panel, wrapping round inside it, so that
/// nearer layers pass faster.
class StageScrollLayer final : public miro::Component {
 public:
  std::string suffix;
  float rate = 1;

  void Describe(miro::FieldReader& f) override;
  /// Takes the picture and fade of `picture` and the place for a panel that has scrolled
  /// `scrolled` canvas units, `panelWidth` wide.
  void Follow(const miro::Image& picture, double scrolled, float panelWidth);

 private:
  std::string followed;
};

/// The background behind the areas: a row of panels on a canvas drawn through the camera,
/// sized to cover the screen with a margin, scrolled at their own speed, wrapped around, and
/// cross-faded to another picture at every new stage.
class StageScrollBehaviour final : public miro::Component {
 public:
  /// One panel: stacked image layers the size of the panel, used for cross-fading.
  struct Background {
    miro::Handle<miro::RectTransform> rectTrans;
    std::vector<miro::Handle<miro::Image>> images;
    int indexDraw = 0;

    void Describe(miro::FieldReader& f);
    miro::Vec2 GetPos() const;
    void SetPos(miro::Vec2 pos);
    void SetSize(miro::Vec2 size);
    void SetSpriteAll(const std::string& sprite);
    void CrossFadeStart(const std::string& spriteNext);
    void InitSpriteAlfa();
    void UpdateSpriteAlfa(float speedFade);
  };

  static constexpr int RateStandard = 1;

  float marginPixel = 100;
  std::vector<std::string> spritesBackground;
  /// The run's piece for each background picture (a clip of the run music's source), faded
  /// over to in `runMusicFade` seconds when the picture changes; none, and the run's one piece
  /// plays on.
  std::vector<std::string> runMusic;
  float runMusicFade = 2;
  std::vector<Background> backgrounds;
  float SpeedBackgroundMove = 0;
  StageDefine::StageMoveType TypeBackgroundMove = StageDefine::StageMoveType::Stop;
  float SecondChangeSpeed = 1;

  void Describe(miro::FieldReader& f) override;

  void Initalize(int noStage);
  void UpdateBackgrounds(int noStage);

  miro::Vec2 SizeBackground() const { return sizeBackground; }
  /// The picture every panel shows (or fades in) now.
  const std::string& CurrentSprite() const { return currentSprite; }

  static miro::Vec2 calcSizeBackground(miro::Vec2 sizeResource, float margin, miro::Vec2 screen);

 private:
  void UpdateSprite();
  void CrossFadeStart();
  int GetSpriteRandom();
  /// The run music goes over to the piece of picture `index`.
  void PlayRunMusic(int index, float fade) const;
  void checkBackgroundResize();

  float rateSpeedBackgroundMove = 0;
  miro::Vec2 sizeBackground;
  std::vector<int> listRateSprites;
  int countChangeSprite = 0;
  int indexRandomSelectLast = 2147483647;
  int tempNoStage = 0;
  miro::Vec2 tempScreenSize;
  std::string currentSprite;
  double scrolled = 0;  // how far the panels have moved since the start, for their depth layers
};
