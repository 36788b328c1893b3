#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace miro {

class Runtime;
class GlyphCache;
class Image;
class Text;

/// Draws the canvases: their images and labels in tree order (later ones in front), clipped by
/// their masks. Quads that share a texture in a row go to the renderer as one batch
/// (SDL_RenderGeometry), so a label is one draw call however long it is.
class UiRenderer final {
 public:
  using PictureLookup = std::function<SDL_Texture*(const std::string&)>;
  UiRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, PictureLookup pictures, SDL_Texture* white);

  /// The camera canvases (behind the world) or the overlay canvases (in front of it).
  void Draw(Runtime& runtime, Vec2 screen, bool cameraCanvases);
  /// Batches sent to the renderer so far.
  uint64_t DrawCalls() const { return drawCalls; }

 private:
  void drawImage(const Image& image, const Rect& r, const Rect& clip);
  void drawText(const Text& text, const Rect& r, const Rect& clip, float scale);
  /// A textured quad: `dst` in screen pixels (y down), `src` in texture pixels; clipped.
  void quad(SDL_Texture* texture, Rect src, Rect dst, const Rect& clip, Color color);
  void flush();

  SDL_Renderer* renderer;
  GlyphCache& glyphs;
  PictureLookup pictures;
  SDL_Texture* white;
  SDL_Texture* batchTexture = nullptr;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  uint64_t drawCalls = 0;
};

}  // namespace miro
