#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/EventLog.h"

struct ResultToTakeOverData;

/// Every event type and field name of the event log, in one place. Names are stable: tests and
/// tools read them.
namespace GameEvents {

// {"type":"scene","name":...} when a scene has loaded.
inline constexpr std::string_view Scene = "scene";
// {"type":"screen","name":...} when a screen is shown.
inline constexpr std::string_view Screen = "screen";
// {"type":"log","level":"info|warning|error","message":...} for every logged message.
inline constexpr std::string_view LogMessage = "log";
// {"type":"timescale","value":...} when the global time scale changes.
inline constexpr std::string_view TimeScale = "timescale";
// {"type":"gameover","result":{the six values of the result record}} when the result is stored.
inline constexpr std::string_view GameOver = "gameover";

// {"type":"stage","num":N} when the stage number rises.
inline constexpr std::string_view Stage = "stage";
// {"type":"area","action":"created"|"destroyed","name":...,"x":...} as areas stream.
inline constexpr std::string_view Area = "area";

// The character: {"type":"runstart"} when the movement starts; {"type":"jump","remained":N,
// "animation":...}; {"type":"land","on":...} when the jumps are refilled (on the ground's
// "Floor", a "MovingPlatform", a "Spring"...); {"type":"trample","count":N};
// {"type":"damage","by":...} (the name of what hit it); {"type":"death","cause":
// "damage|fall|crush"} when the death's beat ends and calls game over;
// {"type":"form","form":...} when the form changes.
inline constexpr std::string_view RunStart = "runstart";
inline constexpr std::string_view Jump = "jump";
inline constexpr std::string_view Land = "land";
inline constexpr std::string_view Trample = "trample";
inline constexpr std::string_view DamageEvent = "damage";
inline constexpr std::string_view Death = "death";
inline constexpr std::string_view Form = "form";
// {"type":"killer","y":...} when a killer starts; {"type":"gimmick","action":...,"name":...}
// for a gimmick's doing: "destroyed" (a falling block), "launched" (a spring threw the
// character up), with the gimmick's name.
inline constexpr std::string_view Killer = "killer";
inline constexpr std::string_view Gimmick = "gimmick";
// {"type":"score","score":N,"added":N} after every add; {"type":"kill","isEnemy":bool,
// "name":...} (the name of what was destroyed: "Slime", "Hopper", "Spikes"...);
// {"type":"zone","name":...} when a game-over zone fires.
inline constexpr std::string_view ScoreEvent = "score";
inline constexpr std::string_view Kill = "kill";
inline constexpr std::string_view Zone = "zone";
// {"type":"pickup","kind":"star|block|recipe","count":N,"color":...,"form":...} (count is the
// item's getCount); {"type":"craft","form":...,"time":...}.
inline constexpr std::string_view Pickup = "pickup";
inline constexpr std::string_view CraftEvent = "craft";
// {"type":"particle","name":...,"x":..,"y":..} when an effect starts.
inline constexpr std::string_view Particle = "particle";
// {"type":"sound","action":"play|oneshot|stop","key":"SE_Craft_Ready"} for every sound asked
// of the sound manager (a "play" starts 0.1 s later); "crossfade" adds the "clip" the key's
// source goes over to (the run's piece for a new background).
inline constexpr std::string_view Sound = "sound";

// {"type":"ui","action":"click","button":"<object path>"} when a button is clicked (by the
// pointer or from code); {"type":"pause","paused":bool} when the run pauses or goes on.
inline constexpr std::string_view Ui = "ui";
inline constexpr std::string_view Pause = "pause";

// {"type":"hint","name":...} when a first run's hint shows.
inline constexpr std::string_view Hint = "hint";
// {"type":"mission","id":...,"progress":N,"target":N,"done":bool} when a mission moves on.
inline constexpr std::string_view Mission = "mission";

/// What the run's events tell a listener inside the game (the missions): the type, a detail
/// (the form crafted, the kind of pickup, the jump's animation, "enemy" or "obstacle" for a
/// kill, the cause of a death) and a number (how many, or the stage or score reached). Heard
/// whether or not an event log is written. One listener at a time; an empty one stops it.
using Listener = std::function<void(std::string_view type, std::string_view detail, int64_t n)>;
void SetListener(Listener listener);

void EmitUiClick(std::string_view buttonPath);
void EmitHint(std::string_view name);
void EmitMission(std::string_view id, int progress, int target, bool done);
void EmitPause(bool paused);

// The ranking board: {"type":"ranking","action":"open|send|sent|failed|close","mode":
// "default|noInput","score":N}; "open" adds "board"; "sent" adds "rank" and "best" (the board's
// answer); "failed" adds "reason" ("offline", or the board's error code) for a send or a load
// ("request":"send|load"); "send" adds "name".
inline constexpr std::string_view Ranking = "ranking";

void EmitSimple(std::string_view type);
void EmitRanking(std::string_view action, std::string_view mode, long long score,
                 nlohmann::json extra = nlohmann::json::object());
void EmitScore(int score, int added);
void EmitKill(bool isEnemy, std::string_view name);
void EmitDamage(std::string_view by);
void EmitZone(std::string_view name);
void EmitPickup(std::string_view kind, int count, std::string_view color, std::string_view form);
void EmitCraft(std::string_view form, float time);
void EmitKiller(float y);
void EmitGimmick(std::string_view action, std::string_view name);
void EmitJump(int remained, std::string_view animation);
void EmitTrample(int count);
void EmitLand(std::string_view on);
void EmitDeath(std::string_view cause);
void EmitForm(std::string_view form);
void EmitParticle(std::string_view name, float x, float y);
void EmitSound(std::string_view action, std::string_view key, std::string_view clip = {});
void EmitScene(std::string_view name);
void EmitStage(int num);
void EmitArea(std::string_view action, std::string_view name, float x);
void EmitScreen(std::string_view name);
void EmitLog(std::string_view level, std::string_view message);
void EmitTimeScale(float value);
void EmitGameOver(const ResultToTakeOverData& result);

}  // namespace GameEvents
