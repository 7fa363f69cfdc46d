/*
 * Holds the GLSL text for the scene, the shadow map, the post passes and the GUI. Mesh and sprite
 * shaders store light up to 2 as sqrt(c / 2), so 0.5 is stored as 0.5 and 2 as 1; the bloom and
 * composite shaders undo it with 2 * e * e, and both sides must change together. An opaque mesh
 * puts its glowing share in alpha, which the bloom's first step multiplies by the colour; the
 * composite pass adds the blurred result back. Attribute locations are fixed in the text, so
 * vertex layouts have to match them.
 */
#pragma once
// The renderer's shaders: GLSL ES 3.00, so the same text runs on WebGL2.
namespace shaders {

// Instanced meshes: the model matrix comes per instance in attributes 3 to 6.
inline const char* kMeshVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
uniform vec2 uUVScale;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec2 vFaceUV;
out vec4 vShadow;
#ifdef NEAR_FADE
flat out float vFade;
#endif
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  // The bottom row of a placement is (0 0 0 1); the renderer keeps how far the object has
  // dissolved near the camera in its first entry.
#ifdef NEAR_FADE
  vFade = m[0][3];
#endif
  m[0][3] = 0.0;
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // The cofactor matrix turns normals correctly under non-uniform scale (boxes are scaled
  // unit cubes) without an inverse per vertex.
  mat3 a = mat3(m);
  mat3 cof = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  vNormal = cof * aNormal;
  vUV = aUV * uUVScale;
  vFaceUV = aUV;
  vShadow = uShadowMat * w;
  gl_Position = uViewProj * w;
}
)";

// NEAR_FADE must be defined for both mesh stages or for neither, since vFade links them. Bayer's
// thresholds run from 1/32 to 31/32: a fade of 0 keeps every pixel, 0.5 drops 8 of each 16, and 1
// drops them all. A point outside the shadow map counts as lit. Fog runs before the glow's share
// is taken, so a distant lamp blooms less: with a range of 10 to 30, a surface at 20 keeps half
// its glow. Alpha carries that share only when uOpaque is set; otherwise it is plain opacity for
// blending.
inline const char* kMeshFS = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec2 vFaceUV;
in vec4 vShadow;
#ifdef NEAR_FADE
flat in float vFade;
#endif
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uRim;          // the rim light's colour times its strength
uniform float uEdgePx;      // the width of a rim-lit box's edge line, in target pixels
uniform vec3 uLightDir;     // towards the light
uniform vec3 uLightColor;   // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;     // start, end
uniform vec3 uCamPos;
uniform float uUnlit;
uniform float uFogOn;
uniform float uShadowOn;
uniform float uOpaque;
out vec4 oColor;

// One comparison tap: the map's own filter compares the four texels around it and blends the
// answers, which is the soft edge a 1024 map over the street needs (more taps cost a software
// rasteriser a third of the lit world's time and showed no softer).
float Shadow(vec4 s) {
  vec3 p = s.xyz / s.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}

// A 4x4 ordered dither, for the screen-door fade.
float Bayer(vec2 p) {
  const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  ivec2 i = ivec2(p) & 3;
  return (m[i.y * 4 + i.x] + 0.5) / 16.0;
}

