#include <emscripten.h>

#include "platform/store/Persist.h"

namespace miro {

// The page's set-up (src/app/web/pre.js) mounts the store and knows how to copy it.
EM_JS(void, miro_persist_data, (), { Module.miroPersistData(); });

void PersistData() {
  miro_persist_data();
}

}  // namespace miro
