#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace miro {

class PictureAtlas;

/// Rendered glyphs kept in atlas textures (the pictures' atlas, so that text and pictures drawn
/// in turn share their textures), so that text drawn again (a score that changes every
/// frame) uploads nothing for glyphs it has shown before. Fonts are read from a folder
/// (assets/fonts); its fonts.json names the default font and the fallbacks tried in order for
/// glyphs a font lacks:
///
///   {"default": "MTLmr3m.ttf", "fallbacks": ["Mplus1-Bold.otf"]}
class GlyphCache final {
 public:
  struct Glyph {
    SDL_Texture* page = nullptr;  // nullptr: nothing to draw (a space, or a glyph no font has)
    SDL_Rect source{};            // in the page
    int offsetX = 0;              // from the pen position to the picture's left edge
    int offsetY = 0;              // from the line's top to the picture's top
    int advance = 0;              // how far the pen moves
  };

  /// Glyphs go into `atlas` (nullptr: an atlas of the cache's own); when it is emptied they
  /// are made again as they are asked for.
  GlyphCache(SDL_Renderer* renderer, std::filesystem::path fontFolder,
             PictureAtlas* atlas = nullptr);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  /// The glyph of a code point in `font` ("" for the default) at a size in pixels, with an
  /// outline of `outline` pixels (0: the plain glyph), from the first font of the chain that
  /// has it. Made and uploaded the first time it is asked for.
  const Glyph& Get(const std::string& font, int pixelSize, int outline, char32_t codepoint);
  /// The font of the chain that draws this code point, or "" when none has it.
  std::string FontFor(const std::string& font, char32_t codepoint);
  /// The line height and the ascent of a font at a size in pixels.
  int LineHeight(const std::string& font, int pixelSize);
  int Ascent(const std::string& font, int pixelSize);

  /// Texture uploads so far (a new glyph).
  uint64_t Uploads() const { return uploads; }
  size_t GlyphCount() const { return glyphs.size(); }

  /// Sizes are clamped to this; bigger text is drawn at it.
  static constexpr int kMaxPixelSize = 400;

 private:
  TTF_Font* open(const std::string& file, int pixelSize, int outline);
  std::vector<std::string> chain(const std::string& font) const;
  bool place(SDL_Surface* surface, Glyph& glyph);

  std::filesystem::path folder;
  std::string defaultFont;
  std::vector<std::string> fallbacks;
  // By file, then size << 8 | outline; nullptr when unreadable. Looked up for every text every
  // frame (line heights), so without making a key string.
  std::unordered_map<std::string, std::unordered_map<uint32_t, TTF_Font*>> fonts;
  std::unordered_map<std::string, uint64_t> fontIds;  // the font names asked for, numbered
  std::unordered_map<uint64_t, Glyph> glyphs;         // by font id, size, outline and code point
  std::unique_ptr<PictureAtlas> ownAtlas;
  PictureAtlas* atlas;
  uint64_t atlasGeneration = 0;
  uint64_t uploads = 0;
};

}  // namespace miro