void main() {
#ifdef NEAR_FADE
  // What stands between the lens and the cat dissolves instead of filling the screen.
  if (vFade > Bayer(gl_FragCoord.xy)) discard;
#endif
  vec4 texel = texture(uTex, vUV);
  vec4 tex = texel * uColor;
  vec3 c = tex.rgb;
  // The main texture tints the emission and its alpha masks it, so a painted texture is its
  // own emission map: lit windows glow, the walls between them stay dark. Opaque surfaces
  // have no other use for alpha; a plain or untextured one glows all over.
  vec3 glow = uEmission * texel.rgb * texel.a;
  c += glow;
  if (uUnlit < 0.5) {
    vec3 n = normalize(vNormal);
    float nl = max(dot(n, uLightDir), 0.0);
    // The map is read only where the light falls: a face turned away is dark whatever it says.
    float sh = uShadowOn > 0.5 && nl > 0.0 ? Shadow(vShadow) : 1.0;
    // A little more of the night sky from above than from below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    c = tex.rgb * (ambient + uLightColor * (nl * sh)) + glow;
    if (uRim != vec3(0.0)) {
      // The rim: light that grazes the silhouette, so a dark shape reads against the dark.
      vec3 v = normalize(uCamPos - vWorld);
      float edge = 1.0 - max(dot(n, v), 0.0);
      vec3 rim = uRim * (0.6 * edge * edge * edge);
      // And whatever the light and the view, a thin line of it along every edge of the box
      // (each face spans its texture once): seen straight from behind, the cat's back is
      // still drawn round in light against a yellow barrier.
      // A face only a few lines across (a tail's tip, far away) keeps its own colour.
      vec2 perPx = max(fwidth(vFaceUV), vec2(1e-5));
      vec2 toEdge = min(vFaceUV, 1.0 - vFaceUV) / perPx;
      float line = 1.0 - smoothstep(0.35 * uEdgePx, uEdgePx, min(toEdge.x, toEdge.y));
      float across = 1.0 / max(perPx.x, perPx.y);
      rim += uRim * (0.55 * line * smoothstep(1.5 * uEdgePx, 4.0 * uEdgePx, across));
      // Only a little of the rim blooms: it outlines, it does not haze.
      c += rim;
      glow += 0.35 * rim;
    }
  }
  if (uFogOn > 0.5) {
    float d = distance(vWorld, uCamPos);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    c = mix(c, uFogColor, f);
    glow *= 1.0 - f;
  }
  // The target keeps colours up to 2 with a square-root curve (finer steps in the dark, where
  // the night is), and in alpha the share of the colour that glows, which the bloom takes.
  vec3 enc = sqrt(clamp(c, 0.0, 2.0) * 0.5);
  float share = clamp(dot(glow, vec3(0.3, 0.5, 0.2)) / max(dot(c, vec3(0.3, 0.5, 0.2)), 0.0001), 0.0, 1.0);
  oColor = vec4(enc, uOpaque > 0.5 ? share : tex.a);
}
)";

// Depth only, for the shadow map.
inline const char* kShadowVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  m[0][3] = 0.0;  // the near-camera fade's amount, not part of the placement
  gl_Position = uViewProj * (m * vec4(aPos, 1.0));
}
)";

// Empty because the rasteriser writes depth from gl_Position by itself, yet OpenGL ES 3.0 will not
// link a program without a fragment stage. With no discard here, and the fade amount cleared in
// kShadowVS, a mesh that is half dissolved near the camera still casts its whole shadow.
inline const char* kShadowFS = R"(#version 300 es
precision highp float;
void main() {}
)";

// World-space sprites: text glyphs, particles and streaks, already transformed on the CPU.
inline const char* kSpriteVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUV = aUV;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uMode: 0 a glyph (coverage in the atlas' alpha), 1 a soft round dot (white-hot at the centre
// when additive), 2 a streak (soft across, fading toward its tail), 3 a texture times the colour.
inline const char* kSpriteFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform int uMode;
uniform float uAdditive;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCamPos;
uniform float uFogOn;
out vec4 oColor;
void main() {
  vec4 c = vColor;
  if (uMode == 0) {
    c.a *= texture(uTex, vUV).a;
  } else if (uMode == 1) {
    vec2 d = vUV * 2.0 - 1.0;
    float r = dot(d, d);
    c.a *= clamp(1.0 - r, 0.0, 1.0) * clamp(1.0 - r, 0.0, 1.0);
    // Glowing dots burn white at the heart, so a red spark still reads against a red BUG.
    if (uAdditive > 0.5) c.rgb = mix(c.rgb, vec3(1.0), 0.65 * (1.0 - smoothstep(0.0, 0.3, r)));
  } else if (uMode == 2) {
    float across = 1.0 - abs(vUV.y * 2.0 - 1.0);
    c.a *= smoothstep(0.0, 0.7, across) * vUV.x;
  } else {
    c *= texture(uTex, vUV);
  }
  if (c.a <= 0.002) discard;
  if (uFogOn > 0.5) {
    float d = distance(vWorld, uCamPos);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    if (uAdditive > 0.5) c.rgb *= 1.0 - f;
    else c.rgb = mix(c.rgb, uFogColor, f);
  }
  // Into the scene target's curve; additive sprites are premultiplied and add their
  // strength to the glow.
  if (uAdditive > 0.5) c.rgb *= c.a;
  oColor = vec4(sqrt(clamp(c.rgb, 0.0, 2.0) * 0.5), c.a);
}
)";

