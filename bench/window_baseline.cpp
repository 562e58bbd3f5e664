// The baseline of bench/window_bench.py: a bare SDL2 program that opens a window
// of the course's size (1280x800) and shows one frame, then waits for events.
//
//   window_baseline [--renderer DRIVER] [--frames N]
//
// Without --renderer the frame is drawn as the course draws it, into the window's
// own surface; with it, through SDL's renderer (DRIVER: software, opengl,
// opengles2) from a streaming texture of 640x400 scaled by two. --frames N then
// presents N more frames, each with one 8x16 cell changed, and prints the CPU
// time per frame in microseconds on standard output: the cost of a typed key's
// frame by each way of drawing. Every key pressed in the window changes one cell
// and shows it, as a typed key does in the course: the floor of a key's cost.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double CpuUs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  std::string renderer;
  int frames = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--renderer") == 0) renderer = argv[i + 1];
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (!renderer.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                   800, SDL_WINDOW_RESIZABLE);
  if (w == nullptr) return 1;
  std::vector<Uint32> image(640 * 400, 0xFFAAAAAA);
  SDL_Renderer* r = nullptr;
  SDL_Texture* tex = nullptr;
  auto present = [&](SDL_Rect cell) {
    if (r != nullptr) {
      SDL_UpdateTexture(tex, &cell, image.data() + cell.y * 640 + cell.x, 640 * 4);
      SDL_RenderClear(r);
      SDL_RenderCopy(r, tex, nullptr, nullptr);
      SDL_RenderPresent(r);
      return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(w);
    SDL_Rect d{cell.x * 2, cell.y * 2, cell.w * 2, cell.h * 2};
    for (int y = 0; y < d.h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + (d.y + y) * s->pitch);
      for (int x = 0; x < d.w; ++x) row[d.x + x] = image[(cell.y + y / 2) * 640 + cell.x + x / 2];
    }
    SDL_UpdateWindowSurfaceRects(w, &d, 1);
  };
  if (!renderer.empty()) {
    r = SDL_CreateRenderer(w, -1, 0);
    if (r == nullptr) return 1;
    SDL_RenderSetLogicalSize(r, 640, 400);
    SDL_RenderSetIntegerScale(r, SDL_TRUE);
    tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
  }
  const SDL_Rect all{0, 0, 640, 400};
  present(all);
  if (frames > 0) {
    double c0 = CpuUs();
    for (int i = 0; i < frames; ++i) {
      SDL_Rect cell{8 * (i % 80), 16 * (i / 80 % 25), 8, 16};
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) image[(cell.y + y) * 640 + cell.x + x] ^= 0x00FFFFFF;
      present(cell);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
    }
    std::printf("%.1f\n", (CpuUs() - c0) / frames);
    std::fflush(stdout);
  }
  SDL_Event e;
  int keys = 0;
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) present(all);
    if (e.type == SDL_KEYDOWN) {
      SDL_Rect cell{8 * (keys % 80), 16 * (keys / 80 % 25), 8, 16};
      ++keys;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) image[(cell.y + y) * 640 + cell.x + x] ^= 0x00FFFFFF;
      present(cell);
    }
  }
  SDL_Quit();
  return 0;
}
