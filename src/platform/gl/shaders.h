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
out vec4 vShadow;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // The cofactor matrix turns normals correctly under non-uniform scale (boxes are scaled
  // unit cubes) without an inverse per vertex.
  mat3 a = mat3(m);
  mat3 cof = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  vNormal = cof * aNormal;
  vUV = aUV * uUVScale;
  vShadow = uShadowMat * w;
  gl_Position = uViewProj * w;
}
)";

inline const char* kMeshFS = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmission;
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
uniform vec2 uShadowTexel;
out vec4 oColor;

float Shadow(vec4 s) {
  vec3 p = s.xyz / s.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float z = p.z - 0.0015;
  float sum = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, z));
  sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, z));
  sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, z));
  sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, z));
  return sum * 0.25;
}

void main() {
  vec4 texel = texture(uTex, vUV);
  vec4 tex = texel * uColor;
  vec3 c = tex.rgb;
  if (uUnlit < 0.5) {
    vec3 n = normalize(vNormal);
    float nl = max(dot(n, uLightDir), 0.0);
    float sh = uShadowOn > 0.5 ? Shadow(vShadow) : 1.0;
    // A little more of the night sky from above than from below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    c = tex.rgb * (ambient + uLightColor * (nl * sh));
  }
  // The main texture tints the emission and its alpha masks it, so a painted texture is its
  // own emission map: lit windows glow, the walls between them stay dark. Opaque surfaces
  // have no other use for alpha; a plain or untextured one glows all over.
  c += uEmission * texel.rgb * texel.a;
  if (uFogOn > 0.5) {
    float d = distance(vWorld, uCamPos);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  oColor = vec4(c, uOpaque > 0.5 ? 1.0 : tex.a);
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
  gl_Position = uViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0));
}
)";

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
  if (uAdditive > 0.5) c.rgb *= c.a;
  oColor = c;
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

// The post volume's flash: a tint that is stronger toward the edges.
inline const char* kPostVS = R"(#version 300 es
precision highp float;
out vec2 vPos;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vPos = p * 2.0 - 1.0;
  gl_Position = vec4(vPos, 0.0, 1.0);
}
)";

inline const char* kPostFS = R"(#version 300 es
precision highp float;
in vec2 vPos;
uniform vec4 uTint;
uniform float uWeight;
uniform float uVignette;
uniform vec2 uAspect;
out vec4 oColor;
void main() {
  vec2 q = vPos * uAspect;
  float r = clamp(length(q) / length(uAspect), 0.0, 1.0);
  float edge = smoothstep(0.25, 1.0, r);
  float a = uWeight * clamp(0.18 * (1.0 - uVignette) + 0.12 + uVignette * edge, 0.0, 1.0) * uTint.a;
  oColor = vec4(uTint.rgb, a);
}
)";

}  // namespace shaders
