// The OpenGL vertex programs of the built-in descriptions handed to the GL driver itself: a
// compatibility-profile context on Mesa's headless EGL display compiles the GLSL program and
// loads the ARB program.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect_fixture.h"

namespace {

// Translates effect descriptions for the OpenGL target and lets the driver judge the result. A
// description marked MODEL2X and translated with all capabilities gives GLSL, which is compiled as
// a vertex shader; the same description unmarked and without capabilities gives an ARB program,
// which is loaded as text. Both driver helpers return an empty string on success and the driver's
// message otherwise, so a failed comparison prints the reason. They need a current GL context, so
// the CompatibilityContext has to be created first and outlive them.
std::string with_model2x(std::string description) {
  size_t at = description.find("[TECHNIQUE]");
  // The header is 11 characters long, so the word lands right behind its bracket: "[TECHNIQUE]
  // plain" becomes "[TECHNIQUE] MODEL2X plain". A text without the header is returned unchanged.
  if (at != std::string::npos) description.insert(at + 11, " MODEL2X");
  return description;
}

// Gives an empty string when the translation fails, so callers check for that before they hand the
// text to the driver.
std::string opengl_program(const std::string& description, uint32_t caps) {
  ContextPtr context = new_context();
  if (!fxc_translate_description(description.c_str(), context.get(), FXC_TARGET_OPENGL | caps))
    return std::string();
  char* text = fxc_join_effect_text(context.get());
  // Copied first, because the joined text is a heap block that the caller has to free.
  std::string program = text;
  std::free(text);
  return program;
}

// A compatibility context of its own: the Direct3D layer's context is core-only, and core
// profiles have neither the fixed-function varyings of these programs nor ARB programs.
class CompatibilityContext {
 public:
  // Each failing step returns early and leaves current_ false, so ready() is the one sign that the
  // whole chain succeeded.
  CompatibilityContext() {
    display_ =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
    if (!eglBindAPI(EGL_OPENGL_API)) return;
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // No config is named, since the context is never paired with a surface; compiling and loading
    // programs needs no framebuffer.
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) return;
    current_ = eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }
  // Tests the context and not current_, because a context may exist even though making it current
  // failed. It is unbound first, as EGL puts off destroying a context that is still current.
  ~CompatibilityContext() {
    if (context_ == EGL_NO_CONTEXT) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  bool ready() const { return current_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool current_ = false;
};

// The driver's log of a failed compile, empty when the shader compiled.
std::string compile_vertex_shader(const std::string& source) {
  GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  char log[4096] = "";
  // Has to be read before the shader is deleted; a log longer than the buffer is cut to 4095
  // characters and a closing zero.
  if (!compiled) glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  glDeleteShader(shader);
  return compiled ? std::string() : std::string("rejected: ") + log;
}

// Returns an empty string when the driver takes the program, otherwise the byte offset of the
// error and its text.
std::string load_arb_program(const std::string& source) {
  GLuint program = 0;
  glGenProgramsARB(1, &program);
  glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
  glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                     static_cast<GLsizei>(source.size()), source.c_str());
  GLint error_position = -1;
  // GL reports -1 here when the last program string was accepted. Position and message belong to
  // the most recent load, so they are read before another program is loaded.
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &error_position);
  std::string result;
  if (error_position >= 0) {
    const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    result = "rejected at " + std::to_string(error_position) + ": " + (message ? message : "");
  }
  glDeleteProgramsARB(1, &program);
  return result;
}

TEST(OpenGLPrograms, TheDriverAcceptsTheGlslAndArbPrograms) {
  CompatibilityContext gl;
  ASSERT_TRUE(gl.ready()) << "no compatibility-profile context on the headless EGL display";
  // Extension queries need a current context, hence the order after ready().
  ASSERT_TRUE(epoxy_has_gl_extension("GL_ARB_vertex_program"));
  for (const char* name : {"table_chrome", "intro_light_shaft", "table_translucent"}) {
    std::string glsl = opengl_program(with_model2x(builtin_description(name)), ALL_CAPS);
    ASSERT_FALSE(glsl.empty()) << name;
    EXPECT_EQ(compile_vertex_shader(glsl), "") << name << "\n" << glsl;
    std::string arb = opengl_program(builtin_description(name), NO_CAPS);
    ASSERT_FALSE(arb.empty()) << name;
    EXPECT_EQ(load_arb_program(arb), "") << name << "\n" << arb;
  }
  // An indexed constant: the address register, its declaration and the relative parameter.
  const char* indexed =
      "[VERTEXFORMAT] XYZ\n[DEFINES] MATRIX M; VECTOR tints[4];\n[TECHNIQUE] plain\n"
      "[POSITION]\noPos=iPos*4M;\n[DIFFUSE]\noDiffuse=tints[iPos.x];\n";
  std::string arb = opengl_program(indexed, NO_CAPS);
  EXPECT_NE(arb.find("ADDRESS a0;"), std::string::npos) << arb;
  // The run-time index iPos.x goes through the address register, as ARB programs allow no other
  // register inside the brackets.
  EXPECT_NE(arb.find("tints[a0.x]"), std::string::npos) << arb;
  EXPECT_EQ(load_arb_program(arb), "") << arb;
  // The description ends inside its [DIFFUSE] section, so the added statement becomes part of that
  // section.
  std::string glsl =
      opengl_program(with_model2x(std::string(indexed) + "oSpecular=tints[2];\n"), ALL_CAPS);
  // Vertex attributes are floats and GLSL indexes arrays with integers, so the index is wrapped in
  // int(); the literal 2 in the next check needs no cast.
  EXPECT_NE(glsl.find("tints[int(VertexPosition.x)]"), std::string::npos) << glsl;
  EXPECT_NE(glsl.find("gl_FrontSecondaryColor = tints[2];"), std::string::npos) << glsl;
  EXPECT_EQ(compile_vertex_shader(glsl), "") << glsl;
}

}  // namespace
