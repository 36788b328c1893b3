/*
 * Scrolls a row of background panels and cross-fades them, with the run's music, to another
 * picture when the stage number changes. Initalize sizes and places the panels and picks the first
 * picture; after that UpdateBackgrounds is called once a frame and handles a changed screen, then
 * a changed stage, then movement. The panels and their depth layers are all placed from the one
 * distance in scrolled, which keeps them in step. Pictures are drawn by weights that drop to 0
 * once used, so each comes up once before any returns.
 */
#include "stage/StageScrollBehaviour.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "system/SoundManager.h"

using miro::Vec2;

void StageScrollBehaviour::Background::Describe(miro::FieldReader& f) {
  f.Field("rectTrans", rectTrans);
  f.Field("images", images);
}

Vec2 StageScrollBehaviour::Background::GetPos() const {
  const miro::RectTransform* r = rectTrans.Get();
  return r ? r->anchoredPosition : Vec2{};
}

void StageScrollBehaviour::Background::SetPos(Vec2 pos) {
  if (miro::RectTransform* r = rectTrans.Get()) r->anchoredPosition = pos;
}

void StageScrollBehaviour::Background::SetSize(Vec2 size) {
  if (miro::RectTransform* r = rectTrans.Get()) r->sizeDelta = size;
}

void StageScrollBehaviour::Background::SetSpriteAll(const std::string& sprite) {
  for (auto& image : images) {
    if (miro::Image* i = image.Get()) i->sprite = sprite;
  }
}

// The next image in the ring takes the new picture, and UpdateSpriteAlfa then raises it while the
// others sink. With two images the index goes 0, 1, 0. With a single image it stays at 0, so the
// picture changes at once without a fade.
void StageScrollBehaviour::Background::CrossFadeStart(const std::string& spriteNext) {
  if (images.empty()) return;
  indexDraw += 1;
  if (indexDraw >= static_cast<int>(images.size())) indexDraw = 0;
  if (miro::Image* i = images[static_cast<size_t>(indexDraw)].Get()) i->sprite = spriteNext;
}

void StageScrollBehaviour::Background::InitSpriteAlfa() {
  indexDraw = 0;
  for (size_t k = 0; k < images.size(); ++k) {
    if (miro::Image* i = images[k].Get()) i->color.a = k == 0 ? 1.0f : 0.0f;
  }
}

// A speed of 1 makes a full fade last one second. Alphas move on from where they stand, so a fade
// begun during another does not jump.
void StageScrollBehaviour::Background::UpdateSpriteAlfa(float speedFade) {
  const float step = miro::Time::DeltaTime() * speedFade;
  for (size_t k = 0; k < images.size(); ++k) {
    miro::Image* i = images[k].Get();
    if (!i) continue;
    if (static_cast<int>(k) == indexDraw) {
      if (i->color.a != 1) i->color.a = std::min(i->color.a + step, 1.0f);
    } else if (i->color.a != 0) {
      i->color.a = std::max(i->color.a - step, 0.0f);
    }
  }
}

void StageScrollLayer::Describe(miro::FieldReader& f) {
  f.Field("suffix", suffix);
  f.Field("rate", rate, -miro::bounds::kFactor, miro::bounds::kFactor);
}

void StageScrollLayer::Follow(const miro::Image& picture, double distance, float panelWidth) {
  miro::Image* own = GetObject().GetComponent<miro::Image>();
  if (!own) return;
  // The layer's file name is built again only when the picture changes; a name without a dot gets
  // the suffix at its end.
  if (picture.sprite != followed) {
    followed = picture.sprite;
    const size_t dot = followed.rfind('.');
    own->sprite = dot == std::string::npos
                      ? followed + suffix
                      : followed.substr(0, dot) + suffix + followed.substr(dot);
  }
  own->color.a = picture.color.a;
  // The panel carries the layer `distance` to the left; the layer goes on by (rate - 1) times it.
  const double slide = panelWidth > 0 ? distance * (rate - 1) / panelWidth : 0.0;
  // Only the fraction of a panel width matters, as the picture wraps. At distance 250 and width
  // 1000, rate 1.5 gives 0.125; rate 0.5 gives -0.125, which floor turns into 0.875.
  own->wrapOffset = static_cast<float>(slide - std::floor(slide));
}

