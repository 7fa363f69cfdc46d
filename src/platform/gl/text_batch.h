#pragma once
// World text: every visible TextMesh laid out once from its font's glyphs (again only when its
// text, size or the atlas changes) and streamed each frame as world-space quads, grouped by
// atlas so that all the labels of a frame usually take one draw.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render.h"
#include "platform/gl/gl_common.h"

struct RenderStats;

class TextBatch {
 public:
  struct Run {
    const Texture* atlas = nullptr;
    bool fog = true;
    int firstQuad = 0;
    int quads = 0;
  };

  void Begin();
  // Queues a label for this frame when it is inside the view.
  // A label in the near-camera fade goes as faint as the object it is written on, and at
  // least as faint as its group (`groupFade`).
  void Add(const TextMesh& tm, const Mat4& world, const gl::Frustum& view, RenderStats& stats,
           const gl::FadeVolume* fade = nullptr, float groupFade = 0.0f);
  // Appends the queued labels' quads (4 vertices each) to `out` and fills runs().
  void Build(std::vector<gl::SpriteVertex>& out);
  const std::vector<Run>& runs() const { return runs_; }
  void End();

  // The local layout of a label in world units (the node's x-y plane, y up), for tests.
  struct Quad {
    Vec2 min, max;      // corners
    Vec2 uvMin, uvMax;  // atlas coordinates
  };
  struct Layout {
    std::string text;
    const Font* font = nullptr;
    int fontSize = 0;
    float characterSize = 0, lineSpacing = 0;
    TextAnchor anchor{};
    TextAlignment alignment{};
    int rebuilds = -1;
    std::vector<Quad> quads;
    Vec2 min{0.0f}, max{0.0f};
    int lastSeen = 0;
  };
  // Lays the text mesh out into `out` (asking its font for the characters first).
  static void LayOut(const TextMesh& tm, Layout& out);

 private:
  struct Pending {
    Layout* layout;
    const TextMesh* mesh;
    Mat4 world;
    Color32 color;
    bool fog;
  };
  bool Current(const TextMesh& tm, const Layout& l) const;
  std::unordered_map<const TextMesh*, Layout> cache_;
  std::vector<Pending> pending_;
  std::vector<Run> runs_;
  int frame_ = 0;
};
