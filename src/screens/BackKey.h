#pragma once

/// Escape outside a run (a phone's back key): it closes what lies on top first, the sound panel
/// and then the ranking board, each as its close button does; only a press that closed nothing
/// reaches the screen under them (the credits and the result go back to the title, the title
/// asks for a second press before the game quits).
namespace BackKey {

/// Escape was pressed in this frame.
bool Pressed();
/// Closes the sound panel, or else the ranking board, when one is open; true when it closed one.
bool CloseTopmost();

}  // namespace BackKey
