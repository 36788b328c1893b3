#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace miro {

/// A picture ready to draw: the texture that holds it and where its pixels are in it.
struct AtlasPicture {
  SDL_Texture* texture = nullptr;  // nullptr: nothing to draw
  SDL_Rect source{};               // the picture's own pixels in the texture
  int textureWidth = 0;            // the whole texture, for texture coordinates
  int textureHeight = 0;
  explicit operator bool() const { return texture != nullptr; }
};

/// Pictures packed side by side into a few large page textures, so that pictures drawn one
/// after another mostly come from one texture and go to the renderer in one call. Each picture's
/// edge pixels are repeated into a gutter around it: filtering at its edges reads its own
/// pixels, never a neighbour's, so opaque pictures laid side by side meet without seams. A
/// picture too large to share a page gets a texture of its own.
///
/// Memory is bounded: at most `maxPages` pages (none: every picture in a texture of its own, at
/// its exact size), and at most `maxOwnBytes` in textures of their own. A picture that no longer
/// fits makes the atlas Full(): it is still given a texture of its own while that budget lasts (and
/// nothing beyond it), and the owner empties the atlas with Clear() where no picture handed out is
/// in use (between frames) and builds again what it draws.
class PictureAtlas final {
 public:
  struct Limits {
    int pageSize = 0;  // 0: 4096, or the renderer's largest texture if smaller
    size_t maxPages = 3;
    size_t maxOwnBytes = 64u << 20;
  };
  /// The pixels repeated on each side of a picture.
  static constexpr int kGutter = 2;

  explicit PictureAtlas(SDL_Renderer* renderer);
  PictureAtlas(SDL_Renderer* renderer, Limits limits);
  ~PictureAtlas();
  PictureAtlas(const PictureAtlas&) = delete;
  PictureAtlas& operator=(const PictureAtlas&) = delete;

  /// Copies the pixels (any format) in. Empty (and logged once until Clear) when the bound is
  /// reached or the renderer refuses. With `pastBudget`, a picture that must be drawn now gets a
  /// texture of its own even beyond `maxOwnBytes` (the owner then makes room before long).
  AtlasPicture Add(SDL_Surface* pixels, bool pastBudget = false);
  /// Frees a texture of its own (a picture no longer drawn); a page's picture stays until Clear.
  void Remove(const AtlasPicture& picture);
  /// Bytes left in the budget of textures of their own.
  size_t OwnRoom() const {
    return ownBytes < limits.maxOwnBytes ? limits.maxOwnBytes - ownBytes : 0;
  }
  size_t OwnBudget() const { return limits.maxOwnBytes; }
  /// Forgets every picture and frees the textures; every picture handed out is invalid after.
  void Clear();
  /// A picture did not fit in the pages: Clear() before the next frame.
  bool Full() const { return full; }
  /// Changes with every Clear(): a cache of pictures from this atlas is stale when it does.
  uint64_t Generation() const { return generation; }

  int PageSize() const { return pageSize; }
  size_t PageCount() const { return pages.size(); }
  size_t OwnCount() const { return own.size(); }
  /// Bytes of texture memory held: the pages and the textures of their own.
  size_t Bytes() const;

 private:
  // The skyline of a page: the top of what is packed, as runs from left to right.
  struct Run {
    int x = 0;
    int y = 0;
    int width = 0;
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    std::vector<Run> skyline;
  };
  struct Own {
    SDL_Texture* texture = nullptr;
    size_t bytes = 0;
  };
  /// Where a slot of w × h fits lowest in the page (then leftmost): false when nowhere.
  static bool find(const Page& page, int size, int w, int h, size_t& run, int& x, int& y);
  static void occupy(Page& page, size_t run, int x, int y, int w, int h);
  AtlasPicture ownTexture(SDL_Surface* argb, bool pastBudget);
  Page* newPage();

  SDL_Renderer* renderer;
  Limits limits;
  int pageSize = 4096;
  std::vector<Page> pages;
  std::vector<Own> own;
  size_t ownBytes = 0;
  bool full = false;
  bool warned = false;
  uint64_t generation = 0;
};

}  // namespace miro
