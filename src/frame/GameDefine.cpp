#include "frame/GameDefine.h"

std::string_view CharacterTypeName(GameDefine::CharacterType type) {
  for (const auto& [name, value] : miro::EnumNames<GameDefine::CharacterType>::values) {
    if (value == type) return name;
  }
  return "?";
}
