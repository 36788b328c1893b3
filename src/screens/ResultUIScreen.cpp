#include "screens/ResultUIScreen.h"

#include <fmt/format.h>

#include "frame/KaloUIScreenManager.h"
#include "frame/SimpleFadeManager.h"
#include "platform/core/Fields.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/RankingBoard.h"
#include "screens/ScreenSound.h"
#include "screens/TitleUIScreen.h"

void ResultUIScreen::Describe(miro::FieldReader& f) {
  f.Field("transitionTitleButton", transitionTitleButton);
  f.Field("transitionRankingButton", transitionRankingButton);
  f.Field("stageNum", stageNum);
  f.Field("scoreNum", scoreNum);
  f.Field("craftNum", craftNum);
  f.Field("killEnemyNum", killEnemyNum);
  f.Field("toyBlockNum", toyBlockNum);
  f.Field("starNum", starNum);
  f.Field("coverFadeTime", coverFadeTime, 0, 5);
}

miro::Routine ResultUIScreen::OnBoot() {
  ScreenSound::Play("BGM_Resut");
  if (miro::Button* title = transitionTitleButton.Get()) {
    title->onClick.AddListener([this] {
      ScreenSound::PlayOneShot("SE_Transition");
      StartRoutine(KaloUIScreenManager::GetInstance()->ChangeScreenAsync<TitleUIScreen>());
    });
  }
  resultData = SceneTakeOverData::GetInstance().PopResultToTakeOverData();
  if (miro::Button* ranking = transitionRankingButton.Get()) {
    // Every press, whatever the best score: the player may send this run too.
    ranking->onClick.AddListener([this] {
      ScreenSound::PlayOneShot("SE_Transition");
      if (resultData)
        RankingBoard::SubmitAndShow(resultData->finishScore, 0, RankingBoard::Mode::Default);
    });
  }
  if (resultData) ResultSetting(*resultData);
  // The run ended with the view faded to the cover colour: the result comes out of it.
  if (SimpleFadeManager* fade = SimpleFadeManager::GetInstance(); fade && fade->FadeAlpha() > 0)
    StartRoutine(fade->FadeOut(coverFadeTime));
  co_return;
}

void ResultUIScreen::ResultSetting(const ResultToTakeOverData& data) {
  const std::pair<miro::Handle<miro::Text>*, int32_t> labels[] = {
      {&stageNum, data.finishStageNum},    {&scoreNum, data.finishScore},
      {&craftNum, data.craftNum},          {&killEnemyNum, data.enemyKillNum},
      {&toyBlockNum, data.getTyoBlockNum}, {&starNum, data.getScoreNum}};
  for (const auto& [label, value] : labels) {
    if (miro::Text* text = label->Get()) text->SetText(fmt::format("{0}", value));
  }
}

void ResultUIScreen::OnInitialize() {
  if (!resultData) return;  // shown only with a result waiting; nothing to compare without one
  const float best = miro::SettingsStore::Player().GetFloat(HighScoreKey, 0);
  if (best < static_cast<float>(resultData->finishScore)) {
    RankingBoard::SubmitAndShow(resultData->finishScore, 0, RankingBoard::Mode::Default);
  }
}

miro::Routine ResultUIScreen::OnExit() {
  ScreenSound::Stop("BGM_Resut");
  co_return;
}
