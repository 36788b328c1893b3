#pragma once

#include <string>
#include <string_view>

#include "platform/EventLog.h"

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

void EmitScene(std::string_view name);
void EmitStage(int num);
void EmitArea(std::string_view action, std::string_view name, float x);
void EmitScreen(std::string_view name);
void EmitLog(std::string_view level, std::string_view message);
void EmitTimeScale(float value);
void EmitGameOver(const ResultToTakeOverData& result);

}  // namespace GameEvents
