#pragma once

#include <cstdint>
#include <functional>

/// The score record of one run: the total, the enemies defeated, and the three multipliers the
/// current form sets. Every add goes through one of three operations, each tied to a multiplier.
class ScoreManager final {
 public:
  int32_t Score() const { return score; }
  int32_t EnemyKillCount() const { return enemyKillCount; }

  float ScoreBonusMagnification() const { return scoreBonusMagnification; }
  void SetScoreBonusMagnification(float value);
  float ToyBlockBonusMagnification() const { return toyBlockBonusMagnification; }
  void SetToyBlockBonusMagnification(float value);
  float EnemyKillBonusMagnification() const { return enemyKillBonusMagnification; }
  void SetEnemyKillBonusMagnification(float value);

  /// Called with the new total after each add; none allowed.
  std::function<void(int32_t)> OnChangeScoreCallback;

  void AddScoreScoreItem(int32_t points);
  void AddScoreToyBlock(int32_t points);
  void AddScoreEnemy(int32_t points, bool isEnemy);

 private:
  void add(int32_t points, float magnification);
  void UpdateScoreUpImage() const;

  int32_t score = 0;
  int32_t enemyKillCount = 0;
  float scoreBonusMagnification = 1;
  float toyBlockBonusMagnification = 1;
  float enemyKillBonusMagnification = 1;
};
