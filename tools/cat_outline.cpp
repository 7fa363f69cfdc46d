// How well the cat stands out from the world around it: plays the game with the bot for a
// while (the same run as the legibility tool's), renders every few frames of play offscreen,
// and measures the contrast where the cat's outline meets its surround (WCAG relative
// luminance). The cat's place on screen comes from two more renders of the same moment, of
// the cat alone before a black and before a white background: where the two agree, the cat
// covers the background, so its silhouette is exact whatever it wears, its dark parts too.
// Those two are drawn without the line the game draws around the cat, which the frame then
// shows as the silhouette's inner and outer side.
// For every pixel of the cat 2 in from the silhouette's edge the tool takes the contrast
// against the mean of the pixels a few outside it (2 to 3 at 720 lines, further on a bigger
// picture), both past the antialiased seam; the cat reads in a frame when nine in ten of its
// edge pixels stand at 3:1 or more. Frames without a run (the menu, pause, game over) and frames where the
// cat is too small to have an outline (under 60 pixels) do not count.
//
// Usage: nimbo_cat_outline [--size WxH] [--lang CODE] [--mobile] [--seconds S] [--every N]
//                          [--render-scale S] [--shots DIR] [--min-share P]
// With --shots, writes the worst frame's three pictures and its mask there as PPM files.
// With --min-share, exits 1 when the share of frames that read is below P percent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui.h"
#include "measure_support.h"

namespace {

struct Args : measure::RunArgs {
  float renderScale = 1.0f;
  std::string shots;
  Args() { every = 10; }
};

bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    if (k == "--render-scale" && i + 1 < argc) {
      a.renderScale = std::clamp(static_cast<float>(std::atof(argv[++i])), 0.1f, 1.0f);
    } else if (k == "--shots" && i + 1 < argc) {
      a.shots = argv[++i];
    } else if (!measure::ParseRunFlag(argc, argv, i, a)) {
      return false;
    }
  }
  return true;
}

float PixelLuminance(const uint8_t* p) { return measure::Luminance(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f); }

// The cat's pixels: where the pictures of the cat alone before black and before white differ
// by less than half as much as the bare backgrounds do (an antialiased edge pixel counts when
// the cat covers more than half of it).
void Silhouette(const std::vector<uint8_t>& black, const std::vector<uint8_t>& white, std::vector<uint8_t>& mask) {
  mask.assign(black.size() / 4, 0);
  int most = 1;
  for (size_t i = 0; i < mask.size(); ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(black[i * 4 + c] - white[i * 4 + c]));
    mask[i] = static_cast<uint8_t>(std::min(d, 255));
    most = std::max(most, d);
  }
  for (uint8_t& m : mask) m = 2 * m < most ? 1 : 0;
}

// Chessboard distance of every pixel to the nearest pixel of the other kind, up to `most`.
void Distance(const std::vector<uint8_t>& mask, int W, int H, int most, std::vector<uint8_t>& dist) {
  dist.assign(mask.size(), static_cast<uint8_t>(most + 1));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t me = mask[static_cast<size_t>(y) * W + x];
      int best = most + 1;
      for (int dy = -most; dy <= most && best > 1; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= H) continue;
        for (int dx = -most; dx <= most; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= W) continue;
          if (mask[static_cast<size_t>(yy) * W + xx] != me) best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
        }
      }
      dist[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(best);
    }
}

struct FrameResult {
  int edge = 0;           // edge pixels measured
  float low = -1;         // the contrast nine in ten of them reach
};

// The contrast at the outline: each pixel of the cat 2 in from its edge (past the antialiased
// seam) against the mean of the surround 2 to `reach` + 1 outside the edge, in a square
// around it.
FrameResult Measure(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& mask, int W, int H, int reach,
                    std::vector<uint8_t>& dist, std::vector<float>& ratios) {
  FrameResult r;
  int x0 = W, y0 = H, x1 = -1, y1 = -1, count = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (mask[static_cast<size_t>(y) * W + x]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++count;
      }
  if (count < 60) return r;
  // Only around the cat: a window of the picture, with room for the surround.
  const int m = reach + 4;
  const int wx0 = std::max(0, x0 - m), wy0 = std::max(0, y0 - m), wx1 = std::min(W - 1, x1 + m), wy1 = std::min(H - 1, y1 + m);
  const int ww = wx1 - wx0 + 1, wh = wy1 - wy0 + 1;
  std::vector<uint8_t> sub(static_cast<size_t>(ww) * wh);
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x) sub[static_cast<size_t>(y) * ww + x] = mask[static_cast<size_t>(wy0 + y) * W + wx0 + x];
  Distance(sub, ww, wh, reach + 1, dist);
  ratios.clear();
  const int look = reach + 3;
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x) {
      const size_t i = static_cast<size_t>(y) * ww + x;
      if (!sub[i] || dist[i] != 2) continue;
      float sum = 0;
      int n = 0;
      for (int dy = -look; dy <= look; ++dy)
        for (int dx = -look; dx <= look; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= ww || yy >= wh) continue;
          const size_t j = static_cast<size_t>(yy) * ww + xx;
          if (sub[j] || dist[j] < 2 || dist[j] > reach + 1) continue;
          sum += PixelLuminance(frame.data() + (static_cast<size_t>(wy0 + yy) * W + wx0 + xx) * 4);
          ++n;
        }
      if (n == 0) continue;
      const float in = PixelLuminance(frame.data() + (static_cast<size_t>(wy0 + y) * W + wx0 + x) * 4);
      ratios.push_back(measure::Ratio(in, sum / static_cast<float>(n)));
    }
  r.edge = static_cast<int>(ratios.size());
  if (ratios.empty()) return r;
  const size_t k = ratios.size() / 10;
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(k), ratios.end());
  r.low = ratios[k];
  return r;
}

