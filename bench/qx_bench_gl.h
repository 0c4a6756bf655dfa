// qx_bench_gl: the 3D benchmarks' peer, the software GL rasteriser as its
// users run it: EGL with no surface, OpenGL ES 3, drawing into an RGB565
// renderbuffer with a 24-bit depth buffer. It draws on the calling thread
// (LP_NUM_THREADS=0), one thread as ours does: with one worker thread
// instead, every frame is handed to that thread and waited for, and the
// hand-over alone moves the ratios by a fifth. LP_NUM_THREADS set in the
// environment is kept, so that the other figure can be taken; the set-up
// says which was used.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct qx_bench_gl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint fbo = 0, colour = 0, depth = 0;
};

// A compiled shader; a failure prints the compiler's log.
inline GLuint qx_bench_glcompile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "shader: %s\n", log);
  }
  return s;
}

// A 512 x 512 RGB565 texture on the given unit, nearest texels, repeated.
inline GLuint qx_bench_gltexture(int32_t unit, const uint16_t* words) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, 512, 512, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, words);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return t;
}

// The vertex shader and one fragment shader linked, the attributes 0, 1, 2
// named position, colour, coords, the program in use; 0 when it does not link.
inline GLuint qx_bench_glprogram(GLuint vertex, const char* fragment) {
  GLuint p = glCreateProgram();
  glAttachShader(p, vertex);
  glAttachShader(p, qx_bench_glcompile(GL_FRAGMENT_SHADER, fragment));
  glBindAttribLocation(p, 0, "position");
  glBindAttribLocation(p, 1, "colour");
  glBindAttribLocation(p, 2, "coords");
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) return 0;
  glUseProgram(p);
  return p;
}

// Says at which step the peer could not be set up; false.
inline bool qx_bench_glfail(int32_t step) {
  std::printf("llvmpipe set-up failed at step %d (EGL error 0x%x, GL error 0x%x)\n", step, eglGetError(), glGetError());
  return false;
}

// The context made current and a w x h framebuffer bound, the depth test on
// (less or equal); false, said, when a step fails.
inline bool qx_bench_glsetup(qx_bench_gl& g, int32_t w, int32_t h) {
  // Drawing on the calling thread, whatever the machine, unless asked.
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  auto getdisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getdisplay) return qx_bench_glfail(1);
  g.display = getdisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (g.display == EGL_NO_DISPLAY || !eglInitialize(g.display, nullptr, nullptr)) return qx_bench_glfail(2);
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint n = 0;
  if (!eglChooseConfig(g.display, want, &config, 1, &n) || n < 1) return qx_bench_glfail(3);
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  g.context = eglCreateContext(g.display, config, EGL_NO_CONTEXT, attributes);
  if (g.context == EGL_NO_CONTEXT || !eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context))
    return qx_bench_glfail(4);
  std::printf("GL renderer: %s, LP_NUM_THREADS=%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              std::getenv("LP_NUM_THREADS"));
  glGenFramebuffers(1, &g.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glGenRenderbuffers(1, &g.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, g.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.colour);
  glGenRenderbuffers(1, &g.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return qx_bench_glfail(5);
  glViewport(0, 0, w, h);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  return true;
}
