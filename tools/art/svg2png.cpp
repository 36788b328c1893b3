// Renders an SVG picture to a PNG, for the tile atlases that Tiled and the game read as PNG.
//   miro-svg2png IN.svg OUT.png [WIDTH]            the picture at its own size or WIDTH
//   miro-svg2png IN.svg OUT.png --tiles SIZE       a tile atlas: every SIZE×SIZE tile gets a
//                                                  one-pixel border copied from its own edge
//                                                  (margin 1, spacing 2), so scaled tiles never
//                                                  show their neighbours' edges
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Surface* Extrude(SDL_Surface* in, int tile) {
  SDL_Surface* src = SDL_ConvertSurfaceFormat(in, SDL_PIXELFORMAT_ARGB8888, 0);
  const int cols = src->w / tile;
  const int rows = src->h / tile;
  const int step = tile + 2;
  SDL_Surface* out =
      SDL_CreateRGBSurfaceWithFormat(0, cols * step, rows * step, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(out, nullptr, 0);
  auto at = [](SDL_Surface* s, int x, int y) -> Uint32& {
    return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      for (int y = -1; y <= tile; ++y) {
        for (int x = -1; x <= tile; ++x) {
          const int sx = c * tile + (x < 0 ? 0 : x >= tile ? tile - 1 : x);
          const int sy = r * tile + (y < 0 ? 0 : y >= tile ? tile - 1 : y);
          at(out, c * step + 1 + x, r * step + 1 + y) = at(src, sx, sy);
        }
      }
    }
  }
  SDL_FreeSurface(src);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: miro-svg2png IN.svg OUT.png [WIDTH | --tiles SIZE]\n");
    return 2;
  }
  SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
  if (!rw) {
    std::fprintf(stderr, "miro-svg2png: cannot open %s: %s\n", argv[1], SDL_GetError());
    return 1;
  }
  SDL_Surface* picture = IMG_LoadSVG_RW(rw);
  if (picture && argc > 3 && std::strcmp(argv[3], "--tiles") != 0) {
    const int width = std::atoi(argv[3]);
    const int height = picture->h * width / picture->w;
    SDL_FreeSurface(picture);
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    picture = IMG_LoadSizedSVG_RW(rw, width, height);
  }
  SDL_RWclose(rw);
  if (picture && argc > 4 && std::strcmp(argv[3], "--tiles") == 0) {
    SDL_Surface* atlas = Extrude(picture, std::atoi(argv[4]));
    SDL_FreeSurface(picture);
    picture = atlas;
  }
  if (!picture || IMG_SavePNG(picture, argv[2]) != 0) {
    std::fprintf(stderr, "miro-svg2png: %s\n", IMG_GetError());
    return 1;
  }
  SDL_FreeSurface(picture);
  return 0;
}
