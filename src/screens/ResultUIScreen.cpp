#include "screens/ResultUIScreen.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "frame/KaloSceneManager.h"
#include "frame/KaloUIScreenManager.h"
#include "frame/SimpleFadeManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "replay/DailyRun.h"
#include "replay/ReplayStore.h"
#include "replay/RunReplays.h"
#include "screens/BackKey.h"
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
  f.Field("watchReplayButton", watchReplayButton);
  f.Field("titleText", titleText);
  f.Field("coverFadeTime", coverFadeTime, 0, 5);
  f.Field("newBestMark", newBestMark);
  f.Field("newBestDelay", newBestDelay, 0, 30);
  f.Field("rankingOpenDelay", rankingOpenDelay, 0, 30);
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
        RankingBoard::SubmitAndShow(resultData->finishScore, board(), RankingBoard::Mode::Default);
    });
  }
  if (resultData) ResultSetting(*resultData);
  if (miro::Text* title = titleText.Get(); title && board() != 0)
    title->SetText(DailyRun::Heading(static_cast<uint32_t>(board())));
  if (miro::Button* watch = watchReplayButton.Get()) {
    // The run that has just ended, kept whole (not a replay that was played back).
    const RunReplays* replays = RunReplays::Current();
    const Replay* last = replays && replays->LastRecorded() ? &*replays->LastRecorded() : nullptr;
    const bool kept = last && last->finished && !replays->LastWasPlayedBack() && resultData &&
                      last->result == *resultData;
    watch->GetObject().SetActive(kept);
    watch->onClick.AddListener([this] {
      ScreenSound::PlayOneShot("SE_Transition");
      if (miro::Button* b = watchReplayButton.Get()) b->SetEnabled(false);
      StartRoutine(watchReplay());
    });
  }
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
  miro::SettingsStore& store = miro::SettingsStore::Player();
  const int score = resultData->finishScore;
  newBest = score > 0 && score > store.GetInt(BestScoreKey, 0);
  if (newBest) {
    store.SetInt(BestScoreKey, score);
    try {
      store.Save();
    } catch (const std::runtime_error& e) {
      miro::Log::Warning(e.what());  // the mark still shows; the best is kept in memory
    }
  }
  const RunReplays* replays = RunReplays::Current();
  bool open = RankingBoard::StoredHighScore(true).value_or(0) < score;
  if (replays && replays->LastWasPlayedBack()) {
    open = false;  // the board was offered when the run was played
  } else if (const int day = board(); day != 0) {
    // A daily run: its day's board, for the best of the day on this device.
    const auto dayBest = ReplayStore::Read(ReplayStore::DailyName(static_cast<uint32_t>(day)));
    open = score > 0 && (!dayBest || dayBest->result.finishScore <= score);
  }
  StartRoutine(reveal(open));
}

miro::Routine ResultUIScreen::reveal(bool openBoard) {
  // Owned by this screen: leaving for the title before the board opens leaves it closed (the
  // best sent is unchanged, so the next such run opens it again).
  if (newBest) {
    co_await miro::Wait(newBestDelay);
    if (miro::Object* mark = newBestMark.Get()) {
      mark->SetActive(true);
      if (miro::RectTransform* rect = mark->GetComponent<miro::RectTransform>()) {
        // Down from a little above, overshooting a touch as a stamp does.
        const miro::Vec2 rest = rect->anchoredPosition;
        rect->anchoredPosition = {rest.x, rest.y + 80};
        const miro::Handle<miro::RectTransform> h(rect);
        miro::Tweens::To<miro::Vec2>(
            *mark, [h] { return h ? h->anchoredPosition : miro::Vec2{}; },
            [h](miro::Vec2 v) {
              if (miro::RectTransform* r = h.Get()) r->anchoredPosition = v;
            },
            rest, 0.35f)
            .SetEase(miro::Ease::OutBack);
      }
      if (miro::Image* picture = mark->GetComponent<miro::Image>()) {
        picture->color.a = 0;
        miro::Tweens::Fade(*picture, 1, 0.2f);
      }
    }
    ScreenSound::PlayOneShot("SE_Craft_Ready");
  }
  if (!openBoard) co_return;
  co_await miro::Wait(std::max(0.0f, rankingOpenDelay - (newBest ? newBestDelay : 0)));
  // The player may have opened it already with the ranking button.
  const RankingBoard* shown = RankingBoard::Find();
  if (shown && shown->IsShown()) co_return;
  RankingBoard::SubmitAndShow(resultData->finishScore, board(), RankingBoard::Mode::Default);
}

int ResultUIScreen::board() const {
  const RunReplays* replays = RunReplays::Current();
  const Replay* run = replays && replays->LastRecorded() ? &*replays->LastRecorded() : nullptr;
  if (!run || !resultData || run->result != *resultData) return 0;
  return static_cast<int>(run->dailyDate);
}

miro::Routine ResultUIScreen::watchReplay() {
  RunReplays* replays = RunReplays::Current();
  if (!replays || !replays->LastRecorded()) co_return;
  replays->PlayNext(*replays->LastRecorded(), true);
  if (SimpleFadeManager* fade = SimpleFadeManager::GetInstance()) co_await fade->FadeIn(0.2f);
  KaloSceneManager::GetInstance()->TransitionInGame();
}

miro::Routine ResultUIScreen::OnExit() {
  ScreenSound::Stop("BGM_Resut");
  co_return;
}

void ResultUIScreen::OnUpdate() {
  if (!BackKey::Pressed() || BackKey::CloseTopmost()) return;
  if (miro::Button* title = transitionTitleButton.Get(); title && title->IsInteractable())
    title->Click();
}
