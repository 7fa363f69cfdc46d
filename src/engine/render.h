#pragma once
// Render data: what the game and the scene build, and what a renderer draws. Nothing here
// touches a GPU; a renderer keeps its own objects and re-uploads whatever's version moved.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/scene.h"

class Mesh {
 public:
  std::string name = "Mesh";
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<uint16_t> indices;  // 16-bit: at most 65,535 vertices
  Bounds bounds;
  // Rewritten often (segment dressing): the renderer keeps a streaming buffer for it.
  bool dynamic = false;

  // Empties the mesh, keeping the capacity of its arrays.
  void Clear();
  void RecalculateBounds();
  // Bumped by every change; the renderer re-uploads when it moves.
  void MarkChanged() { ++version; }
  uint32_t version = 1;
  // A renderer's handle, opaque to everyone else.
  mutable uintptr_t gpu = 0;
  mutable uint32_t gpuVersion = 0;
};

class Texture {
 public:
  Texture() = default;
  Texture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
  std::string name = "Texture";
  int width = 0, height = 0;
  // RGBA8, row 0 at the bottom.
  std::vector<uint8_t> pixels;
  bool bilinear = true;
  bool repeat = false;
  bool mipmaps = false;
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Uploads happen on the renderer's next frame. The CPU copy stays either way, for the upload
  // after a lost GPU context; `readable` says whether the game may still read it.
  void Apply(bool keepReadable = false) {
    readable = keepReadable;
    ++version;
  }
  bool readable = true;
  uint32_t version = 1;
  mutable uintptr_t gpu = 0;
  mutable uint32_t gpuVersion = 0;
  // The mipmap levels below the first, one after the other, made ahead of the upload by
  // whoever painted the texture (the renderer makes them itself when they are missing or
  // older than the pixels): on the way to the first frame that is work off the main thread.
  mutable std::vector<uint8_t> mipChain;
  mutable uint32_t mipChainVersion = 0;
  void BuildMipChain() const;
  // Each level halves the one above (rounding down, never below 1), each texel the average of
  // the 2x2 (or, at an odd edge, 1x2 / 2x1 / 3-wide) block under it, rounded to nearest.
  static void MipLevel(const uint8_t* src, int w, int h, uint8_t* dst, int& dw, int& dh);
  // The bytes of every level below the first of a w x h texture.
  static size_t MipChainBytes(int w, int h);
  // The built-in 4x4 white texture.
  static Texture* White();
};

enum class BlendMode : uint8_t { Opaque, Alpha, Additive };

class Material {
 public:
  std::string name = "Material";
  Color color = Color::White();
  Texture* mainTexture = nullptr;
  Vec2 textureScale{1.0f};
  Color emission = Color::Clear();
  BlendMode blend = BlendMode::Opaque;
  bool unlit = false;     // ignores the lights (text, backdrop, sky)
  bool fog = true;        // fades into the night with distance
  bool doubleSided = false;
  // A rim of light around the silhouette in the lit shader (clear: none).
  Color rim = Color::Clear();
  // Named colour properties: "_Color" is `color`, "_EmissionColor" is `emission`.
  void SetColor(const std::string& property, const Color& c);
  Color GetColor(const std::string& property) const;
};

// The render-data owner: meshes, textures and materials live as long as the game.
struct Assets {
  static Mesh* NewMesh(const std::string& name);
  static Texture* NewTexture(const std::string& name, int w, int h);
  static Material* NewMaterial(const std::string& name);
  static Material* CopyMaterial(const Material& from);
  static void Reset();
};

class Renderer : public Component {
 public:
  Material* material = nullptr;
  bool castShadows = true;
  bool receiveShadows = true;
};

class MeshRenderer : public Renderer {
 public:
  Mesh* mesh = nullptr;
};

// The meshes and labels under this node dissolve together in the near-camera fade, judged by
// one box in the node's own space (`center`, `size`): a BUG's eyes and name go with its body.
// With `never` nothing under it dissolves at all (what the camera follows).
class FadeGroup : public Component {
 public:
  Vec3 center{0.0f};
  Vec3 size{1.0f};
  bool never = false;
};

enum class TextAnchor : uint8_t { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextAlignment : uint8_t { Left, Center, Right };

class Font;

// Text in the node's x-y plane, reading correctly from its -z side. Glyphs are rasterised at
// `fontSize` pixels and one pixel is `characterSize` / 10 world units, so a line of a 64 px
// font at character size 0.13 stands about 0.83 units tall.
class TextMesh : public Renderer {
 public:
  Font* font = nullptr;
  std::string text;
  int fontSize = 64;
  float characterSize = 1.0f;
  float lineSpacing = 1.0f;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  TextAlignment alignment = TextAlignment::Center;
  Color color = Color::White();
  void Awake() override;
};

// A TrueType font whose glyph atlas grows on demand. Asking for characters that are not in
// the atlas yet adds them (repacking into a larger atlas when they do not fit), and every
// change of the atlas is announced through TextureRebuilt: whoever keeps atlas coordinates
// (text meshes) asks again for its characters and rebuilds. Pixel sizes are em sizes.
class Font {
 public:
  // Loads a TTF file, and optionally a bold face for the bold requests (without one, bold
  // falls back to the regular face); returns null when the regular face cannot be read.
  static std::unique_ptr<Font> Load(const std::string& path, const std::string& name, const std::string& boldPath = "");
  // The same, loaded once per process and kept until exit; null when it cannot be read.
  static Font* LoadShared(const std::string& path, const std::string& name, const std::string& boldPath = "");
  // A font with an atlas of its own over a face that `from` has already read (its bold face
  // with `bold`), as Load would give for that face's file without reading or checking it
  // again; null when `from` has no such face.
  static std::unique_ptr<Font> WithFace(const Font& from, bool bold, const std::string& name);
  // Both faces of `from` with an empty atlas of its own, likewise without reading or checking
  // the files again; null when `from` has no face.
  static std::unique_ptr<Font> Copy(const Font& from, const std::string& name);
  ~Font();
  std::string name;
  // The font's own material (unlit, alpha-blended), whose main texture is the atlas.
  Material* material = nullptr;
  // The atlas: white RGB, glyph coverage in alpha; row 0 at the bottom, kept readable.
  Texture* texture() const;

