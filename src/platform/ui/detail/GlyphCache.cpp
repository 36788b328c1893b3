/*
 * Turns a code point at a font, size and outline into a picture in an atlas page, and remembers it
 * so later requests cost a lookup. Get builds a packed key, walks the font chain for the first
 * face that has the character, renders it and hands the surface to place, which fills in the page
 * and source. Faces come from open, which keeps one per file, size and outline until the
 * destructor closes them. The atlas generation ties both stores together: when it changes, all
 * remembered glyphs are dropped before the next lookup.
 */
#include "platform/ui/detail/GlyphCache.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/render/detail/PictureAtlas.h"

namespace miro {
namespace {

// Used when fonts.json is missing or unreadable.
constexpr const char* kBuiltInDefault = "MTLmr3m.ttf";

// These characters move the pen but have nothing to draw, so Get stops after their advance and
// they take no atlas space.
bool Blank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00A0';
}

}  // namespace

GlyphCache::GlyphCache(SDL_Renderer* r, std::filesystem::path f, PictureAtlas* a)
    : folder(std::move(f)), atlas(a) {
  if (!atlas) {
    // Pages of 4 MB, at most 16 of them.
    ownAtlas = std::make_unique<PictureAtlas>(r, PictureAtlas::Limits{1024, 16, 4u << 20});
    atlas = ownAtlas.get();
  }
  // Recorded only now, as the atlas may have just been made above.
  atlasGeneration = atlas->Generation();
  if (!TTF_WasInit() && TTF_Init() != 0)
    Log::Error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  defaultFont = kBuiltInDefault;
  const std::filesystem::path list = folder / "fonts.json";
  std::ifstream in(list);
  if (!in) {
    Log::Warning("no font list " + list.string() + ": using " + defaultFont + " without fallbacks");
    return;
  }
  // With exceptions switched off, broken JSON yields a discarded value, which the object test
  // below also catches.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) {
    Log::Error(list.string() + ": not a JSON object");
    return;
  }
  if (auto it = j.find("default"); it != j.end()) {
    if (it->is_string() && !it->get<std::string>().empty()) {
      defaultFont = it->get<std::string>();
    } else {
      Log::Error(list.string() + ": default: expected the file name of a font");
    }
  }
  if (auto it = j.find("fallbacks"); it != j.end()) {
    if (!it->is_array()) {
      Log::Error(list.string() + ": fallbacks: expected a list of font file names");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        if ((*it)[i].is_string()) {
          fallbacks.push_back((*it)[i].get<std::string>());
        } else {
          Log::Error(list.string() + ": fallbacks[" + std::to_string(i) +
                     "]: expected a font file name");
        }
      }
    }
  }
}

GlyphCache::~GlyphCache() {
  for (auto& [_, sizes] : fonts) {
    for (auto& [_, font] : sizes) {
      if (font) TTF_CloseFont(font);
    }
  }
}

// The outline is a setting of the face itself, so each outline width gets a face of its own and
// the plain one keeps its metrics. For example, size 32 with outline 2 has the key 32 * 256 + 2 =
// 8194.
TTF_Font* GlyphCache::open(const std::string& file, int pixelSize, int outline) {
  // Sizes are at most kMaxPixelSize and outlines at most 127 (Get clamps both).
  const uint32_t key = static_cast<uint32_t>(pixelSize) << 8 | static_cast<uint32_t>(outline);
  auto byFile = fonts.find(file);
  if (byFile == fonts.end())
    byFile = fonts.emplace(file, std::unordered_map<uint32_t, TTF_Font*>{}).first;
  if (auto it = byFile->second.find(key); it != byFile->second.end()) return it->second;
  // Font names come from content: only plain names inside the font folder.
  TTF_Font* font = nullptr;
  const std::filesystem::path name(file);
  if (file.empty() || name.is_absolute() || file.find("..") != std::string::npos) {
    Log::Error("the font \"" + file + "\" is not a file name in " + folder.string());
  } else {
    font = TTF_OpenFont((folder / name).string().c_str(), pixelSize);
    if (!font) {
      Log::Error("cannot read the font " + (folder / name).string() + ": " + TTF_GetError());
    } else if (outline > 0) {
      TTF_SetFontOutline(font, outline);
    }
  }
  // A failure is stored as nullptr too, so the file is not tried, nor the error logged, again for
  // this key.
  byFile->second[key] = font;
  return font;
}

// Never empty, so Get may take its front. Asking for A with default B and fallbacks B, C gives A,
// B, C: repeats are left out.
std::vector<std::string> GlyphCache::chain(const std::string& font) const {
  std::vector<std::string> c{font.empty() ? defaultFont : font};
  if (!font.empty() && font != defaultFont) c.push_back(defaultFont);
  for (const std::string& f : fallbacks) {
    if (std::find(c.begin(), c.end(), f) == c.end()) c.push_back(f);
  }
  return c;
}

