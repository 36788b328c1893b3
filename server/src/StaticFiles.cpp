/*
 * Serves the files of one folder over HTTP, choosing a precompressed sibling when the client takes
 * it and setting caching headers. A request passes through Serve in a fixed order: prefix and
 * method, each part of the path, the resolved location on disk, then the copy to send and its
 * headers. A false result means the path is not under the prefix and the response is untouched;
 * otherwise the response is filled in, be it a file, a redirect, a 304 or a 404. Serving is const
 * and keeps nothing between requests, so a changed file shows at the next one.
 */
#include "StaticFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace rank {
namespace {

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether Accept-Encoding takes `coding` (not with q=0).
bool Accepts(std::string_view header, std::string_view coding) {
  // The first item that names the coding or "*" decides, and later ones are not read: for "br" in
  // "gzip;q=0, br", the gzip item is skipped and the bare br accepts.
  while (!header.empty()) {
    auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    // Without a comma the header must be emptied by hand: npos + 1 wraps to 0, and substr(0) would
    // repeat the same item forever.
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    auto semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != coding && name != "*") continue;
    if (semicolon == std::string_view::npos) return true;
    std::string_view params = item.substr(semicolon + 1);
    auto q = params.find("q=");
    if (q == std::string_view::npos) return true;
    std::string_view value = params.substr(q + 2);
    // q=0, q=0.0, q=0.000 refuse; anything else takes it.
    bool zero = !value.empty() && value[0] == '0';
    for (size_t i = 1; zero && i < value.size() && value[i] != ' ' && value[i] != ';'; ++i) {
      if (value[i] != '.' && value[i] != '0') zero = false;
    }
    return !zero;
  }
  return false;
}

struct FileInfo {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};

std::optional<FileInfo> RegularFile(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // The time is in nanoseconds, so that two writes of equal size within one second can still give
  // different ETags.
  return FileInfo{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

const char* MimeType(const std::filesystem::path& name) {
  static const std::array<std::pair<const char*, const char*>, 20> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff2", "font/woff2"},
      {".ogg", "audio/ogg"},
      {".mp3", "audio/mpeg"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  }};
  std::string extension = name.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [ext, type] : kTypes) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

// The part before the first separator never counts: "app-1a2b3c4d.js" is hashed, "deadbeef.js" is
// not. Digits alone are hex too.
bool IsContentHashed(const std::string& name) {
  size_t lastDot = name.rfind('.');
  if (lastDot == std::string::npos) return false;
  std::string_view stem(name.data(), lastDot);
  size_t begin = 0;
  // Runs one past the end so that the last part, which no separator closes, is tested as well.
  for (size_t i = 0; i <= stem.size(); ++i) {
    if (i < stem.size() && stem[i] != '.' && stem[i] != '-') continue;
    std::string_view part = stem.substr(begin, i - begin);
    if (begin > 0 && part.size() >= 8 && std::all_of(part.begin(), part.end(), IsHex)) return true;
    begin = i + 1;
  }
  return false;
}

// Links in the folder's own path are resolved here, because Serve compares it with a canonical
// path.
StaticFiles::StaticFiles(const std::filesystem::path& dir, bool isolated)
    : dir_(std::filesystem::weakly_canonical(dir)), isolated_(isolated) {}

bool StaticFiles::Serve(const HttpRequest& request, HttpResponse& response) const {
  const std::string& path = request.path;
  if (path == "/play") {
    response.status = 301;
    response.SetHeader("Location", kPrefix);
    response.SetContent("", "text/plain; charset=utf-8");
    return true;
  }
  if (path.rfind(kPrefix, 0) != 0) return false;
  auto notFound = [&] {
    response.status = 404;
    response.SetContent(R"({"error":{"code":"not_found","message":"There is nothing here."}})",
                        "application/json; charset=utf-8");
    return true;
  };
  if (request.method != "GET" && request.method != "HEAD") return notFound();

  // Each part of the path is a plain name: no "..", ".", empty parts, NULs or backslashes.
  std::filesystem::path file = dir_;
  std::string rest = path.substr(std::string(kPrefix).size());
  if (rest.empty() || rest.back() == '/') rest += "index.html";
  size_t begin = 0;
  while (begin <= rest.size()) {
    size_t slash = rest.find('/', begin);
    std::string part = rest.substr(begin, slash - begin);
    // The set's length is given because its first character is NUL, which would otherwise end it
    // at once.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("\0\\", 2)) != std::string::npos) {
      return notFound();
    }
    file /= part;
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  // A link inside the folder may not lead out of it.
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(file, error);
  if (error) return notFound();
  // Compares whole path components, not characters: with the folder /srv/www, a file in /srv/www2
  // does not pass.
  auto [end, at] = std::mismatch(dir_.begin(), dir_.end(), real.begin(), real.end());
  if (end != dir_.end()) return notFound();
  auto info = RegularFile(real);
  if (!info) return notFound();

  std::string name = real.filename().string();
  std::filesystem::path sent = real;
  std::string accepted(request.Header("accept-encoding").value_or(""));
  // The order here is the preference: br wins over gzip whenever both are accepted and present,
  // whatever their nonzero q values.
  for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
    if (!Accepts(accepted, coding)) continue;
    std::filesystem::path packed = real;
    packed += suffix;
    if (auto packedInfo = RegularFile(packed)) {
      sent = packed;
      info = packedInfo;
      response.SetHeader("Content-Encoding", coding);
      break;
    }
  }
  // Set for the plain file too, or a shared cache could give one client's encoding to another that
  // cannot read it.
  response.SetHeader("Vary", "Accept-Encoding");
  // Taken from the unpacked name, as ".br" would map to the default type.
  response.SetHeader("Content-Type", MimeType(real));
  if (IsContentHashed(name)) {
    response.SetHeader("Cache-Control", "public, max-age=31536000, immutable");
  } else {
    // The browser may keep a copy but must ask again each time, which the ETag below can answer
    // with a 304.
    response.SetHeader("Cache-Control", "no-cache");
  }
  if (isolated_) {
    response.SetHeader("Cross-Origin-Opener-Policy", "same-origin");
    response.SetHeader("Cross-Origin-Embedder-Policy", "require-corp");
  }
  // Size and time are those of the copy sent, and a packed one adds its suffix, as in "1200-5.br",
  // so encodings never share a tag.
  std::string etag = "\"" + std::to_string(info->size) + "-" + std::to_string(info->modified) +
                     (sent == real ? "" : sent.extension().string()) + "\"";
  response.SetHeader("ETag", etag);
  // Comes after the headers, so that a 304 carries them too.
  if (request.Header("if-none-match") == etag) {
    response.status = 304;
    response.body.clear();
    return true;
  }
  response.status = 200;
  response.file = sent;
  return true;
}

}  // namespace rank
