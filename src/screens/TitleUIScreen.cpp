#include "screens/TitleUIScreen.h"

#include "frame/KaloSceneManager.h"
#include "frame/KaloUIScreenManager.h"
#include "frame/SceneTakeOverData.h"
#include "frame/SimpleFadeManager.h"
#include "platform/core/Fields.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "replay/DailyRun.h"
#include "replay/ReplayStore.h"
#include "replay/RunReplays.h"
#include "screens/BackKey.h"
#include "screens/CreditUIScreen.h"
#include "screens/RankingBoard.h"
#include "screens/ScreenSound.h"

void TitleUIScreen::Describe(miro::FieldReader& f) {
  f.Field("inGameTransitionButton", inGameTransitionButton);
  f.Field("tapToStartText", tapToStartText);
  f.Field("portraitWarning", portraitWarning);
  f.Field("creditTransitionButton", creditTransitionButton);
  f.Field("rankingTransitionButton", rankingTransitionButton);
  f.Field("dailyTransitionButton", dailyTransitionButton);
  f.Field("soundSettingButton", soundSettingButton);
  f.Field("quitNotice", quitNotice);
  f.Field("hintTable", hintTable);
  f.Field("hintsButton", hintsButton);
}

bool TitleUIScreen::IsPortrait() {
  const miro::Vec2 size = miro::Screen::Size();
  return size.x < size.y;
}

miro::Routine TitleUIScreen::OnBoot() {
  if (miro::Object* warning = portraitWarning.Get()) warning->SetActive(IsPortrait());
  // The routine belongs to the screen manager and may outlive this screen (a scene change in
  // its first frame): it goes on only while the screen does.
  const miro::Handle<TitleUIScreen> self(this);
  co_await miro::NextFrame();
  if (!self.Get()) co_return;
  // Coming back from the credits the music is still playing and goes on; from the results
  // (which stopped theirs) it starts.
  if (!ScreenSound::IsPlaying("BGM_Title")) ScreenSound::Play("BGM_Title");
  if (miro::Button* credit = creditTransitionButton.Get()) {
    credit->onClick.AddListener([this] {
      ScreenSound::PlayOneShot("SE_Transition");
      StartRoutine(KaloUIScreenManager::GetInstance()->ChangeScreenAsync<CreditUIScreen>());
    });
  }
  if (miro::Button* ranking = rankingTransitionButton.Get()) {
    // Holds nothing of the screen: the board is shown over whatever screen is up.
    ranking->onClick.AddListener([] {
      ScreenSound::PlayOneShot("SE_Transition");
      RankingBoard::SubmitAndShow(0, 0, RankingBoard::Mode::NoInput);
    });
  }
}

void TitleUIScreen::OnInitialize() {
  if (miro::Button* start = inGameTransitionButton.Get()) {
    startListener = start->onClick.AddListener([this] { transitionInGame(); });
  }
  if (miro::Button* hints = hintsButton.Get()) {
    // The hints are forgotten, so the run it starts is a first run that shows them all again.
    hints->onClick.AddListener([this] {
      if (hintTable) hintTable->ForgetShown();
      transitionInGame();
    });
  }
  if (miro::Button* daily = dailyTransitionButton.Get()) {
    // The day's course, with the player's best run of the day (and any run given to race) as
    // ghosts beside it.
    daily->onClick.AddListener([this] {
      if (starting) return;
      if (RunReplays* replays = RunReplays::Current()) {
        const uint32_t today = DailyRun::Today();
        std::vector<Replay> ghosts;
        if (auto best = ReplayStore::Read(ReplayStore::DailyName(today))) ghosts.push_back(*best);
        for (Replay& raced : DailyRun::RacedOn(today)) ghosts.push_back(std::move(raced));
        replays->DailyNext(today, std::move(ghosts));
      }
      transitionInGame(true);
    });
  }
  if (miro::Text* prompt = tapToStartText.Get()) {
    miro::Tweens::Fade(*prompt, 0.1f, 1.0f)
        .SetEase(miro::Ease::Linear)
        .SetLoops(-1, miro::LoopType::Yoyo);
  }
}

miro::Routine TitleUIScreen::OnExit() {
  co_return;
}

void TitleUIScreen::OnUpdate() {
  if (quitNoticeLeft > 0) {
    quitNoticeLeft -= miro::Runtime::Current()->UnscaledDeltaTime();
    if (quitNoticeLeft <= 0) {
      if (miro::Object* notice = quitNotice.Get()) notice->SetActive(false);
    }
  }
  if (!BackKey::Pressed() || BackKey::CloseTopmost() || starting) return;
  if (quitNoticeLeft > 0) {
    miro::Runtime::Current()->RequestQuit();
    return;
  }
  quitNoticeLeft = QuitNoticeSeconds;
  if (miro::Object* notice = quitNotice.Get()) notice->SetActive(true);
}

void TitleUIScreen::OnFixedUpdate() {
  if (miro::Object* warning = portraitWarning.Get()) {
    const bool portrait = IsPortrait();
    if (warning->ActiveSelf() != portrait) warning->SetActive(portrait);
  }
}

void TitleUIScreen::transitionInGame(bool daily) {
  // Once only: later taps during the fade do nothing, and neither do the other buttons (a board
  // or the credits opened now would cover the run or cancel it).
  starting = true;
  if (miro::Button* start = inGameTransitionButton.Get())
    start->onClick.RemoveListener(startListener);
  for (auto* other : {&creditTransitionButton, &rankingTransitionButton, &soundSettingButton,
                      &hintsButton, &dailyTransitionButton}) {
    if (miro::Button* b = other->Get()) b->SetEnabled(false);
  }
  if (miro::Object* notice = quitNotice.Get()) notice->SetActive(false);
  ScreenSound::PlayOneShot("SE_Transition");
  // A first run while some hint has never been shown; never the daily run, whose course is
  // everyone's.
  auto handed = std::make_shared<InGameToTakeOverData>();
  handed->firstRun = !daily && hintTable && hintTable->AnyPending();
  SceneTakeOverData::GetInstance().SetInGameToTakeOverData(handed);
  StartRoutine(startRun());
}

miro::Routine TitleUIScreen::startRun() {
  co_await SimpleFadeManager::GetInstance()->FadeIn(0.2f);
  KaloSceneManager::GetInstance()->TransitionInGame();
}
