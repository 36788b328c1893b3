#pragma once

#include <filesystem>
#include <string>

#include "Http.h"

namespace rank {

// The web build served from a folder at /play/, on the same origin as the API: MIME types by
// extension (.wasm as application/wasm), a precompressed NAME.br or NAME.gz beside a file sent
// when the client accepts it, content-hashed names (miro-run.1a2b3c4d.wasm) cached for a year
// and everything else revalidated (no-cache, with an ETag). Paths never leave the folder.
class StaticFiles final {
 public:
  // `isolated` adds the cross-origin isolation headers (COOP same-origin, COEP require-corp)
  // that threads in the browser need.
  StaticFiles(const std::filesystem::path& dir, bool isolated);

  static constexpr const char* kPrefix = "/play/";

  // Answers a GET or HEAD under /play (or /play, redirected); false for any other path.
  bool Serve(const HttpRequest& request, HttpResponse& response) const;

 private:
  std::filesystem::path dir_;
  bool isolated_;
};

// The MIME type for a file name, by its extension ("application/octet-stream" when unknown).
const char* MimeType(const std::filesystem::path& name);

// Whether a file name carries a content hash (8 or more hex digits between dots or after a
// dash: "app.3f2a9c1b.js", "app-3f2a9c1b.wasm"), so that its content never changes.
bool IsContentHashed(const std::string& name);

}  // namespace rank
