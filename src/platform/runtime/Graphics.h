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
  /// square; larger ones (the backgrounds) get textures of their own within what the budget
  /// leaves them (see PictureBudget): one not drawn for a while is freed, and one that does not fit
  /// beside the others of its frame is made smaller there and then, never left out (from the next
  /// frame all of them are made at a share that fits). The path "" is a white square, for plain
  /// fills.
  AtlasPicture Picture(const std::string& path, float width = 0, float height = 0);
  /// Pictures read or rasterised so far.
  uint64_t Rasterised() const { return rasterised; }
  const PictureAtlas& Atlas() const { return *atlas; }
  const PictureAtlas& LargeAtlas() const { return *largeAtlas; }
  /// The share of their drawn size at which large pictures are made now (1 while they fit).
  float LargeScale() const { return largeScale; }
  /// The texture memory the pictures may take on a screen of this size (the small pictures'
  /// pages and the large pictures' textures): the phones' 96 MB, six screens' worth on larger
  /// screens. It holds what a frame shows at most on any phone held sideways.
  static size_t PictureBudget(Vec2 screen);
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
    int picturesLeftOut = 0;  // pictures asked for that could not be given (none to draw)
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
  /// Bytes a new large picture may take now.
  size_t largeRoom() const;
  /// Puts a large picture in its textures, making room or making it smaller (see Picture).
  AtlasPicture addLarge(SDL_Surface*& surface, const std::string& file, int width, int height);
  /// Frees the large pictures last drawn before frame `before`.
  void freeLarge(uint64_t before);
  /// Between frames: large pictures that did not fit last frame are all made again at a share
  /// that does; those not drawn for a while are freed.
  void planLarge();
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
  /// longer fit their budget, then what fits the frame that did not (see planLarge), so that
  /// they are built again a few times at most, never every frame. 1 again on a new screen size.
  float largeScale = 1;
  // Pictures by path, each at the sizes it has been rasterised at (0 × 0: its own size).
  struct SizedPicture {
    int width = 0;
    int height = 0;
    AtlasPicture picture;
    bool large = false;     // in the large pictures' textures
    uint64_t drawnIn = 0;   // the frame (of drawFrame) it was last handed out in
    size_t wholeBytes = 0;  // a large one's bytes when made at its whole size
  };
  /// The picture handed out: a large one is counted as drawn in this frame.
  AtlasPicture handOut(SizedPicture& sized);
  std::unordered_map<std::string, std::vector<SizedPicture>> pictures;
  // The large pictures made, by path and size, to find them in `pictures` without a search.
  struct LargeKey {
    std::string path;
    int width = 0;
    int height = 0;
  };
  std::vector<LargeKey> large;
  uint64_t drawFrame = 0;   // frames drawn (Render calls)
  size_t largeWanted = 0;   // this frame's large pictures' bytes at their whole size
  bool largeShort = false;  // a large picture did not fit beside the others of its frame
  uint64_t rasterised = 0;
  std::unique_ptr<GlyphCache> glyphs;
  std::unique_ptr<UiRenderer> ui;
};

}  // namespace miro
