#include "platform/render/detail/PictureAtlas.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/core/Log.h"

namespace miro {
namespace {

constexpr int kLargestPage = 4096;

/// The pixels as 32-bit ARGB; the surface itself when it is already, else a copy to free.
SDL_Surface* AsArgb(SDL_Surface* s) {
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
}

void Prepare(SDL_Texture* texture) {
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
}

}  // namespace

PictureAtlas::PictureAtlas(SDL_Renderer* r) : PictureAtlas(r, Limits{}) {}

PictureAtlas::PictureAtlas(SDL_Renderer* r, Limits l) : renderer(r), limits(l) {
  int largest = kLargestPage;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    // 0: no limit said (the software renderer).
    if (info.max_texture_width > 0) largest = std::min(largest, info.max_texture_width);
    if (info.max_texture_height > 0) largest = std::min(largest, info.max_texture_height);
  }
  pageSize = limits.pageSize > 0 ? std::min(limits.pageSize, largest) : largest;
  pageSize = std::max(pageSize, 4 * kGutter + 1);
}

PictureAtlas::~PictureAtlas() {
  Clear();
}

void PictureAtlas::Clear() {
  for (Page& p : pages) SDL_DestroyTexture(p.texture);
  for (Own& o : own) SDL_DestroyTexture(o.texture);
  pages.clear();
  own.clear();
  ownBytes = 0;
  full = false;
  warned = false;
  ++generation;
}

size_t PictureAtlas::Bytes() const {
  return pages.size() * static_cast<size_t>(pageSize) * static_cast<size_t>(pageSize) * 4 +
         ownBytes;
}

bool PictureAtlas::find(const Page& page, int size, int w, int h, size_t& run, int& x, int& y) {
  int bestY = INT_MAX;
  for (size_t i = 0; i < page.skyline.size(); ++i) {
    const int left = page.skyline[i].x;
    if (left + w > size) break;
    // The slot rests on the highest run under it.
    int top = 0;
    for (size_t j = i; j < page.skyline.size() && page.skyline[j].x < left + w; ++j) {
      top = std::max(top, page.skyline[j].y);
    }
    if (top + h <= size && top < bestY) {
      bestY = top;
      run = i;
      x = left;
    }
  }
  y = bestY;
  return bestY != INT_MAX;
}

void PictureAtlas::occupy(Page& page, size_t run, int x, int y, int w, int h) {
  std::vector<Run>& sky = page.skyline;
  sky.insert(sky.begin() + static_cast<std::ptrdiff_t>(run), Run{x, y + h, w});
  // The runs the slot covers are cut back to what is right of it.
  const int end = x + w;
  for (size_t j = run + 1; j < sky.size() && sky[j].x < end;) {
    const int covered = end - sky[j].x;
    if (covered >= sky[j].width) {
      sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(j));
      continue;
    }
    sky[j].x += covered;
    sky[j].width -= covered;
    break;
  }
  for (size_t j = 0; j + 1 < sky.size();) {
    if (sky[j].y == sky[j + 1].y) {
      sky[j].width += sky[j + 1].width;
      sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(j + 1));
    } else {
      ++j;
    }
  }
}

PictureAtlas::Page* PictureAtlas::newPage() {
  if (pages.size() >= limits.maxPages) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     pageSize, pageSize);
  if (!t) {
    Log::Error(std::string("cannot make a picture page: ") + SDL_GetError());
    return nullptr;
  }
  // Only the slots are ever read (the gutters keep filtering inside them), so the rest of a
  // page is left as the renderer made it.
  Prepare(t);
  pages.push_back({t, {Run{0, 0, pageSize}}});
  return &pages.back();
}

AtlasPicture PictureAtlas::ownTexture(SDL_Surface* argb, bool pastBudget) {
  const size_t bytes = static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h) * 4;
  if (ownBytes + bytes > limits.maxOwnBytes && !pastBudget) {
    full = true;
    if (!warned) {
      Log::Warning("the picture memory is full: pictures are left out until it is emptied");
      warned = true;
    }
    return {};
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, argb);
  if (!t) {
    Log::Error(std::string("cannot make a picture texture: ") + SDL_GetError());
    return {};
  }
  Prepare(t);
  own.push_back({t, bytes});
  ownBytes += bytes;
  return {t, {0, 0, argb->w, argb->h}, argb->w, argb->h};
}

void PictureAtlas::Remove(const AtlasPicture& picture) {
  const auto found = std::find_if(own.begin(), own.end(),
                                  [&](const Own& o) { return o.texture == picture.texture; });
  if (found == own.end()) return;
  SDL_DestroyTexture(found->texture);
  ownBytes -= found->bytes;
  own.erase(found);
}

AtlasPicture PictureAtlas::Add(SDL_Surface* pixels, bool pastBudget) {
  if (!pixels || pixels->w <= 0 || pixels->h <= 0) return {};
  SDL_Surface* argb = AsArgb(pixels);
  if (!argb) return {};
  const int w = argb->w;
  const int h = argb->h;
  const int sw = w + 2 * kGutter;
  const int sh = h + 2 * kGutter;
  AtlasPicture result;
  if (sw > pageSize || sh > pageSize || limits.maxPages == 0) {
    result = ownTexture(argb, pastBudget);
  } else {
    Page* page = nullptr;
    size_t run = 0;
    int x = 0;
    int y = 0;
    // The newest page first: pictures first drawn together (a background's layers) stay
    // together, and an older page's gaps are filled only when the newest is full.
    for (auto p = pages.rbegin(); p != pages.rend(); ++p) {
      if (find(*p, pageSize, sw, sh, run, x, y)) {
        page = &*p;
        break;
      }
    }
    if (!page && (page = newPage()) && !find(*page, pageSize, sw, sh, run, x, y)) page = nullptr;
    if (!page) {
      // Pages full: this picture waits in a texture of its own until the atlas is emptied.
      full = true;
      result = ownTexture(argb, pastBudget);
    } else {
      occupy(*page, run, x, y, sw, sh);
      // The slot: the picture with its edge pixels repeated outwards into the gutter.
      std::vector<Uint32> slot(static_cast<size_t>(sw) * static_cast<size_t>(sh));
      SDL_LockSurface(argb);
      for (int row = 0; row < sh; ++row) {
        const int from = std::clamp(row - kGutter, 0, h - 1);
        const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          from * argb->pitch);
        Uint32* dst = slot.data() + static_cast<size_t>(row) * static_cast<size_t>(sw);
        std::memcpy(dst + kGutter, src, static_cast<size_t>(w) * 4);
        for (int g = 0; g < kGutter; ++g) {
          dst[g] = src[0];
          dst[kGutter + w + g] = src[w - 1];
        }
      }
      SDL_UnlockSurface(argb);
      const SDL_Rect at{x, y, sw, sh};
      if (SDL_UpdateTexture(page->texture, &at, slot.data(), sw * 4) != 0) {
        Log::Error(std::string("cannot copy a picture into its page: ") + SDL_GetError());
      } else {
        result = {page->texture, {x + kGutter, y + kGutter, w, h}, pageSize, pageSize};
      }
    }
  }
  if (argb != pixels) SDL_FreeSurface(argb);
  return result;
}

}  // namespace miro
