#include "platform/gl/program.h"

#include <cstring>

#include "engine/host.h"

namespace {

// The shader texts start with their #version line; defines go right after it.
GLuint StartCompile(GLenum type, const char* src, const char* defines) {
  GLuint s = glCreateShader(type);
  const char* nl = std::strchr(src, '\n');
  const char* rest = nl ? nl + 1 : src;
  const char* parts[3] = {src, defines, rest};
  GLint lengths[3] = {static_cast<GLint>(rest - src), static_cast<GLint>(std::strlen(defines)), -1};
  glShaderSource(s, 3, parts, lengths);
  glCompileShader(s);
  return s;
}

void CompileLog(GLuint s, std::string& log) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return;
  char buf[2048];
  glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
  log += buf;
}

}  // namespace

// Nothing here asks the driver anything: each question (a compile status) would wait for the
// answer, and in a browser that is a round trip to the GPU process that ends its parallel work.
const char* const gl::kPlacedPositionVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  gl_Position = uViewProj * (m * vec4(aPos, 1.0));
}
)";

gl::PendingProgram gl::StartLink(const char* vs, const char* fs, const char* defines) {
  PendingProgram p;
  p.vs = StartCompile(GL_VERTEX_SHADER, vs, defines);
  p.fs = StartCompile(GL_FRAGMENT_SHADER, fs, defines);
  p.program = glCreateProgram();
  glAttachShader(p.program, p.vs);
  glAttachShader(p.program, p.fs);
  glLinkProgram(p.program);
  return p;
}

// A link fails when a shader did not compile, so the link status is the one question asked;
// the compile logs are read only to say why it failed.
GLuint gl::FinishLink(PendingProgram& p, std::string& log) {
  GLuint program = p.program;
  GLint ok = 0;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok && program) {
    const size_t before = log.size();
    CompileLog(p.vs, log);
    CompileLog(p.fs, log);
    if (log.size() == before) {
      char buf[2048];
      glGetProgramInfoLog(program, sizeof buf, nullptr, buf);
      log += buf;
    }
    glDeleteProgram(program);
    program = 0;
  }
  // Attached shaders go when their program does.
  if (p.vs) glDeleteShader(p.vs);
  if (p.fs) glDeleteShader(p.fs);
  p = PendingProgram{};
  return program;
}

bool gl::LinkReady(const PendingProgram& p, bool parallel) {
  if (!parallel || !p.program) return true;
  // GL_COMPLETION_STATUS_KHR.
  constexpr GLenum kCompletionStatus = 0x91B1;
  GLint done = GL_TRUE;
  glGetProgramiv(p.program, kCompletionStatus, &done);
  return done != GL_FALSE;
}

GLuint gl::Link(const char* vs, const char* fs, std::string& log, const char* defines) {
  PendingProgram p = StartLink(vs, fs, defines);
  return FinishLink(p, log);
}

void gl::ProgramVariant::WarnFailed(const char* key, const char* what, const std::string& log) {
  Log::WarnOnce(key, std::string(what) + " did not build: " + log);
}

void gl::CommonState() {
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendEquation(GL_FUNC_ADD);
}

void gl::BeginFullScreen(GLuint fbo, int width, int height) {
  CommonState();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glActiveTexture(GL_TEXTURE0);
}