void WritePpm(const std::string& path, const std::vector<uint8_t>& rgba, int W, int H) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", W, H);
  for (size_t i = 0; i < rgba.size() / 4; ++i) std::fwrite(&rgba[i * 4], 1, 3, f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, args)) {
    std::fprintf(stderr,
                 "usage: nimbo_cat_outline [--size WxH] [--lang CODE] [--mobile] [--seconds S] [--every N] [--render-scale S] "
                 "[--shots DIR] [--min-share P]\n");
    return 2;
  }
  measure::MeasuredGame game;
  if (!game.Start("nimbo_cat_outline", args.w, args.h, args.lang, args.mobile)) return 1;
  game.renderer.renderScaleOverride = args.renderScale;
  Scene& scene = *game.scene;
  // Everything the world draws besides the cat, hidden for the cat's own picture.
  std::vector<Node*> world;
  // The warm light it carries on the road is the road's, not the cat's.
  for (const char* name : {"Track", "Sky", "Fx", "RecordGate", "SpeedLines", "GroundGlow"})
    if (Node* n = scene.Find(name)) world.push_back(n);

  // The surround reaches a few pixels out, more on a big screen.
  const int reach = std::max(2, static_cast<int>(std::lround(std::min(args.w, args.h) / 360.0f)));
  std::vector<uint8_t> frame, alone, white, mask, dist;
  std::vector<float> ratios;
  const int frames = static_cast<int>(args.seconds * 60.0f);
  int counted = 0, reads = 0;
  float worst = 1e9f;
  std::vector<float> lows;
  for (int f = 0; f < frames; ++f) {
    game.Step(f);
    if (f % args.every != 0 || game.world.game->State != GameState::Playing) continue;
    game.Draw(frame);
    // The same moment without the interface, of the cat alone before black and before white.
    Gui::BeginFrame();
    Gui::EndFrame();
    // And without the glow's bloom, whose halo would widen the silhouette.
    const float bloom = game.renderer.bloomStrength;
    game.renderer.bloomStrength = 0.0f;
    // And without the line drawn around it: the silhouette is the cat's own, the line the
    // player sees is judged in the frame, as its inner and outer side.
    game.renderer.outlines = false;
    for (Node* n : world) n->SetActive(false);
    Camera* camera = Camera::main();
    const Color background = camera ? camera->background : Color::Black();
    if (camera) camera->background = Color::Black();
    game.Draw(alone);
    if (camera) camera->background = Color::White();
    game.Draw(white);
    if (camera) camera->background = background;
    for (Node* n : world) n->SetActive(true);
    game.renderer.bloomStrength = bloom;
    game.renderer.outlines = true;
    Silhouette(alone, white, mask);
    const FrameResult r = Measure(frame, mask, args.w, args.h, reach, dist, ratios);

    if (r.low < 0) continue;
    ++counted;
    lows.push_back(r.low);
    if (r.low >= 3.0f) ++reads;
    if (r.low < worst) {
      worst = r.low;
      if (!args.shots.empty()) {
        WritePpm(args.shots + "/worst_frame.ppm", frame, args.w, args.h);
        WritePpm(args.shots + "/worst_alone.ppm", alone, args.w, args.h);
        std::vector<uint8_t> m(mask.size() * 4);
        for (size_t i = 0; i < mask.size(); ++i) m[i * 4] = m[i * 4 + 1] = m[i * 4 + 2] = mask[i] ? 255 : 0;
        WritePpm(args.shots + "/worst_mask.ppm", m, args.w, args.h);
      }
    }
  }
  std::sort(lows.begin(), lows.end());
  const float share = 100.0f * static_cast<float>(reads) / static_cast<float>(std::max(1, counted));
  const float median = lows.empty() ? 0.0f : lows[lows.size() / 2];
  std::printf("%-10s %-4s %5s %6s %7s %7s %6s\n", "size", "lang", "scale", "frames", "share", "median", "worst");
  std::printf("%-10s %-4s %5.2f %6d %6.1f%% %7.2f %6.2f\n", (std::to_string(args.w) + "x" + std::to_string(args.h)).c_str(),
              args.lang.c_str(), static_cast<double>(args.renderScale), counted, static_cast<double>(share),
              static_cast<double>(median), static_cast<double>(lows.empty() ? 0.0f : worst));
  game.Finish();
  return args.minShare >= 0 && share < args.minShare ? 1 : 0;
}
