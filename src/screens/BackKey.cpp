#include "screens/BackKey.h"

#include "platform/runtime/Runtime.h"
#include "screens/RankingBoard.h"
#include "screens/SoundSettingPanel.h"

namespace BackKey {

bool Pressed() {
  return miro::Runtime::Current()->GetInput().KeyDown("Escape");
}

bool CloseTopmost() {
  // The sound panel opens over everything, the board included.
  if (SoundSettingPanel* panel = SoundSettingPanel::Find()) {
    panel->PressClose();
    return true;
  }
  RankingBoard* board = RankingBoard::Find();
  if (board && board->IsShown()) {
    board->PressClose();
    return true;
  }
  return false;
}

}  // namespace BackKey
