/*
 * Looks up a character form's name in the header's EnumNames table.
 */
#include "frame/GameDefine.h"

std::string_view CharacterTypeName(GameDefine::CharacterType type) {
  return miro::EnumName(type);
}
