#include "frame/GameEvents.h"

#include <cmath>

#include "frame/SceneTakeOverData.h"

namespace GameEvents {

using nlohmann::json;

namespace {
Listener& Heard() {
  static Listener listener;
  return listener;
}
void Tell(std::string_view type, std::string_view detail, int64_t n) {
  if (const Listener& l = Heard()) l(type, detail, n);
}
}  // namespace

void SetListener(Listener listener) {
  Heard() = std::move(listener);
}

void EmitScene(std::string_view name) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Scene, {{"name", name}});
}

void EmitSimple(std::string_view type) {
  Tell(type, "", 1);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(type);
}

void EmitRanking(std::string_view action, std::string_view mode, long long score, json extra) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  json fields = {{"action", action}, {"mode", mode}, {"score", score}};
  for (auto& [key, value] : extra.items()) fields[key] = value;
  miro::EventLog::Emit(Ranking, fields);
}

void EmitScore(int score, int added) {
  Tell(ScoreEvent, "", score);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(ScoreEvent, {{"score", score}, {"added", added}});
}

void EmitKill(bool isEnemy, std::string_view name) {
  Tell(Kill, isEnemy ? "enemy" : "obstacle", 1);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Kill, {{"isEnemy", isEnemy}, {"name", name}});
}

void EmitDamage(std::string_view by) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(DamageEvent, {{"by", by}});
}

void EmitZone(std::string_view name) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Zone, {{"name", name}});
}

void EmitPickup(std::string_view kind, int count, std::string_view color, std::string_view form) {
  Tell(Pickup, kind, count);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  nlohmann::json fields = {{"kind", kind}, {"count", count}};
  if (!color.empty()) fields["color"] = color;
  if (!form.empty()) fields["form"] = form;
  miro::EventLog::Emit(Pickup, fields);
}

void EmitCraft(std::string_view form, float time) {
  Tell(CraftEvent, form, 1);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(CraftEvent, {{"form", form}, {"time", std::round(time * 1e4) / 1e4}});
}

void EmitKiller(float y) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Killer, {{"y", std::round(y * 1e4) / 1e4}});
}

void EmitGimmick(std::string_view action, std::string_view name) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Gimmick, {{"action", action}, {"name", name}});
}

void EmitJump(int remained, std::string_view animation) {
  Tell(Jump, animation, 1);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Jump, {{"remained", remained}, {"animation", animation}});
}

void EmitLand(std::string_view on) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  nlohmann::json fields = json::object();
  if (!on.empty()) fields["on"] = on;
  miro::EventLog::Emit(Land, fields);
}

void EmitTrample(int count) {
  Tell(Trample, "", count);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Trample, {{"count", count}});
}

void EmitDeath(std::string_view cause) {
  Tell(Death, cause, 1);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Death, {{"cause", cause}});
}

void EmitForm(std::string_view form) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Form, {{"form", form}});
}

void EmitParticle(std::string_view name, float x, float y) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(
      Particle,
      {{"name", name}, {"x", std::round(x * 1e4) / 1e4}, {"y", std::round(y * 1e4) / 1e4}});
}

void EmitUiClick(std::string_view buttonPath) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Ui, {{"action", "click"}, {"button", buttonPath}});
}

void EmitMission(std::string_view id, int progress, int target, bool done) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Mission,
                       {{"id", id}, {"progress", progress}, {"target", target}, {"done", done}});
}

void EmitHint(std::string_view name) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Hint, {{"name", name}});
}

void EmitPause(bool paused) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Pause, {{"paused", paused}});
}

void EmitSound(std::string_view action, std::string_view key, std::string_view clip) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  nlohmann::json fields = {{"action", action}, {"key", key}};
  if (!clip.empty()) fields["clip"] = clip;
  miro::EventLog::Emit(Sound, fields);
}

void EmitStage(int num) {
  Tell(Stage, "", num);
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Stage, {{"num", num}});
}

void EmitArea(std::string_view action, std::string_view name, float x) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Area,
                       {{"action", action}, {"name", name}, {"x", std::round(x * 1e4) / 1e4}});
}

void EmitScreen(std::string_view name) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(Screen, {{"name", name}});
}

void EmitLog(std::string_view level, std::string_view message) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(LogMessage, {{"level", level}, {"message", message}});
}

void EmitTimeScale(float value) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  // Float steps such as 1.05 are written as the decimal a reader expects.
  miro::EventLog::Emit(TimeScale, {{"value", std::round(value * 1e6) / 1e6}});
}

void EmitGameOver(const ResultToTakeOverData& r) {
  if (!miro::EventLog::Current()) return;  // nobody listens: nothing to build
  miro::EventLog::Emit(GameOver, {{"result",
                                   {{"finishStageNum", r.finishStageNum},
                                    {"finishScore", r.finishScore},
                                    {"craftNum", r.craftNum},
                                    {"enemyKillNum", r.enemyKillNum},
                                    {"getTyoBlockNum", r.getTyoBlockNum},
                                    {"getScoreNum", r.getScoreNum}}}});
}

}  // namespace GameEvents
