/*
 * Keeps a run's score and reports its changes. The three public adds pass their points and their
 * own multiplier to the private add, which updates the total and emits the score event; after that
 * the callback, if set, gets the new total. The multiplier setters affect later points, not those
 * already counted, and refresh the score-up picture on the HUD.
 */
#include "ingame/ScoreManager.h"

#include "frame/GameEvents.h"
#include "frame/KaloUIScreenManager.h"
#include "screens/InGameUIScreen.h"

void ScoreManager::add(int32_t points, float magnification) {
  // Float arithmetic, then the fraction dropped: 15 points at 1.5 add 22.
  const auto added = static_cast<int32_t>(static_cast<float>(points) * magnification);
  // Wrapping like the 32-bit addition it stands for, without undefined overflow.
  score = static_cast<int32_t>(static_cast<uint32_t>(score) + static_cast<uint32_t>(added));
  GameEvents::EmitScore(score, added);
}

void ScoreManager::AddScoreScoreItem(int32_t points) {
  add(points, scoreBonusMagnification);
  if (OnChangeScoreCallback) OnChangeScoreCallback(score);
}

void ScoreManager::AddScoreToyBlock(int32_t points) {
  add(points, toyBlockBonusMagnification);
  if (OnChangeScoreCallback) OnChangeScoreCallback(score);
}

void ScoreManager::AddScoreEnemy(int32_t points, bool isEnemy) {
  add(points, enemyKillBonusMagnification);
  // The points count either way; isEnemy decides whether the kill count rises too.
  if (isEnemy) enemyKillCount += 1;
  if (OnChangeScoreCallback) OnChangeScoreCallback(score);
}

void ScoreManager::SetScoreBonusMagnification(float value) {
  scoreBonusMagnification = value;
  UpdateScoreUpImage();
}

void ScoreManager::SetToyBlockBonusMagnification(float value) {
  toyBlockBonusMagnification = value;
  UpdateScoreUpImage();
}

void ScoreManager::SetEnemyKillBonusMagnification(float value) {
  enemyKillBonusMagnification = value;
  UpdateScoreUpImage();
}

void ScoreManager::UpdateScoreUpImage() const {
  // With another screen (or none), nothing happens.
  KaloUIScreenManager* screens = KaloUIScreenManager::GetInstance();
  if (auto* hud = dynamic_cast<InGameUIScreen*>(screens ? screens->CurrentUiScreen() : nullptr)) {
    // One multiplier above 1 is enough: with 1, 1.5 and 1 the picture is on, and resetting one
    // form bonus does not hide it while another still applies.
    hud->SetScoreUpImage(scoreBonusMagnification > 1.0f || toyBlockBonusMagnification > 1.0f ||
                         enemyKillBonusMagnification > 1.0f);
  }
}