  struct Glyph {
    Vec2 uvMin, uvMax;   // atlas coordinates of the quad's lower-left and upper-right
    Vec2 offset;         // from the pen position to the quad's lower-left, in pixels, y up
    Vec2 size;           // quad size in pixels
    float advance = 0;   // pen advance in pixels
  };
  // Makes sure every character of the UTF-8 text is in the atlas at this pixel size. Cheap
  // and allocation-free when nothing is missing.
  void RequestCharacters(const std::string& utf8, int pixelSize, bool bold = false);
  void RequestCharacters(const char* utf8, size_t length, int pixelSize, bool bold);
  // The same for the characters' halos: each glyph's coverage spread outwards by HaloRadii,
  // in a box about HaloPad pixels larger on every side, drawn dark under text to set it off
  // from whatever lies behind.
  void RequestHalos(const char* utf8, size_t length, int pixelSize, bool bold);
  // The glyph of a code point at a pixel size; false when it is not in the atlas.
  bool GetGlyph(uint32_t codepoint, int pixelSize, bool bold, Glyph& out) const;
  // Its halo, placed from the same pen position as the glyph; false when not in the atlas.
  bool GetHalo(uint32_t codepoint, int pixelSize, bool bold, Glyph& out) const;
  // A halo is opaque up to `solid` pixels beyond the glyph's edge and fades out at `outer`.
  static void HaloRadii(int pixelSize, float& solid, float& outer);
  static int HaloPad(int pixelSize);
  // Halos above small sizes are kept at 1/HaloScale of their drawn size and drawn stretched
  // (bilinear), so they take a fraction of the atlas; their quads keep the drawn size.
  static int HaloScale(int pixelSize);
  float Kerning(uint32_t a, uint32_t b, int pixelSize, bool bold) const;
  float Ascent(int pixelSize) const;
  float Descent(int pixelSize) const;  // negative
  float LineHeight(int pixelSize) const;
  bool HasBold() const;
  int rebuilds() const { return rebuilds_; }
  // Glyphs held by the atlas now.
  int glyphCount() const;

  static Event<Font*>& TextureRebuilt();
  // Told of every font loaded (with its files) and every text any font is asked to draw, for
  // the tool that lists the characters the game can show in each face (the browser's fonts
  // are cut down to them). Unset in the game.
  static inline void (*onLoad)(const Font& font, const std::string& path, const std::string& boldPath) = nullptr;
  static inline void (*onRequest)(const Font& font, bool bold, const char* utf8, size_t length) = nullptr;

  // Decodes one code point and advances i; invalid bytes yield U+FFFD.
  static uint32_t NextCodepoint(const std::string& s, size_t& i);
  static uint32_t NextCodepoint(const char* s, size_t length, size_t& i);

 private:
  Font();
  void Setup(const std::string& name);
  void Request(const char* utf8, size_t length, int pixelSize, bool bold, bool halo);
  bool Find(uint32_t codepoint, int pixelSize, bool bold, bool halo, Glyph& out) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int rebuilds_ = 0;
  friend struct FontAccess;
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 400.0f;
  Color background = Color(0.02f, 0.03f, 0.08f, 1);
  // The near-camera fade. Small world objects (a token, a BUG) that come within `fadeNear`
  // of the lens, or into the tube of `fadeRadius` from the lens toward `fadeSubject` (ending
  // `fadeMargin` short of it), dissolve instead of filling the screen. Off while both
  // `fadeNear` and `fadeRadius` are 0; the camera rig sets them.
  Vec3 fadeSubject{0.0f};
  float fadeRadius = 0.0f;
  float fadeMargin = 0.8f;
  float fadeNear = 0.0f;
  // Whatever lies wholly between the lens and the subject dissolves by how large it looks:
  // from a third of this share of the picture on, gone at the whole share. 0: no such limit.
  float fadeCover = 0.0f;
  // The screen's, unless a renderer draws to a target of another shape.
  float aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  // Screen pixels, origin bottom-left; z is the distance in front of the camera (negative
  // behind it).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  void Awake() override;
  void OnDestroy() override;
  static Camera* main();
};

class DirectionalLight : public Component {
 public:
  Color color = Color(0.75f, 0.8f, 1.0f, 1);
  float intensity = 0.9f;
  // The light shines along the node's forward axis.
  void Awake() override;
  void OnDestroy() override;
  static DirectionalLight* main();
};

struct RenderSettings {
  static inline Color ambient = Color(0.22f, 0.24f, 0.36f, 1);
  static inline Color fogColor = Color(0.04f, 0.05f, 0.12f, 1);
  static inline float fogStart = 60.0f;
  static inline float fogEnd = 190.0f;
};