void StageScrollBehaviour::Describe(miro::FieldReader& f) {
  f.Field("marginPixel", marginPixel, 0, miro::bounds::kCoordinate);
  f.Picture("spritesBackground", spritesBackground);
  f.Field("runMusic", runMusic);
  f.Field("runMusicFade", runMusicFade, 0, miro::bounds::kSeconds);
  f.Field("backgrounds", backgrounds);
}

// Covers the screen with the picture's proportions kept, the margin being added on the side that
// decides the size. For a 1920 by 1080 screen and margin 100, a square picture becomes 2120 by
// 2120, and one three times as wide as high becomes 3840 by 1280. A picture of no height counts as
// square.
Vec2 StageScrollBehaviour::calcSizeBackground(Vec2 sizeResource, float margin, Vec2 screen) {
  const float aspect = sizeResource.y > 0 ? sizeResource.x / sizeResource.y : 1;
  if (aspect <= screen.x / screen.y) {
    const float width = screen.x + 2 * margin;
    return {width, width / aspect};
  }
  const float height = screen.y + 2 * margin;
  return {aspect * height, height};
}

void StageScrollBehaviour::Initalize(int noStage) {
  miro::Canvas* canvas = GetObject().GetComponent<miro::Canvas>();
  if (!canvas) {
    miro::Log::Error("Canvasコンポーネントが必要です");
  } else {
    canvas->SetCamera(miro::Camera::Main());
  }
  rateSpeedBackgroundMove = 0;
  TypeBackgroundMove = StageDefine::StageMoveType::Stop;
  SecondChangeSpeed = 1;
  const Vec2 screen = miro::Runtime::Current()->ScreenSize();
  sizeBackground = screen;
  if (!spritesBackground.empty()) {
    // Only the first picture is measured, and its size serves the panels whichever picture they
    // show.
    sizeBackground =
        calcSizeBackground(miro::PictureSize(spritesBackground[0]), marginPixel, screen);
  } else {
    miro::Log::Error("「spritesBackground」がアタッチされていません");
  }
  listRateSprites.assign(spritesBackground.size(), RateStandard);
  countChangeSprite = 0;
  // An index beyond the list stands for no last picture, so the first cycle holds none back.
  indexRandomSelectLast = 2147483647;
  // Remembering the starting stage keeps the first update from fading straight away.
  tempNoStage = noStage;
  if (!runMusic.empty() && runMusic.size() != spritesBackground.size()) {
    miro::Log::Error("StageScrollBehaviour: runMusic names " + std::to_string(runMusic.size()) +
                     " pieces for " + std::to_string(spritesBackground.size()) +
                     " pictures (one each); the run's own piece plays on");
    // With the list empty, PlayRunMusic returns at once for every index.
    runMusic.clear();
  }
  if (!spritesBackground.empty()) {
    const int first = GetSpriteRandom();
    currentSprite = spritesBackground[static_cast<size_t>(first)];
    // The run's music, asked for just before, starts as this picture's piece.
    PlayRunMusic(first, 0);
  }
  scrolled = 0;
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    Background& b = backgrounds[i];
    b.SetPos({sizeBackground.x * static_cast<float>(i), 0});
    b.SetSize(sizeBackground);
    b.InitSpriteAlfa();
    b.SetSpriteAll(currentSprite);
  }
  tempScreenSize = screen;
}

