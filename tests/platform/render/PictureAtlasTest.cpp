/*
 * Adds pictures to a PictureAtlas on a software renderer and checks where they land, what their
 * pixels read back as and how much memory is counted. The atlas takes a page size, a limit on
 * pages and a byte budget for textures outside the pages; a picture goes into a page if it fits,
 * otherwise into a texture of its own, and is refused when neither has room. Framed() makes the
 * test pictures and Read() fetches texture pixels through the screen surface. The tests free their
 * surfaces after Add(), since the atlas keeps its own copy in a texture.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/detail/PictureAtlas.h"
#include "support/VideoTest.h"

namespace {

/// A picture of one colour with a differently coloured frame of one pixel, so that an edge
/// shows whether it is the picture's own.
SDL_Surface* Framed(int w, int h, uint32_t inside, uint32_t frame) {
  // The caller frees the surface. A picture one or two pixels wide or high consists of frame only,
  // because each of its pixels lies on an edge.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = edge ? frame : inside;
    }
  }
  return s;
}

class PictureAtlasTest : public testing_support::VideoTest {
 protected:
  void SetUp() override {
    screen = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(screen);
    ASSERT_TRUE(renderer) << SDL_GetError();
  }
  // The atlas is a local of the test body, so its textures are gone before the renderer is
  // destroyed; the renderer in turn goes before the surface it draws on.
  void TearDown() override {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
  }

  /// Copies a rectangle of a texture one to one onto the screen and reads it back, row by row.
  std::vector<uint32_t> Read(SDL_Texture* texture, SDL_Rect from) {
    // The target is cleared to 0 so that a pixel the copy leaves out differs from the opaque
    // colours expected. Blending is off and scaling is nearest, so the values arrive unchanged;
    // both modes are set to blend and linear afterwards. The rectangle has to fit the 512x512
    // screen.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const SDL_Rect to{0, 0, from.w, from.h};
    EXPECT_EQ(SDL_RenderCopy(renderer, texture, &from, &to), 0) << SDL_GetError();
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    std::vector<uint32_t> out;
    for (int y = 0; y < from.h; ++y) {
      for (int x = 0; x < from.w; ++x)
        out.push_back(static_cast<uint32_t*>(screen->pixels)[y * screen->pitch / 4 + x]);
    }
    return out;
  }

  SDL_Surface* screen = nullptr;
  SDL_Renderer* renderer = nullptr;
};

TEST_F(PictureAtlasTest, PicturesArePackedApartEachWithItsOwnPixelsRepeatedIntoItsGutter) {
  miro::PictureAtlas atlas(renderer, {256, 4, 1u << 20});
  ASSERT_EQ(atlas.PageSize(), 256);
  constexpr int g = miro::PictureAtlas::kGutter;
  struct Placed {
    miro::AtlasPicture picture;
    uint32_t inside;
    uint32_t frame;
  };
  std::vector<Placed> placed;
  // A fixed seed gives the same sizes on every run. With at most 70x50 pixels plus gutters each
  // picture fits a 256 page, so none should need its own texture.
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    const int w = 1 + static_cast<int>(random() % 70);
    const int h = 1 + static_cast<int>(random() % 50);
    // The value grows with i and stays below 24 bits, so the pictures differ in inside colour. The
    // frame inverts the three colour channels and keeps alpha opaque.
    const uint32_t inside = 0xFF000000u | (static_cast<uint32_t>(i) * 0x010305u + 0x102030u);
    const uint32_t frame = inside ^ 0x00FFFFFFu;
    SDL_Surface* s = Framed(w, h, inside, frame);
    const miro::AtlasPicture p = atlas.Add(s);
    SDL_FreeSurface(s);
    ASSERT_TRUE(p) << "picture " << i;
    EXPECT_EQ(p.source.w, w);
    EXPECT_EQ(p.source.h, h);
    placed.push_back({p, inside, frame});
  }
  EXPECT_FALSE(atlas.Full());
  EXPECT_EQ(atlas.OwnCount(), 0u);
  EXPECT_GE(atlas.PageCount(), 2u) << "the pictures were meant to need more than one page";

  // No two slots (picture and gutter) overlap, and every slot is inside its page.
  for (size_t i = 0; i < placed.size(); ++i) {
    const SDL_Rect& a = placed[i].picture.source;
    const SDL_Rect slotA{a.x - g, a.y - g, a.w + 2 * g, a.h + 2 * g};
    EXPECT_GE(slotA.x, 0);
    EXPECT_GE(slotA.y, 0);
    EXPECT_LE(slotA.x + slotA.w, 256);
    EXPECT_LE(slotA.y + slotA.h, 256);
    for (size_t j = i + 1; j < placed.size(); ++j) {
      // Rectangles in different textures may share coordinates, so only slots on the same page are
      // compared. Slots that merely touch do not count as intersecting.
      if (placed[j].picture.texture != placed[i].picture.texture) continue;
      const SDL_Rect& b = placed[j].picture.source;
      const SDL_Rect slotB{b.x - g, b.y - g, b.w + 2 * g, b.h + 2 * g};
      EXPECT_FALSE(SDL_HasIntersection(&slotA, &slotB)) << "pictures " << i << " and " << j;
    }
  }

  // Every picture reads back as drawn, and its gutter repeats its edge: the frame colour all
  // round (a one-pixel picture is all frame).
  for (size_t i = 0; i < placed.size(); ++i) {
    const miro::AtlasPicture& p = placed[i].picture;
    const SDL_Rect slot{p.source.x - g, p.source.y - g, p.source.w + 2 * g, p.source.h + 2 * g};
    const std::vector<uint32_t> pixels = Read(p.texture, slot);
    for (int y = 0; y < slot.h; ++y) {
      for (int x = 0; x < slot.w; ++x) {
        // Turns a slot position into a picture position; in the gutter it is negative or past the
        // end. For a picture 5 wide and a gutter of 2, x 3 to 5 gives px 1 to 3, the inner
        // columns, and the rest expects the frame colour.
        const int px = x - g, py = y - g;
        const bool inner = px > 0 && py > 0 && px < p.source.w - 1 && py < p.source.h - 1;
        const uint32_t expected = inner ? placed[i].inside : placed[i].frame;
        ASSERT_EQ(pixels[static_cast<size_t>(y * slot.w + x)], expected)
            << "picture " << i << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(PictureAtlasTest, APictureTooLargeForAPageGetsATextureOfItsOwn) {
  miro::PictureAtlas atlas(renderer, {64, 2, 1u << 20});
  // 60 + the gutter on both sides is the page exactly; one more pixel is not.
  const std::pair<int, int> cases[] = {{60, 60}, {61, 10}, {10, 61}, {200, 100}};
  std::vector<miro::AtlasPicture> pictures;
  for (const auto& [w, h] : cases) {
    SDL_Surface* s = Framed(w, h, 0xFF00FF00u, 0xFFFF0000u);
    pictures.push_back(atlas.Add(s));
    SDL_FreeSurface(s);
    ASSERT_TRUE(pictures.back()) << w << "x" << h;
  }
  EXPECT_EQ(atlas.PageCount(), 1u);
  // With 2 gutter pixels on each side, 60 becomes 64 and fits while 61 becomes 65 and does not, in
  // either direction.
  EXPECT_EQ(atlas.OwnCount(), 3u);
  EXPECT_FALSE(atlas.Full()) << "a large picture is no reason to empty the atlas";
  for (size_t i = 1; i < pictures.size(); ++i) {
    const miro::AtlasPicture& p = pictures[i];
    EXPECT_NE(p.texture, pictures[0].texture);
    // A texture of its own has no gutter: the picture starts at 0,0 and fills it completely.
    EXPECT_EQ(p.source.x, 0);
    EXPECT_EQ(p.source.y, 0);
    EXPECT_EQ(p.textureWidth, p.source.w);
    EXPECT_EQ(p.textureHeight, p.source.h);
    const std::vector<uint32_t> pixels = Read(p.texture, p.source);
    EXPECT_EQ(pixels.front(), 0xFFFF0000u);
    // Index w + 1 is the pixel at 1,1, the first one inside the frame.
    EXPECT_EQ(pixels[static_cast<size_t>(p.source.w + 1)], 0xFF00FF00u);
  }
  // A page counts in full however little of it is used: 64 * 64 * 4 = 16384 bytes, plus 84880 for
  // the three separate pictures.
  EXPECT_EQ(atlas.Bytes(), 64u * 64 * 4 + (61u * 10 + 10 * 61 + 200 * 100) * 4);
}

TEST_F(PictureAtlasTest, MemoryStaysWithinItsBoundAndClearStartsAgain) {
  miro::LogCapture log;
  const size_t own = 40u * 40 * 4 * 3;  // room for three pictures of their own
  miro::PictureAtlas atlas(renderer, {64, 2, own});
  const size_t bound = 2u * 64 * 64 * 4 + own;
  int given = 0;
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    SDL_Surface* s = Framed(36, 36, 0xFF0000FFu, 0xFF0000FFu);  // one to a page, with its gutter
    // With its gutter the picture takes 40 of 64 pixels each way, so a second one does not fit the
    // page. A separate texture has no gutter and costs 36 * 36 * 4 = 5184 bytes; three fit the
    // budget of 19200, a fourth would make 20736.
    const miro::AtlasPicture p = atlas.Add(s);
    SDL_FreeSurface(s);
    (p ? given : refused) += 1;
    EXPECT_LE(atlas.Bytes(), bound);
  }
  EXPECT_EQ(given, 2 + 3) << "two in pages, three in textures of their own";
  EXPECT_EQ(refused, 35);
  EXPECT_TRUE(atlas.Full());
  // 35 pictures are refused, but the warning is logged once and not at every refusal.
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "picture memory is full"), 1);

  // Clear() frees the textures, so AtlasPicture values handed out earlier are no longer usable.
  // The changed generation lets their holders notice.
  const uint64_t before = atlas.Generation();
  atlas.Clear();
  EXPECT_NE(atlas.Generation(), before);
  EXPECT_FALSE(atlas.Full());
  EXPECT_EQ(atlas.Bytes(), 0u);
  SDL_Surface* s = Framed(36, 36, 0xFF0000FFu, 0xFF0000FFu);
  EXPECT_TRUE(atlas.Add(s));
  SDL_FreeSurface(s);
  EXPECT_EQ(atlas.PageCount(), 1u);
}

TEST_F(PictureAtlasTest, APictureOfItsOwnIsFreedAloneAndOneThatMustShowMayPassTheBudget) {
  miro::LogCapture log;
  const size_t one = 40u * 40 * 4;
  // With a page limit of 0 even a picture that would fit a page goes to its own texture, which
  // makes the budget exactly two pictures of 6400 bytes.
  miro::PictureAtlas atlas(renderer, {64, 0, 2 * one});  // textures of their own only
  std::vector<miro::AtlasPicture> given;
  for (int i = 0; i < 2; ++i) {
    SDL_Surface* s = Framed(40, 40, 0xFF0000FFu, 0xFF0000FFu);
    given.push_back(atlas.Add(s));
    SDL_FreeSurface(s);
    ASSERT_TRUE(given.back());
  }
  EXPECT_EQ(atlas.OwnRoom(), 0u);
  SDL_Surface* s = Framed(40, 40, 0xFF00FF00u, 0xFF00FF00u);
  EXPECT_FALSE(atlas.Add(s)) << "within the budget, none more";
  // One freed: its bytes are room again, and the other picture is untouched.
  atlas.Remove(given[0]);
  EXPECT_EQ(atlas.OwnRoom(), one);
  EXPECT_EQ(atlas.OwnCount(), 1u);
  EXPECT_EQ(Read(given[1].texture, given[1].source).front(), 0xFF0000FFu);
  // given[0] still holds the old values, so the atlas has to notice that this texture is already
  // gone; otherwise the bytes would be given back twice.
  atlas.Remove(given[0]);  // freed once only
  EXPECT_EQ(atlas.OwnRoom(), one);
  const miro::AtlasPicture third = atlas.Add(s);
  ASSERT_TRUE(third);
  EXPECT_EQ(Read(third.texture, third.source).front(), 0xFF00FF00u);
  // Past the budget only when asked.
  EXPECT_FALSE(atlas.Add(s));
  // The second argument lets this one picture exceed the budget; the same call without it was
  // refused just before.
  const miro::AtlasPicture past = atlas.Add(s, true);
  SDL_FreeSurface(s);
  ASSERT_TRUE(past);
  EXPECT_EQ(atlas.Bytes(), 3 * one);
  // The use is now 19200 bytes of a budget of 12800. The room has to stop at 0, since an unsigned
  // difference would wrap to a huge value.
  EXPECT_EQ(atlas.OwnRoom(), 0u);
}

TEST_F(PictureAtlasTest, NothingOrAnEmptyPictureIsRefused) {
  miro::PictureAtlas atlas(renderer, {64, 2, 1u << 20});
  EXPECT_FALSE(atlas.Add(nullptr));
  SDL_Surface* empty = SDL_CreateRGBSurfaceWithFormat(0, 0, 0, 32, SDL_PIXELFORMAT_ARGB8888);
  // SDL may return no surface for a size of zero, and then there is nothing to add.
  if (empty) {
    EXPECT_FALSE(atlas.Add(empty));
    SDL_FreeSurface(empty);
  }
  // Any pixel format is taken: a 24-bit picture reads back the same.
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24);
  // 10, 200 and 30 are 0A, C8 and 1E, and a format without alpha must come out opaque, hence
  // 0xFF0AC81E. Three pixels take 9 bytes while SDL pads rows to a multiple of 4, so the second
  // row is right only if the pitch is respected.
  SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 10, 200, 30));
  const miro::AtlasPicture p = atlas.Add(rgb);
  SDL_FreeSurface(rgb);
  ASSERT_TRUE(p);
  for (uint32_t px : Read(p.texture, p.source)) EXPECT_EQ(px, 0xFF0AC81Eu);
}

}  // namespace
