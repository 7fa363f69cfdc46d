#pragma once
// A small offscreen stage for the renderer's tests: a GLES context with a framebuffer, a
// renderer and a scene of its own with a camera at the origin looking along +z.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/effects.h"
#include "engine/gui.h"
#include "engine/host.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "platform/gl/renderer.h"
#include "platform/sdl/sdl_backend.h"

struct Rgba {
  int r, g, b, a;
};

struct RenderStage {
  OffscreenGL gl;  // first in, last out: the renderer deletes its objects in the context
  std::unique_ptr<GLRenderer> renderer;
  std::unique_ptr<Scene> scene;
  Camera* camera = nullptr;
  DirectionalLight* light = nullptr;
  std::vector<uint8_t> pixels;
  bool ok = false;

  RenderStage(int w, int h) {
    Screen::SetSize(w, h);
    Gui::BeginFrame();  // no overlay left over from a game played before
    Gui::EndFrame();
    if (!gl.Create(w, h)) return;
    renderer = std::make_unique<GLRenderer>();
    if (!renderer->Init()) return;
    scene = std::make_unique<Scene>();
    Node* cam = scene->CreateNode("Camera");
    camera = cam->Add<Camera>();
    camera->background = Color(0, 0, 0, 1);
    Node* moon = scene->CreateNode("Moon");
    moon->localRotation = Euler(50.0f, -30.0f, 0.0f);
    light = moon->Add<DirectionalLight>();
    ok = Camera::main() == camera;
  }
  ~RenderStage() {
    scene.reset();
    renderer.reset();
    Gui::BeginFrame();  // leave an empty draw list for whoever renders next
    Gui::EndFrame();
    QualitySettings::Reset();
  }

  const RenderStats& Render() {
    gl.Bind();
    renderer->Render(*scene, gl.width(), gl.height());
    gl.Read(pixels);
    return renderer->stats();
  }
  // Pixel at x from the left, y from the top.
  Rgba At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * gl.width() + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  // All the light in the picture, the channels summed: what a see-through thing gives less of.
  long Light() const {
    long n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) n += pixels[i] + pixels[i + 1] + pixels[i + 2];
    return n;
  }
  int Lit(int threshold = 24) const {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      if (pixels[i] + pixels[i + 1] + pixels[i + 2] > threshold) ++n;
    return n;
  }

  Material* Flat(Color c, bool unlit = true) {
    Material* m = Assets::NewMaterial("Flat");
    m->color = c;
    m->unlit = unlit;
    m->fog = false;
    return m;
  }
  MeshRenderer* Show(Mesh* mesh, Material* mat, Vec3 pos, Vec3 scale = Vec3(1.0f), Node* parent = nullptr) {
    Node* n = parent ? parent->CreateChild("Shown") : scene->CreateNode("Shown");
    n->localPosition = pos;
    n->localScale = scale;
    auto* r = n->Add<MeshRenderer>();
    r->mesh = mesh;
    r->material = mat;
    return r;
  }
};

#define REQUIRE_STAGE(stage)                                            \
  do {                                                                  \
    if (!(stage).ok) GTEST_SKIP() << "no offscreen GLES 3.0 context here"; \
  } while (0)
