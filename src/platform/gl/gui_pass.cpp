// The GUI draw list, last and at the full size of the drawing buffer whatever the render
// scale, so texts and buttons stay sharp.
#include <algorithm>

#include "engine/gui.h"
#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::GuiPass(int width, int height) {
  const GuiDrawList& dl = Gui::DrawList();
  if (dl.batches.empty() || dl.vertices.empty() || dl.indices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(g.guiProg);
  glUniform2f(g.guiScreen, static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
  glBindVertexArray(g.guiVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.guiVbo);
  size_t vb = dl.vertices.size() * sizeof(GuiVertex);
  if (vb > g.guiVboCap) g.guiVboCap = std::max(vb, g.guiVboCap * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.guiVboCap), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), dl.vertices.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.guiIbo);
  size_t ib = dl.indices.size() * sizeof(uint32_t);
  if (ib > g.guiIboCap) g.guiIboCap = std::max(ib, g.guiIboCap * 2);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.guiIboCap), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), dl.indices.data());
  glActiveTexture(GL_TEXTURE0);
  const uint32_t maxIndex = static_cast<uint32_t>(dl.indices.size());
  size_t i = 0;
  while (i < dl.batches.size()) {
    // Neighbouring batches of one texture whose index ranges touch go in one draw.
    const GuiBatch& b = dl.batches[i];
    uint32_t first = b.firstIndex, end = b.firstIndex + b.indexCount;
    size_t j = i + 1;
    while (j < dl.batches.size() && dl.batches[j].texture == b.texture && dl.batches[j].firstIndex == end) {
      end += dl.batches[j].indexCount;
      ++j;
    }
    end = std::min(end, maxIndex);
    if (end > first) {
      glBindTexture(GL_TEXTURE_2D, EnsureTexture(b.texture));
      Draw(GL_TRIANGLES, static_cast<GLsizei>(end - first), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * 4));
      ++stats.guiDrawCalls;
    }
    i = j;
  }
}
