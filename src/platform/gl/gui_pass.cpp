/*
 * Draws a frame's GUI triangles, given in pixels, over a framebuffer with one program that
 * multiplies a texture by the vertex colour. Start and then a successful Finish must come before
 * Run, which needs the program and the vertex array they make. Run puts the list's geometry and
 * the quads it builds for the shades into one vertex and one index buffer, then draws the shades
 * first, so the batches blend over them.
 */
#include "platform/gl/gui_pass.h"

#include <algorithm>

#include "platform/gl/frame_view.h"
#include "platform/gl/gpu_store.h"
#include "engine/gui.h"

namespace {

// The GUI: pixels with the origin at the top left.
const char* const kGuiVS = R"(#version 300 es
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


const char* const kGuiFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
  oColor = texture(uTex, vUV) * vColor;
}
)";


}  // namespace

// Finish hard-codes the byte offsets: position at 0, UV at 8, colour at 16, 4 bytes long, which
// makes 20. Swapping fields keeps the size, so the offsets must then be changed by hand.
static_assert(sizeof(GuiVertex) == 20);

void gl::GuiPass::Start() { pending_ = StartLink(kGuiVS, kGuiFS); }

bool gl::GuiPass::Finish(std::string& log) {
  program_ = FinishLink(pending_, log);
  if (!program_) return false;
  screen_ = glGetUniformLocation(program_, "uScreen");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uTex"), 0);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  // Each attribute pointer records the buffer bound at the call, so this bind comes first. Run may
  // later give vbo_ new storage without setting the pointers again.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(8));
  // Normalised bytes: 255 reaches the shader as 1.0 and 51 as 0.2.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GuiVertex), reinterpret_cast<void*>(16));
  // The index buffer binding belongs to the vertex array, so it is made while vao_ is still bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBindVertexArray(0);
  return true;
}

void gl::GuiPass::Destroy() {
  if (program_) glDeleteProgram(program_);
  GLuint bufs[] = {vbo_, ibo_};
  // GL ignores zero names here, so this also works when Finish never made the buffers.
  glDeleteBuffers(2, bufs);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  Forget();
}

void gl::GuiPass::Forget() {
  pending_ = PendingProgram{};
  program_ = 0;
  vao_ = vbo_ = ibo_ = 0;
  vboCap_ = iboCap_ = 0;
}

void gl::GuiPass::Run(const FrameView& v, GLuint out, GpuStore& store, bool withShades, RenderStats& stats) {
  if (!v.gui) return;
  const GuiDrawList& dl = *v.gui;
  // The bands, as the quads the GUI was asked to draw, after the list's own vertices.
  shadeVertices_.clear();
  // Cleared even without shades: an empty index list is what later tells Run to draw no bands.
  shadeIndices_.clear();
  if (withShades) {
    const float w = static_cast<float>(v.width);
    for (const GuiShade& sh : dl.shades) {
      // With 100 list vertices the second shade starts at 104 and its indices are 104, 105, 106,
      // 104, 106, 107.
      const auto base = static_cast<uint32_t>(dl.vertices.size() + shadeVertices_.size());
      shadeVertices_.push_back({0, sh.top, 0, sh.vTop, sh.tint});
      shadeVertices_.push_back({w, sh.top, 1, sh.vTop, sh.tint});
      shadeVertices_.push_back({w, sh.bottom, 1, sh.vBottom, sh.tint});
      shadeVertices_.push_back({0, sh.bottom, 0, sh.vBottom, sh.tint});
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) shadeIndices_.push_back(base + k);
    }
  }
  const bool list = !dl.batches.empty() && !dl.vertices.empty() && !dl.indices.empty();
  if (!list && shadeIndices_.empty()) return;
  CommonState();
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, v.width, v.height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one, so half-opaque GUI over alpha 0 leaves 0.5, where the
  // colour factor would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screen_, static_cast<float>(v.width), static_cast<float>(v.height));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t vb = dl.vertices.size() * sizeof(GuiVertex), svb = shadeVertices_.size() * sizeof(GuiVertex);
  // Growth at least doubles: with 1000 bytes held, a need of 1200 gives 2000 and a need of 2500
  // gives 2500.
  if (vb + svb > vboCap_) vboCap_ = std::max(vb + svb, vboCap_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCap_), nullptr, GL_STREAM_DRAW);
  if (vb) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), dl.vertices.data());
  if (svb) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vb), static_cast<GLsizeiptr>(svb), shadeVertices_.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const size_t ib = dl.indices.size() * sizeof(uint32_t), sib = shadeIndices_.size() * sizeof(uint32_t);
  if (ib + sib > iboCap_) iboCap_ = std::max(ib + sib, iboCap_ * 2);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboCap_), nullptr, GL_STREAM_DRAW);
  if (ib) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), dl.indices.data());
  if (sib) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(ib), static_cast<GLsizeiptr>(sib), shadeIndices_.data());
  glActiveTexture(GL_TEXTURE0);
  for (size_t k = 0; k < dl.shades.size() && !shadeIndices_.empty();) {
    // Bands of one ramp (the menu's two) in one draw.
    size_t end = k + 1;
    while (end < dl.shades.size() && dl.shades[end].ramp == dl.shades[k].ramp) ++end;
    glBindTexture(GL_TEXTURE_2D, store.EnsureTexture(dl.shades[k].ramp));
    // Six indices a shade, after the list's own: shades 1 and 2 sharing a ramp are 12 indices from
    // byte ib + 24.
    DrawElements(stats, GL_TRIANGLES, static_cast<GLsizei>(6 * (end - k)), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(ib + k * 6 * sizeof(uint32_t)));
    ++stats.guiDrawCalls;
    k = end;
  }
  if (!list) return;
  const uint32_t maxIndex = static_cast<uint32_t>(dl.indices.size());
  size_t i = 0;
  while (i < dl.batches.size()) {
    // Neighbouring batches of one texture whose index ranges touch go in one draw.
    const GuiBatch& b = dl.batches[i];
    uint32_t first = b.firstIndex, end = b.firstIndex + b.indexCount;
    size_t j = i + 1;
    // Only direct neighbours are joined, which keeps the drawing order: ranges 0 to 6 and 6 to 18
    // become one draw of 18 indices.
    while (j < dl.batches.size() && dl.batches[j].texture == b.texture && dl.batches[j].firstIndex == end) {
      end += dl.batches[j].indexCount;
      ++j;
    }
    // A range running past the index list is cut: with 30 indices, 24 to 36 draws 6, and one
    // starting at 30 draws nothing.
    end = std::min(end, maxIndex);
    if (end > first) {
      glBindTexture(GL_TEXTURE_2D, store.EnsureTexture(b.texture));
      DrawElements(stats, GL_TRIANGLES, static_cast<GLsizei>(end - first), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * 4));
      ++stats.guiDrawCalls;
    }
    i = j;
  }
}