// Measures the named font alone, not its fallbacks, so a line's height does not depend on its
// characters. An unreadable font counts as pixelSize high.
int GlyphCache::LineHeight(const std::string& font, int pixelSize) {
  TTF_Font* f = open(font.empty() ? defaultFont : font, std::clamp(pixelSize, 1, kMaxPixelSize), 0);
  return f ? TTF_FontLineSkip(f) : pixelSize;
}

int GlyphCache::Ascent(const std::string& font, int pixelSize) {
  TTF_Font* f = open(font.empty() ? defaultFont : font, std::clamp(pixelSize, 1, kMaxPixelSize), 0);
  return f ? TTF_FontAscent(f) : pixelSize;
}

// On failure the glyph keeps its null page and draws nothing; only successful additions count as
// uploads.
bool GlyphCache::place(SDL_Surface* surface, Glyph& glyph) {
  const AtlasPicture p = atlas->Add(surface);
  if (!p) return false;
  ++uploads;
  glyph.page = p.texture;
  glyph.source = p.source;
  return true;
}
std::string GlyphCache::FontFor(const std::string& font, char32_t cp) {
  for (const std::string& f : chain(font)) {
    TTF_Font* candidate = open(f, 32, 0);
    if (candidate && TTF_GlyphIsProvided32(candidate, cp)) return f;
  }
  return "";
}

const GlyphCache::Glyph& GlyphCache::Get(const std::string& font, int pixelSize, int outline,
                                         char32_t cp) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  outline = std::clamp(outline, 0, 127);
  // Must come before the lookup, since remembered sources point into the emptied pages. Clearing
  // also invalidates references returned earlier, so callers should not hold one across another
  // call.
  if (atlas->Generation() != atlasGeneration) {
    // The atlas was emptied: every glyph is made again.
    glyphs.clear();
    atlasGeneration = atlas->Generation();
  }
  auto id = fontIds.find(font);
  if (id == fontIds.end()) id = fontIds.emplace(font, fontIds.size()).first;
  // The clamps above keep the fields apart: size needs 9 bits from bit 36, outline 7 from bit 28,
  // and the code point the low 21.
  const uint64_t key = (id->second << 48) | (static_cast<uint64_t>(pixelSize) << 36) |
                       (static_cast<uint64_t>(outline) << 28) | (cp & 0x1FFFFF);
  if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;

  // Stored before rendering, so every early return below leaves an entry that is not retried until
  // the atlas generation changes.
  Glyph& glyph = glyphs[key];
  const std::vector<std::string> fontsToTry = chain(font);
  TTF_Font* mainFont = open(fontsToTry.front(), pixelSize, 0);
  TTF_Font* plain = nullptr;
  std::string chosen;
  for (const std::string& f : fontsToTry) {
    TTF_Font* candidate = open(f, pixelSize, 0);
    if (candidate && TTF_GlyphIsProvided32(candidate, cp)) {
      plain = candidate;
      chosen = f;
      break;
    }
  }
  if (!plain) {
    // No font has it: the main font's missing-glyph box keeps the text's shape.
    plain = mainFont;
    chosen = fontsToTry.front();
    if (!plain) return glyph;
  }
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &advance);
  // Taken from the plain face even for an outlined glyph, so the ring and the fill drawn over it
  // advance alike.
  glyph.advance = advance;
  if (Blank(cp)) return glyph;
  TTF_Font* face = outline > 0 ? open(chosen, pixelSize, outline) : plain;
  if (!face) return glyph;
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(face, cp, SDL_Color{255, 255, 255, 255});
  if (!rendered) return glyph;
  SDL_Surface* argb = rendered->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? rendered
                          : SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb && place(argb, glyph)) {
    // A fallback's baseline meets the main font's; the outline ring reaches out on every side.
    const int mainAscent = mainFont ? TTF_FontAscent(mainFont) : TTF_FontAscent(plain);
    // With minx -2 and outline 3 the picture starts 5 pixels left of the pen.
    glyph.offsetX = std::min(0, minx) - outline;
    // With a main ascent of 30, a fallback's 26 and outline 2, the picture starts 2 pixels below
    // the line's top.
    glyph.offsetY = mainAscent - TTF_FontAscent(plain) - outline;
  }
  // Without a conversion both pointers name one surface, which must be freed only once.
  if (argb && argb != rendered) SDL_FreeSurface(argb);
  SDL_FreeSurface(rendered);
  return glyph;
}

}  // namespace miro
