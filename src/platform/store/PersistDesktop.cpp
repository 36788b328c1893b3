#include "platform/store/Persist.h"

namespace miro {

void PersistData() {}

}  // namespace miro