// The GUI: pixels with the origin at the top left.
inline const char* kGuiVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Multiplies texel and vertex colour channel by channel, so a texel alpha of 0.5 under a vertex
// alpha of 0.5 gives 0.25, and a white texel leaves the tint as it is. Colour is not multiplied by
// alpha here, so the blend function has to do that. Unlike the sprite shader it skips the
// square-root curve: its output is meant for a target that holds display colours, and drawn into
// the scene target it would be decoded wrongly.
inline const char* kGuiFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
  oColor = texture(uTex, vUV) * vColor;
}
)";

// Full-screen passes: one triangle that covers the target.
inline const char* kFullScreenVS = R"(#version 300 es
precision highp float;
out vec2 vUV;
out vec2 vPos;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  vPos = p * 2.0 - 1.0;
  gl_Position = vec4(vPos, 0.0, 1.0);
}
)";

// Down to the glow buffer: four bilinear taps (sixteen texels), each colour times the share
// of it that glows when read from the scene.
inline const char* kBloomDownFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
uniform vec2 uTexel;
uniform float uFromScene;
out vec4 oColor;
vec3 Tap(vec2 uv) {
  vec4 s = texture(uSrc, uv);
  vec3 c = 2.0 * s.rgb * s.rgb;
  return uFromScene > 0.5 ? c * s.a : c;
}
void main() {
  vec3 c = Tap(vUV + vec2(-uTexel.x, -uTexel.y)) + Tap(vUV + vec2(uTexel.x, -uTexel.y)) +
           Tap(vUV + vec2(-uTexel.x, uTexel.y)) + Tap(vUV + vec2(uTexel.x, uTexel.y));
  oColor = vec4(sqrt(clamp(c * 0.25, 0.0, 2.0) * 0.5), 1.0);
}
)";

// The glow's blur in one pass: nine bilinear taps on a 3x3 grid, each the average of four
// texels, so about a 6x6 Gaussian-like spread; one pass instead of two saves a wait for the
// previous target, which on a software rasteriser costs more than the taps.
inline const char* kBlurFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
uniform vec2 uStep;         // one grid step, in texture coordinates
out vec4 oColor;
vec3 Tap(vec2 uv) {
  vec3 s = texture(uSrc, uv).rgb;
  return 2.0 * s * s;
}
void main() {
  vec2 dx = vec2(uStep.x, 0.0), dy = vec2(0.0, uStep.y);
  vec3 c = Tap(vUV) * 0.25;
  c += (Tap(vUV + dx) + Tap(vUV - dx) + Tap(vUV + dy) + Tap(vUV - dy)) * 0.125;
  c += (Tap(vUV + dx + dy) + Tap(vUV - dx + dy) + Tap(vUV + dx - dy) + Tap(vUV - dx - dy)) * 0.0625;
  oColor = vec4(sqrt(clamp(c, 0.0, 2.0) * 0.5), 1.0);
}
)";

// The picture: antialiasing (FXAA: edges found by luma, blended along them), the glow added,
// a filmic shoulder, the night grade, the post volume's flash, and a little dither against
// banding in the dark sky.
inline const char* kCompositeFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec2 vPos;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform vec2 uTexel;        // of the scene target
uniform float uBloomGain;
uniform vec4 uTint;
uniform float uFlash;
uniform float uFlashVignette;
uniform vec2 uAspect;
uniform float uAspectInv2;   // 1 / dot(uAspect, uAspect)
uniform float uExposure;
out vec4 oColor;

float Luma(vec3 e) { return dot(e, vec3(0.299, 0.587, 0.114)); }
vec3 S(vec2 uv) { return texture(uScene, uv).rgb; }

