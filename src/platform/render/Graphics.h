#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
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
  void* pixels = nullptr;  // the headless frame's pixels, owned here (the surface only points at them)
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
  /// A picture by path under the picture folder; nullptr (logged once) when it cannot be read.
  /// An SVG picture is rasterised at the pixel size it is drawn at (width × height, each at
  /// most 4096), once per size; with no size, at its own size scaled to the screen's height.
  /// Every picture is filtered when scaled, so edges stay smooth.
  SDL_Texture* Texture(const std::string& path, float width = 0, float height = 0);
  /// The glyphs of every label (fonts from the font folder beside the picture folder).
  GlyphCache& Glyphs() { return *glyphs; }
  /// Batches the UI has sent to the renderer so far.
  uint64_t UiDrawCalls() const;

  /// What the last frame cost the renderer: calls that draw, and how often the picture drawn
  /// changed from one call to the next.
  struct DrawStats {
    int drawCalls = 0;
    int textureSwitches = 0;
  };
  const DrawStats& Stats() const { return stats; }
  /// Sends batches as triangles (SDL_RenderGeometry) on the software renderer too, where each
  /// picture is otherwise copied on its own: what an accelerated renderer is given, for checks.
  void DrawBatchesAsGeometry(bool on) { copyEach = !on && softwareRenderer; }

 private:
  void drawSprites(Runtime& runtime, Vec2 screen);
  void drawTileMaps(Runtime& runtime, Vec2 screen);
  void drawAnimations(Runtime& runtime, Vec2 screen);
  void drawParticles(Runtime& runtime, Vec2 screen);
  /// A picture in the world: `at` is where its pivot goes, `size` in world units.
  /// Pictures in a row with the same texture and blending are drawn in one call.
  void drawPicture(SDL_Texture* texture, const Camera& camera, Vec2 screen, Vec2 at, Vec2 size,
                   Vec2 pivot, float degrees, Color color, bool flipX,
                   SDL_BlendMode blend = SDL_BLENDMODE_BLEND);

  /// Counts a draw call with this picture.
  void counted(SDL_Texture* texture);
  void countUi(uint64_t batchesBefore);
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
  struct {
    int w = 0;
    int h = 0;
  } batchSize;
  SDL_Texture* white = nullptr;
  // Pictures by path, each at the sizes it has been rasterised at (0 × 0: its own size).
  struct SizedTexture {
    int width = 0;
    int height = 0;
    SDL_Texture* texture = nullptr;
  };
  std::unordered_map<std::string, std::vector<SizedTexture>> textures;
  std::unique_ptr<GlyphCache> glyphs;
  std::unique_ptr<UiRenderer> ui;
};

}  // namespace miro
