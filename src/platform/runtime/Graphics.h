#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/detail/PictureAtlas.h"
#include "platform/runtime/Runtime.h"

namespace miro {

class Camera;
class GlyphCache;
class UiRenderer;

/// Where frames are drawn: a window with its renderer, or an off-screen surface with the
/// software renderer in headless mode. Says plainly why when it cannot be opened.
class Display final {
 public:
  /// Throws std::runtime_error naming what failed and how to run headless instead.
  static std::unique_ptr<Display> OpenWindow(const std::string& title, int width, int height);
  static std::unique_ptr<Display> OpenHeadless(int width, int height);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  SDL_Renderer* Renderer() const { return renderer; }
  SDL_Window* Window() const { return window; }
  bool Headless() const { return surface != nullptr; }
  Vec2 Size() const;
  void ToggleFullscreen();
  void Present();

 private:
  Display() = default;
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  void* pixels =
      nullptr;  // the headless frame's pixels, owned here (the surface only points at them)
  SDL_Renderer* renderer = nullptr;
};

/// Draws the world through the main camera and then the screen hooks (the fade cover).
class Graphics final : public FrameRenderer {
 public:
  Graphics(Display& display, std::filesystem::path pictureRoot);
  ~Graphics() override;

  void Render(Runtime& runtime) override;
  /// Writes a PNG of what was drawn last. Returns false (and logs) on failure.
  bool SaveScreenshot(const std::filesystem::path& file);
  /// A picture by path under the picture folder: its page of the picture atlas and where it is
  /// in it; empty (logged once) when it cannot be read. An SVG picture is rasterised at the
  /// pixel size it is drawn at (width × height, each at most 4096), once per size; a picture
  /// drawn at ever new sizes (a pop, a tween) is rasterised at steps about 9 % apart and scaled
  /// to the size between them. With no size, at its own size scaled to the screen's height.
  /// Every picture is filtered when scaled, so edges stay smooth. Valid until the next frame
  /// begins; the atlas is emptied and built again when the screen changes size or it is full.
  /// Pictures up to 1024 pixels each way share pages of 2048 with the glyphs and the white
  /// square; larger ones (the backgrounds) pages of their own size class.
  /// The path "" is a white square, for plain fills.
  AtlasPicture Picture(const std::string& path, float width = 0, float height = 0);
  /// Pictures read or rasterised so far.
  uint64_t Rasterised() const { return rasterised; }
  const PictureAtlas& Atlas() const { return *atlas; }
  const PictureAtlas& LargeAtlas() const { return *largeAtlas; }
  /// The glyphs of every label (fonts from the font folder beside the picture folder).
  GlyphCache& Glyphs() { return *glyphs; }
  /// Draw calls the UI has sent to the renderer so far.
  uint64_t UiDrawCalls() const;

  /// What the last frame cost the renderer: the calls that drew (each picture copied on its
  /// own is one; a batch of triangles is one), and how often the texture changed from one call
  /// to the next.
  struct DrawStats {
    int drawCalls = 0;
    int textureSwitches = 0;
  };
  const DrawStats& Stats() const { return stats; }
  /// Sends batches as triangles (SDL_RenderGeometry) on the software renderer too, where each
  /// picture is otherwise copied on its own: what an accelerated renderer is given, for checks
  /// and for counting its draw calls.
  void DrawBatchesAsGeometry(bool on);

 private:
  void drawSprites(Runtime& runtime, Vec2 screen);
  void drawTileMaps(Runtime& runtime, Vec2 screen);
  /// One tile: `source` in its page's texture, `cell` in screen pixels, with Tiled's flip bits.
  void drawTile(const AtlasPicture& picture, SDL_Rect source, SDL_FRect cell, int flips,
                SDL_Color color);
  void drawAnimations(Runtime& runtime, Vec2 screen);
  void drawParticles(Runtime& runtime, Vec2 screen);
  /// A picture in the world: `at` is where its pivot goes, `size` in world units.
  /// Pictures in a row with the same texture and blending are drawn in one call.
  void drawPicture(const AtlasPicture& picture, const Camera& camera, Vec2 screen, Vec2 at,
                   Vec2 size, Vec2 pivot, float degrees, Color color, bool flipX,
                   SDL_BlendMode blend = SDL_BLENDMODE_BLEND);

  /// Counts a draw call with this texture.
  void counted(SDL_Texture* texture);
  /// Empties the atlas and every picture taken from it (between frames).
  void resetPictures();
  /// Sends the quads gathered for one picture as one draw call.
  void flushBatch();

  Display& display;
  std::filesystem::path pictureRoot;
  DrawStats stats;
  SDL_Texture* lastDrawn = nullptr;
  // Quads of one picture waiting to be drawn together, kept from frame to frame.
  std::vector<SDL_Vertex> batchVertices;
  std::vector<int> batchIndices;
  // On the software renderer the batch is kept as pictures to copy (see flushBatch).
  struct BatchQuad {
    SDL_Rect src;  // texture pixels; empty: the whole picture
    SDL_FRect dst;
    SDL_FPoint center;
    double degrees;
    SDL_RendererFlip flip;
    SDL_Color color;
  };
  std::vector<BatchQuad> batchQuads;
  bool softwareRenderer = false;
  bool copyEach = false;
  SDL_Texture* batchTexture = nullptr;
  SDL_BlendMode batchBlend = SDL_BLENDMODE_BLEND;
  std::unique_ptr<PictureAtlas> atlas;
  std::unique_ptr<PictureAtlas> largeAtlas;
  AtlasPicture white;  // a white square in the atlas, for plain fills
  Vec2 atlasScreen{};  // the screen size the atlas's pictures were made for
  /// The share of their drawn size at which large pictures are rasterised: 1 until they no
  /// longer fit their budget, then lower each time they do not (see Render), so that a full
  /// atlas is built again a few times at most, never every frame.
  float largeScale = 1;
  // Pictures by path, each at the sizes it has been rasterised at (0 × 0: its own size).
  struct SizedPicture {
    int width = 0;
    int height = 0;
    AtlasPicture picture;
  };
  std::unordered_map<std::string, std::vector<SizedPicture>> pictures;
  uint64_t rasterised = 0;
  std::unique_ptr<GlyphCache> glyphs;
  std::unique_ptr<UiRenderer> ui;
};

}  // namespace miro