#ifdef FXAA
// FXAA in its small form: the luma of four bilinear taps between the neighbours gives the
// edge's direction, two taps along it blend the edge (seven taps in all, with no branch: a
// software rasteriser runs both sides of one anyway).
vec3 T(ivec2 p, ivec2 d, ivec2 last) { return texelFetch(uScene, clamp(p + d, ivec2(0), last), 0).rgb; }
vec3 Fxaa(vec2 uv, vec3 m) {
  // The four taps between the neighbours, each the mean of four texels, from the nine texels
  // around the pixel read as they are: a software rasteriser reads a texel for a quarter of
  // what a filtered tap costs it.
  ivec2 p = ivec2(gl_FragCoord.xy), last = textureSize(uScene, 0) - 1;
  vec3 l = T(p, ivec2(-1, 0), last), r = T(p, ivec2(1, 0), last);
  vec3 d = T(p, ivec2(0, -1), last), u = T(p, ivec2(0, 1), last);
  vec3 nw = 0.25 * (T(p, ivec2(-1, -1), last) + d + l + m);
  vec3 ne = 0.25 * (d + T(p, ivec2(1, -1), last) + m + r);
  vec3 sw = 0.25 * (l + m + T(p, ivec2(-1, 1), last) + u);
  vec3 se = 0.25 * (m + r + u + T(p, ivec2(1, 1), last));
  float lNW = Luma(nw), lNE = Luma(ne), lSW = Luma(sw), lSE = Luma(se), lM = Luma(m);
  float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
  float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);
  float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * rcpMin, -4.0, 4.0) * uTexel;
  vec3 a = 0.5 * (S(uv - dir * (1.0 / 6.0)) + S(uv + dir * (1.0 / 6.0)));
  vec3 b = 0.5 * a + 0.125 * (nw + ne + sw + se);
  // Where the blend leaves the neighbourhood's range the edge was thin: the narrow one.
  float lB = Luma(b);
  vec3 aa = (lB < lMin || lB > lMax) ? a : b;
  // Flat areas keep their own pixel.
  return mix(m, aa, step(max(0.04, lMax * 0.125), lMax - lMin));
}
#endif

vec3 Decode(vec3 e) { return 2.0 * e * e; }

// Identity up to the knee, then a smooth shoulder: the authored palette stays as it is and a
// bright colour rolls off instead of clipping. The shoulder scales the whole colour by what it
// does to the brightest channel, so the hue and saturation hold (an orange cat stays orange);
// only what glows well past white burns toward white.
vec3 Filmic(vec3 x) {
  const float k = 0.75;
  float m = max(x.r, max(x.g, x.b));
  float over = max(m - k, 0.0);
  float fm = min(m, k) + (1.0 - k) * over / (over + (1.0 - k));
  return mix(x * (fm / max(m, 0.0001)), vec3(fm), clamp(0.7 * m - 0.77, 0.0, 0.6));
}

void main() {
#ifdef FXAA
  // With the filter the pass runs at the scene target's own size, so its pixel is read as it is.
  vec3 e = Fxaa(vUV, texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb);
#else
  // Without, at the target's size (through a nearest sampler, so each pixel reads its texel
  // as it is) or at the drawing buffer's, filtered.
  vec3 e = texture(uScene, vUV).rgb;
#endif
  vec3 c = Decode(e);
  c += Decode(texture(uBloom, vUV).rgb) * uBloomGain;
  c = Filmic(c * uExposure);
  // The night grade, in as few instructions as a full-screen pass on a software rasteriser
  // can afford: a touch more colour and contrast, a deep-blue lift in the shadows.
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(l), c, 1.12) * (0.94 + 0.1 * l) + vec3(0.004, 0.008, 0.022) * max(1.0 - 3.0 * l, 0.0);
  // Darker corners, and the post volume's flash: a tint that is stronger toward the edges.
  vec2 q = vPos * uAspect;
  float r2 = min(dot(q, q) * uAspectInv2, 1.0);  // 0 at the centre, 1 in a corner
  c *= 1.0 - 0.22 * clamp(r2 * 1.6 - 0.6, 0.0, 1.0);
  float edge = clamp(r2 * 1.9 - 0.5, 0.0, 1.0);
  float a = uFlash * clamp(0.18 * (1.0 - uFlashVignette) + 0.12 + uFlashVignette * edge, 0.0, 1.0) * uTint.a;
  c = mix(c, uTint.rgb, a);
  // Half a step of noise breaks the bands of the slow gradients.
  c += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
  oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// The upscale of the graded picture to the drawing buffer.
inline const char* kCopyFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
out vec4 oColor;
void main() {
  oColor = vec4(texture(uSrc, vUV).rgb, 1.0);
}
)";

}  // namespace shaders
