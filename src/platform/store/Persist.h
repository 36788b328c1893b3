#pragma once

namespace miro {

/// Makes what was just written under the data directory last. On the desktop every write is
/// already on disk when it returns: nothing to do. In a page the data directory is a copy in
/// memory of the page's IndexedDB store, copied there now (or, when a copy is under way, once
/// more after it): a reload, or the page closed, keeps it.
void PersistData();

}  // namespace miro
