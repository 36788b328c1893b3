#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/detail/PictureAtlas.h"

namespace miro {

class World;
class GlyphCache;
class Image;
class Text;

/// Draws the canvases: their images and labels in tree order (later ones in front), clipped by
/// their masks. Quads that share a texture in a row go to the renderer as one batch
/// (SDL_RenderGeometry): with pictures, glyphs and the white square in the pages of one atlas,
/// a canvas is mostly one draw call.
class UiRenderer final {
 public:
  /// A picture by path, rasterised for the pixel size it is drawn at (0 × 0: its own size);
  /// the path "" is a white square, for plain fills.
  using PictureLookup = std::function<AtlasPicture(const std::string&, float, float)>;
  /// Told of every draw call, with its texture.
  using CallCounter = std::function<void(SDL_Texture*)>;
  UiRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, PictureLookup pictures,
             CallCounter counter = {});

  /// The camera canvases (behind the world) or the overlay canvases (in front of it).
  void Draw(const World& world, Vec2 screen, bool cameraCanvases);
  /// Pictures copied on their own (SDL_RenderCopy) rather than sent as triangles: SDL's
  /// software renderer leaves out some scaled textured triangles. On by default there.
  void CopyPictures(bool on) { copyPictures = on; }
  /// Draw calls sent to the renderer so far.
  uint64_t DrawCalls() const { return drawCalls; }

 private:
  void drawImage(const Image& image, const Rect& r, const Rect& clip);
  void drawText(const Text& text, const Rect& r, const Rect& clip, float scale);
  /// A textured quad: `dst` in screen pixels (y down), `src` in texture pixels; clipped.
  void quad(SDL_Texture* texture, Rect src, Rect dst, const Rect& clip, Color color);
  /// A picture: a quad of the batch, or copied on its own (CopyPictures), tinted.
  void picture(SDL_Texture* texture, Rect src, Rect dst, const Rect& clip, Color color);
  void flush();
  void count(SDL_Texture* texture);

  SDL_Renderer* renderer;
  GlyphCache& glyphs;
  PictureLookup pictures;
  CallCounter counter;
  bool copyPictures = false;
  SDL_Texture* batchTexture = nullptr;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  uint64_t drawCalls = 0;
};

}  // namespace miro