// Needs at least one picture, since the drawn index is written to without a check. With three
// pictures, calls 1 to 3 give each once and call 4 starts a new cycle.
int StageScrollBehaviour::GetSpriteRandom() {
  const int count = static_cast<int>(spritesBackground.size());
  countChangeSprite += 1;
  if (countChangeSprite > count) {
    // A new cycle: every picture again, but not the last one first.
    countChangeSprite -= count;
    std::fill(listRateSprites.begin(), listRateSprites.end(), RateStandard);
    if (indexRandomSelectLast >= 0 && indexRandomSelectLast < count) {
      listRateSprites[static_cast<size_t>(indexRandomSelectLast)] = 0;
    }
  }
  // With a single picture its weight is 0 here from the second cycle on; the draw then falls back
  // to index 0, which is still right.
  const int k = StageDefine::GetRandomIndex(listRateSprites);
  listRateSprites[static_cast<size_t>(k)] = 0;
  // The last cycle's final picture was held back for the opening draw only; it must return now, or
  // this cycle would be one picture short.
  if (countChangeSprite == 1 && indexRandomSelectLast >= 0 && indexRandomSelectLast < count) {
    listRateSprites[static_cast<size_t>(indexRandomSelectLast)] = RateStandard;
  }
  if (countChangeSprite == count) indexRandomSelectLast = k;
  return k;
}

void StageScrollBehaviour::UpdateBackgrounds(int noStage) {
  // The new size has to be known before UpdateSprite, which spaces the panels by it.
  checkBackgroundResize();
  if (noStage != tempNoStage) {
    tempNoStage = noStage;
    CrossFadeStart();
  }
  UpdateSprite();
}

void StageScrollBehaviour::checkBackgroundResize() {
  const Vec2 screen = miro::Runtime::Current()->ScreenSize();
  if (screen == tempScreenSize) return;
  tempScreenSize = screen;
  if (spritesBackground.empty()) return;
  sizeBackground = calcSizeBackground(miro::PictureSize(spritesBackground[0]), marginPixel, screen);
  // The panels' places follow from the new width in the update that comes next.
  for (Background& b : backgrounds) b.SetSize(sizeBackground);
}

void StageScrollBehaviour::CrossFadeStart() {
  if (spritesBackground.empty()) return;
  // One draw serves the whole row, so neighbouring panels fade to the same picture.
  const int next = GetSpriteRandom();
  currentSprite = spritesBackground[static_cast<size_t>(next)];
  for (Background& b : backgrounds) b.CrossFadeStart(currentSprite);
  PlayRunMusic(next, runMusicFade);
}

void StageScrollBehaviour::PlayRunMusic(int index, float fade) const {
  if (index < 0 || static_cast<size_t>(index) >= runMusic.size()) return;
  if (SoundManager* sound = SoundManager::GetInstance())
    sound->CrossFade(AudioKey::BGM_InGame, runMusic[static_cast<size_t>(index)], fade);
}

void StageScrollBehaviour::UpdateSprite() {
  const float rate =
      StageDefine::CalcRateByType(rateSpeedBackgroundMove, TypeBackgroundMove, SecondChangeSpeed);
  // Kept for the next frame, because a slow stop or start moves on from the previous rate.
  rateSpeedBackgroundMove = rate;
  scrolled += static_cast<double>(rate * SpeedBackgroundMove * miro::Time::DeltaTime());
  // Every panel is placed from the one distance scrolled (panel i starts at i widths), wrapped
  // round the row: steps added up panel by panel would drift apart and open seams.
  const double width = sizeBackground.x;
  const double rowWidth = width * static_cast<double>(backgrounds.size());
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    Background& b = backgrounds[i];
    if (!b.rectTrans) continue;
    double x = width * static_cast<double>(i) - scrolled;  // into (-width, rowWidth - width]
    // With three panels 1000 wide and 1200 scrolled, panel 0 is at -1200 and moves up one row
    // width of 3000 to 1800. Panels 1 and 2 stay at -200 and 800, so the row has no gap.
    if (rowWidth > 0) x -= rowWidth * std::ceil((x - (rowWidth - width)) / rowWidth);
    b.SetPos({static_cast<float>(x), b.GetPos().y});
    // Fading comes before the layers follow, so that they copy this frame's alpha.
    b.UpdateSpriteAlfa(1);
    for (const auto& image : b.images) {
      const miro::Image* picture = image.Get();
      if (!picture) continue;
      for (miro::Object* child : picture->GetObject().Children()) {
        if (StageScrollLayer* layer = child->GetComponent<StageScrollLayer>()) {
          layer->Follow(*picture, scrolled, sizeBackground.x);
        }
      }
    }
  }
}
