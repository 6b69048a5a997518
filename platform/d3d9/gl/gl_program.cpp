// The fixed-function pipeline as generated GLSL: the states that change the computation (vertex
// format, lighting with its lights, specular, texture stages, alpha test, shading) form a key; the
// program of a key is generated and compiled the first time it is drawn, then found in a cache.
//
// Sections: key, vertex stage, pixel stage, compile and cache.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/d3d9/gl/internal/gl_backend.h"

#include "platform/diagnostics.h"

// ---- Key ----------------------------------------------------------------------------------------
namespace {

// The trailing space lets the result sit directly before "in" or "out". The vertex side and the
// pixel side both take it from the same key, because GLSL 3.30 wants matching qualifiers on the
// two ends of a varying.
const char* interpolation(const GLProgramKey& key) { return key.flat ? "flat " : ""; }
bool uses_shaders(const GLProgramKey& key) { return key.vertex_shader || key.pixel_shader; }

// Fields that do not apply keep the zeros set by gl_build_program_key. With lighting off, for
// example, a change of D3DRS_SPECULARENABLE leaves the key as it was, so no second program is
// built.
void build_fixed_vertex_key(D3D9Device* device, DWORD fvf, GLProgramKey* key) {
  const DWORD* rs = device->state.render_states;
  const GLDevice* gl = gl_device(device);
  key->pretransformed = (fvf & D3DFVF_XYZRHW) != 0;
  key->has_normal = (fvf & D3DFVF_NORMAL) != 0;
  key->has_diffuse = (fvf & D3DFVF_DIFFUSE) != 0;
  key->texture_sets = static_cast<uint8_t>(d3d9_fvf_texture_sets(fvf));
  // Pre-transformed vertices are never lit.
  key->lighting = !key->pretransformed && rs[D3DRS_LIGHTING] != 0;
  if (key->lighting) {
    key->specular = rs[D3DRS_SPECULARENABLE] != 0;
    key->light_count = static_cast<uint8_t>(gl->lights.count);
    memcpy(key->light_types, gl->lights.types, sizeof(key->light_types));
  }
}

// Needs key->vertex_shader and key->texture_sets to be set already, since the choice of coordinate
// set depends on both.
void build_stage_keys(const D3D9DeviceState& state, GLProgramKey* key) {
  int count = 0;
  for (; count < GL_MAX_STAGES; count++) {
    const DWORD* ts = state.stage_states[count];
    // The first disabled stage ends the cascade, so later stages stay zero in the key whatever
    // their states say.
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    GLStageKey& stage = key->stages[count];
    stage.colour_op = static_cast<uint8_t>(ts[D3DTSS_COLOROP]);
    // The mask keeps the source of an argument and drops its modifier bits: D3DTA_TEXTURE |
    // D3DTA_COMPLEMENT (0x12) is stored as 2.
    stage.colour_arg1 = static_cast<uint8_t>(ts[D3DTSS_COLORARG1] & D3DTA_SELECTMASK);
    stage.colour_arg2 = static_cast<uint8_t>(ts[D3DTSS_COLORARG2] & D3DTA_SELECTMASK);
    stage.alpha_op = static_cast<uint8_t>(ts[D3DTSS_ALPHAOP]);
    stage.alpha_arg1 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1] & D3DTA_SELECTMASK);
    stage.alpha_arg2 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2] & D3DTA_SELECTMASK);
    // The low 16 bits are the index of the set; the high half holds the coordinate generation
    // flags, which do not enter the key.
    DWORD set = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFFu;
    if (key->vertex_shader) set &= 7u;  // a shader's stage reads oT of the index
    // 0xFF marks a set the vertices do not have. With one set in the format, index 0 is kept and
    // index 1 becomes 0xFF, for which append_stage samples at (0, 0).
    stage.texture_set = set < key->texture_sets ? static_cast<uint8_t>(set) : 0xFF;
    // Only the presence of a texture is keyed, so drawing with another texture reuses the same
    // program.
    stage.has_texture = state.textures[count] != nullptr;
  }
  key->stage_count = static_cast<uint8_t>(count);
}

}  // namespace

// The order matters: shader ids first, then the vertex fields with texture_sets, then the stages
// that read both.
void gl_build_program_key(D3D9Device* device, GLProgramKey* key) {
  const D3D9DeviceState& state = device->state;
  const DWORD* rs = state.render_states;
  // hash_key and the memcmp in gl_find_program read the key as raw bytes, padding included, so it
  // all has to start from zero for equal states to give equal keys.
  memset(key, 0, sizeof(*key));
  // An id of zero stands for the fixed-function stage; link() turns a nonzero id back into its
  // shader.
  if (device->vertex_shader) key->vertex_shader = device->vertex_shader->id;
  if (device->pixel_shader) key->pixel_shader = device->pixel_shader->id;
  // Zero means no test. D3DCMP_ALWAYS and values out of range are folded into it, so comparison()
  // receives only D3DCMP_NEVER (1) to D3DCMP_GREATEREQUAL (7).
  DWORD alpha_func = rs[D3DRS_ALPHAFUNC];
  if (rs[D3DRS_ALPHATESTENABLE] && alpha_func != D3DCMP_ALWAYS && alpha_func >= D3DCMP_NEVER &&
      alpha_func <= D3DCMP_ALWAYS)
    key->alpha_func = static_cast<uint8_t>(alpha_func);
  key->flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  DWORD fvf = state.fvf;
  if (key->vertex_shader) {
    // The shader's outputs stand in for the vertex format and its lighting.
    key->texture_sets = GL_SHADER_TEXTURE_SETS;
  } else {
    build_fixed_vertex_key(device, fvf, key);
  }
  // A pixel shader replaces the texture stages, so their states are left out of the key and cannot
  // multiply its programs.
  if (!key->pixel_shader) build_stage_keys(state, key);
}

namespace {

// The attribute makes the compiler check the arguments of each call against its format string.
void append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string* text, const char* format, ...) {
  // Formatted text is cut at 511 characters per call. Whole shader texts are therefore added with
  // += and do not pass through here.
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  *text += line;
}

// ---- Vertex stage -------------------------------------------------------------------------------
void append_lighting(std::string* s, const GLProgramKey& key) {
  // P is the vertex in view space, where the eye is at the origin; light positions have to be
  // given in the same space.
  append(s, "  vec3 P = (u_world_view * vec4(a_position.xyz, 1.0)).xyz;\n");
  // Direct3D lights with the normal as transformed, without normalising it.
  append(s, "  vec3 N = %s;\n", key.has_normal ? "u_normal_matrix * a_normal" : "vec3(0.0)");
  append(s, "  vec3 ambient = u_global_ambient.rgb, diffuse = vec3(0.0), specular = vec3(0.0);\n");
  // Declared once before the lights, since each light's code assigns them again.
  append(s, "  vec3 L; float att; float nl;\n");
  // The loop runs while the text is generated. Each light gets its own lines with a constant
  // index, and its type is decided here, not by a branch in the shader.
  for (int i = 0; i < key.light_count; i++) {
    if (key.light_types[i] == D3DLIGHT_POINT) {
      // The inner braces confine d, dist and a, so a second point light can declare them again; L
      // and att outlive the block.
      append(s, "  { vec3 d = u_light_position[%d] - P; float dist = length(d);\n", i);
      // The lower bound avoids a division by zero when the vertex lies exactly at the light.
      append(s, "    L = d / max(dist, 1e-20);\n");
      // x, y and z are the constant, linear and quadratic factors and w is the range. With (1, 0,
      // 0.25, 10) a distance of 2 gives 1 / (1 + 1) = 0.5, and a distance of 11 gives 0.
      append(s, "    vec4 a = u_light_attenuation[%d];\n", i);
      append(s,
             "    att = dist <= a.w ? 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-20)"
             " : 0.0; }\n");
    } else {
      // Here the position uniform holds the vector towards the light. It is used as it comes,
      // without normalising, and does not fade with distance.
      append(s, "  L = u_light_position[%d]; att = 1.0;\n", i);
    }
    // Added before the facing test, so surfaces turned away from the light still receive its
    // ambient part.
    append(s, "  ambient += u_light_ambient[%d].rgb * att;\n", i);
    append(s, "  nl = dot(N, L);\n");
    append(s, "  if (nl > 0.0) {\n");
    append(s, "    diffuse += u_light_diffuse[%d].rgb * (nl * att);\n", i);
    if (key.specular) {
      // The half vector between the direction to the eye, which is -P in view space, and the
      // direction to the light.
      append(s, "    vec3 H = normalize(normalize(-P) + L);\n");
      append(s,
             "    specular += u_light_specular[%d].rgb * (pow(max(dot(N, H), 0.0), "
             "u_material_power) * att);\n",
             i);
    }
    append(s, "  }\n");
  }
  const char* source = key.has_diffuse ? "a_diffuse" : "u_material_diffuse";
  append(s, "  vec4 diffuse_source = %s;\n", source);
  // Alpha comes from the diffuse source alone; lights do not change it. Colours saturate: emissive
  // 0.1, ambient 0.5 * 0.4 and diffuse 0.8 * 1.0 add up to 1.1 and are stored as 1.0.
  append(s,
         "  v_diffuse = vec4(clamp(u_material_emissive.rgb + u_material_ambient.rgb * ambient +"
         " diffuse_source.rgb * diffuse, 0.0, 1.0), diffuse_source.a);\n");
  // Kept apart from the diffuse colour so that pixel_source can add it after the texture stages,
  // where textures no longer darken it.
  append(s, "  v_specular = vec4(clamp(u_material_specular.rgb * specular, 0.0, 1.0), 0.0);\n");
}

std::string vertex_source(const GLProgramKey& key) {
  std::string s = "#version 330 core\n";
  append(&s, "layout(location = 0) in vec4 a_position;\n");
  append(&s, "layout(location = 1) in vec3 a_normal;\n");
  append(&s, "layout(location = 2) in vec4 a_diffuse;\n");
  // Locations 0 to 2 are fixed and set i is at 3 + i. The code that sets up the vertex attributes
  // has to use the same numbers.
  for (int i = 0; i < key.texture_sets; i++)
    append(&s, "layout(location = %d) in vec2 a_texture%d;\n", 3 + i, i);
  append(&s, "uniform mat4 u_world_view_projection;\nuniform mat4 u_world_view;\n");
  append(&s,
         "uniform mat3 u_normal_matrix;\nuniform vec4 u_screen;\nuniform vec2 u_pixel_offset;\n");
  if (key.lighting) {
    // GLSL does not allow arrays of length zero, so lighting without lights still declares one
    // element.
    int n = key.light_count > 0 ? key.light_count : 1;
    append(&s, "uniform vec3 u_light_position[%d];\nuniform vec4 u_light_diffuse[%d];\n", n, n);
    append(&s, "uniform vec4 u_light_specular[%d];\nuniform vec4 u_light_ambient[%d];\n", n, n);
    append(&s, "uniform vec4 u_light_attenuation[%d];\n", n);
    append(&s,
           "uniform vec4 u_material_diffuse, u_material_ambient, u_material_specular,"
           " u_material_emissive;\n");
    append(&s, "uniform float u_material_power;\nuniform vec4 u_global_ambient;\n");
  }
  append(&s, "%sout vec4 v_diffuse;\n%sout vec4 v_specular;\n", interpolation(key),
         interpolation(key));
  // A pixel shader reads all of every coordinate set, as a vertex shader writes them.
  if (key.pixel_shader) {
    // The count and type have to agree with the inputs the pixel side declares: vec4 for a pixel
    // shader, vec2 for the fixed stages. A mismatch fails at link time.
    for (int i = 0; i < GL_SHADER_TEXTURE_SETS; i++) append(&s, "out vec4 v_texture%d;\n", i);
  } else {
    for (int i = 0; i < key.texture_sets; i++) append(&s, "out vec2 v_texture%d;\n", i);
  }
  append(&s, "void main() {\n");
  if (key.pretransformed) {
    // Screen pixels, top-left origin, centres on integers; w = 1 / rhw.
    append(&s, "  float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;\n");
    // u_screen.zw is subtracted as the origin and u_screen.xy scales pixels to a span of 2: with
    // origin 0 and scale 2 / 640, x = 320 gives 0. Y is not negated, as the target keeps its top
    // row first.
    append(&s, "  vec3 ndc = vec3((a_position.x - u_screen.z) * u_screen.x - 1.0,\n");
    append(&s, "                  (a_position.y - u_screen.w) * u_screen.y - 1.0,\n");
    append(&s, "                  a_position.z * 2.0 - 1.0);\n");
    // The hardware divides by w again, so multiplying here leaves the position alone while giving
    // the varyings perspective-correct interpolation.
    append(&s, "  gl_Position = vec4(ndc * w, w);\n");
  } else {
    // Direct3D clip space (y up, depth 0 to w) into a target stored top row first.
    append(&s, "  vec4 c = u_world_view_projection * vec4(a_position.xyz, 1.0);\n");
    // The offset is multiplied by c.w so that it is a constant shift after the division by w.
    // Depth goes from 0..w to -w..w: z = 0 becomes -w and z = w becomes w.
    append(&s,
           "  gl_Position = vec4(c.x + c.w * u_pixel_offset.x, -c.y + c.w * u_pixel_offset.y,"
           " 2.0 * c.z - c.w, c.w);\n");
  }
  if (key.lighting) {
    append_lighting(&s, key);
  } else {
    // White is neutral under modulation, so a texture shows unchanged on vertices without a
    // colour.
    append(&s, "  v_diffuse = %s;\n", key.has_diffuse ? "a_diffuse" : "vec4(1.0)");
    append(&s, "  v_specular = vec4(0.0);\n");
  }
  if (key.pixel_shader) {
    // Sets the vertices lack are written as (0, 0, 0, 1), since the pixel shader may read any of
    // them and an unwritten output would be undefined.
    for (int i = 0; i < GL_SHADER_TEXTURE_SETS; i++) {
      if (i < key.texture_sets)
        append(&s, "  v_texture%d = vec4(a_texture%d, 0.0, 1.0);\n", i, i);
      else
        append(&s, "  v_texture%d = vec4(0.0, 0.0, 0.0, 1.0);\n", i);
    }
  } else {
    for (int i = 0; i < key.texture_sets; i++) append(&s, "  v_texture%d = a_texture%d;\n", i, i);
  }
  append(&s, "}\n");
  return s;
}

// The shaders' own text after a preamble that says how colours interpolate.
std::string shader_source(const GLProgramKey& key, const D3D9Shader* shader) {
  // GLSL requires #version to come before everything else, so the define can only follow it.
  std::string s = "#version 330 core\n";
  append(&s, "#define INTERP %s\n", interpolation(key));
  s += shader->glsl;
  return s;
}

// ---- Pixel stage --------------------------------------------------------------------------------
const char* argument(DWORD arg, int stage) {
  // One buffer per stage, because the result outlives the call. Callers copy it into a std::string
  // at once, and two texture arguments of one stage write the same text.
  static char texture[GL_MAX_STAGES][8];
  switch (arg) {
    case D3DTA_DIFFUSE: return "v_diffuse";
    case D3DTA_CURRENT: return "current";
    case D3DTA_SPECULAR: return "v_specular";
    case D3DTA_TEXTURE:
      snprintf(texture[stage], sizeof(texture[stage]), "t%d", stage);
      return texture[stage];
    default: return "vec4(1.0)";
  }
}

bool colour_reads_texture(const GLStageKey& stage) {
  return stage.colour_arg1 == D3DTA_TEXTURE || stage.colour_arg2 == D3DTA_TEXTURE;
}
bool alpha_reads_texture(const GLStageKey& stage) {
  return stage.alpha_arg1 == D3DTA_TEXTURE || stage.alpha_arg2 == D3DTA_TEXTURE;
}

// The operation on one channel group (".rgb" or ".a") of its two arguments.
std::string operation(DWORD op, const std::string& a1, const std::string& a2,
                      const char* fallback) {
  // Results are not clamped here; append_stage does that. D3DTOP_ADDSIGNED of 0.7 and 0.6 gives
  // 0.8, while D3DTOP_ADD gives 1.3 and is cut to 1.0 later.
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "(" + a1 + " * " + a2 + ") * 2.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    default: return fallback;  // an operation the stages do not emulate leaves the value alone
  }
}

// A stage without a texture leaves the channels whose operation reads the texture as they came
// (untextured vertex colours and alpha then pass the default stage states unchanged).
void append_stage(std::string* s, const GLStageKey& stage, int i) {
  // Colour and alpha are decided separately, so one can pass through while the other is still
  // computed.
  bool colour_skipped = !stage.has_texture && colour_reads_texture(stage);
  bool alpha_skipped = !stage.has_texture && alpha_reads_texture(stage);
  // The sample is declared only when an argument names it. Without a texture the groups that would
  // name it are skipped, so the text does not refer to an undeclared variable.
  if (stage.has_texture && (colour_reads_texture(stage) || alpha_reads_texture(stage))) {
    if (stage.texture_set == 0xFF)
      append(s, "  vec4 t%d = texture(u_texture%d, vec2(0.0));\n", i, i);
    else
      append(s, "  vec4 t%d = texture(u_texture%d, v_texture%d.xy);\n", i, i, stage.texture_set);
  }
  std::string c1 = argument(stage.colour_arg1, i), c2 = argument(stage.colour_arg2, i);
  // Arguments are expanded from 0..1 around 0.5. Two colours of (0.5, 0.5, 1.0) give 4 * 0.25 =
  // 1.0. The early return bypasses the stage's alpha operation, as the result already fills alpha.
  if (stage.colour_op == D3DTOP_DOTPRODUCT3 && !colour_skipped) {
    // The dot product goes to every channel, alpha included.
    append(s, "  current = vec4(clamp(4.0 * dot(%s.rgb - 0.5, %s.rgb - 0.5), 0.0, 1.0));\n",
           c1.c_str(), c2.c_str());
    return;
  }
  std::string colour = colour_skipped
                           ? "current.rgb"
                           : operation(stage.colour_op, c1 + ".rgb", c2 + ".rgb", "current.rgb");
  std::string a1 = argument(stage.alpha_arg1, i), a2 = argument(stage.alpha_arg2, i);
  std::string alpha =
      alpha_skipped ? "current.a" : operation(stage.alpha_op, a1 + ".a", a2 + ".a", "current.a");
  // One assignment builds both groups, so alpha still reads the previous stage's value. Stage 0
  // with modulated colour and selected texture alpha becomes "current = clamp(vec4(t0.rgb *
  // current.rgb, t0.a), 0.0, 1.0)" when its second argument is D3DTA_CURRENT.
  append(s, "  current = clamp(vec4(%s, %s), 0.0, 1.0);\n", colour.c_str(), alpha.c_str());
}

// Returns the condition under which a pixel passes, written in terms of the "alpha" variable that
// append_alpha_test declares.
const char* comparison(uint8_t func) {
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "alpha < u_alpha_reference";
    case D3DCMP_EQUAL: return "alpha == u_alpha_reference";
    case D3DCMP_LESSEQUAL: return "alpha <= u_alpha_reference";
    case D3DCMP_GREATER: return "alpha > u_alpha_reference";
    case D3DCMP_NOTEQUAL: return "alpha != u_alpha_reference";
    default: return "alpha >= u_alpha_reference";  // D3DCMP_GREATEREQUAL
  }
}

// The reference has to be supplied in units of 0 to 255, like the rounded alpha: 0.5 becomes
// floor(127.5 + 0.5) = 128.
void append_alpha_test(std::string* s, const GLProgramKey& key) {
  if (!key.alpha_func) return;
  // Direct3D compares the 8-bit alpha with the reference.
  append(s, "  float alpha = floor(current.a * 255.0 + 0.5);\n");
  // The condition is negated because it says what to keep; D3DCMP_NEVER gives "!(false)" and
  // discards every pixel.
  append(s, "  if (!(%s)) discard;\n", comparison(key.alpha_func));
}

// The colour and coordinate inputs of the pixel side; those a vertex shader does not write read
// (0, 0, 0, 1).
void append_pixel_inputs(std::string* s, const GLProgramKey& key, uint32_t written, int sets,
                         const char* coordinate) {
  // Each "written" bit has a partner D3D9_SHADER_FLAT_SHIFT places higher that says the output is
  // flat.
  auto flat = [&](uint32_t bit) { return (written & (bit << D3D9_SHADER_FLAT_SHIFT)) != 0; };
  bool diffuse_flat = (written & D3D9_SHADER_FLAT_DIFFUSE) != 0;
  append(s, "%sin vec4 v_diffuse;\n", diffuse_flat ? "flat " : interpolation(key));
  // A constant of the same name replaces an unwritten input, so the code that follows needs no
  // special case and the linker finds no input without an output.
  if (written & D3D9_SHADER_WRITES_SPECULAR)
    append(s, "%sin vec4 v_specular;\n",
           flat(D3D9_SHADER_WRITES_SPECULAR) ? "flat " : interpolation(key));
  else
    append(s, "const vec4 v_specular = vec4(0.0, 0.0, 0.0, 1.0);\n");
  // Coordinates go flat only by their own bit. The shade mode affects the two colours alone, as in
  // vertex_source.
  for (int i = 0; i < sets; i++) {
    if (written & (1u << i))
      append(s, "%sin %s v_texture%d;\n", flat(1u << i) ? "flat " : "", coordinate, i);
    else
      append(s, "const vec4 v_texture%d = vec4(0.0, 0.0, 0.0, 1.0);\n", i);
  }
}

std::string pixel_source(const GLProgramKey& key, uint32_t written) {
  std::string s = "#version 330 core\n";
  // The type follows the vertex side: a vertex shader's coordinates are vec4, those of
  // vertex_source are vec2 when no pixel shader is used.
  append_pixel_inputs(&s, key, written, key.texture_sets, key.vertex_shader ? "vec4" : "vec2");
  for (int i = 0; i < key.stage_count; i++) append(&s, "uniform sampler2D u_texture%d;\n", i);
  append(&s, "uniform float u_alpha_reference;\nout vec4 o_colour;\nvoid main() {\n");
  // Before any stage has run, the current value is the diffuse colour, so D3DTA_CURRENT in stage 0
  // means diffuse. With no stages at all this colour is the result.
  append(&s, "  vec4 current = v_diffuse;\n");
  for (int i = 0; i < key.stage_count; i++) append_stage(&s, key.stages[i], i);
  // Added after the stages and before the alpha test; alpha is left out of it.
  if (key.specular) append(&s, "  current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);\n");
  append_alpha_test(&s, key);
  append(&s, "  o_colour = current;\n}\n");
  return s;
}

// A pixel shader's translation defines ps_main(); its result meets the alpha test as the stages'
// result does.
std::string pixel_shader_source(const GLProgramKey& key, const D3D9Shader* shader,
                                uint32_t written) {
  std::string s = "#version 330 core\n";
  // All sets are declared, whatever the vertex format holds, because the shader text may read any
  // of them.
  append_pixel_inputs(&s, key, written, GL_SHADER_TEXTURE_SETS, "vec4");
  s += shader->glsl;
  append(&s, "uniform float u_alpha_reference;\nout vec4 o_colour;\nvoid main() {\n");
  append(&s, "  vec4 current = clamp(ps_main(), 0.0, 1.0);\n");
  append_alpha_test(&s, key);
  append(&s, "  o_colour = current;\n}\n");
  return s;
}

// ---- Compile and cache --------------------------------------------------------------------------
GLuint compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // The log goes out together with the whole source, since the generated text exists nowhere else.
  // Zero tells link() that there is no shader to delete.
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    plat_printf("d3d9: generated shader does not compile: %s\n%s", log, text);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// FNV-1a over every byte of the key, padding included.
uint32_t hash_key(const GLProgramKey& key) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&key);
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < sizeof(key); i++) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

// A name the linked program does not use yields -1, which glUniform calls silently ignore, so one
// list serves all keys. For the light arrays the location is that of element 0. No generated line
// declares u_c or u_pc; they can only come from a shader's own text.
void find_uniforms(GLProgram* p) {
  GLuint id = p->program;
  p->world_view_projection = glGetUniformLocation(id, "u_world_view_projection");
  p->world_view = glGetUniformLocation(id, "u_world_view");
  p->normal_matrix = glGetUniformLocation(id, "u_normal_matrix");
  p->screen = glGetUniformLocation(id, "u_screen");
  p->pixel_offset = glGetUniformLocation(id, "u_pixel_offset");
  p->light_position = glGetUniformLocation(id, "u_light_position");
  p->light_diffuse = glGetUniformLocation(id, "u_light_diffuse");
  p->light_specular = glGetUniformLocation(id, "u_light_specular");
  p->light_ambient = glGetUniformLocation(id, "u_light_ambient");
  p->light_attenuation = glGetUniformLocation(id, "u_light_attenuation");
  p->material_diffuse = glGetUniformLocation(id, "u_material_diffuse");
  p->material_ambient = glGetUniformLocation(id, "u_material_ambient");
  p->material_specular = glGetUniformLocation(id, "u_material_specular");
  p->material_emissive = glGetUniformLocation(id, "u_material_emissive");
  p->material_power = glGetUniformLocation(id, "u_material_power");
  p->global_ambient = glGetUniformLocation(id, "u_global_ambient");
  p->alpha_reference = glGetUniformLocation(id, "u_alpha_reference");
  p->vs_constants = glGetUniformLocation(id, "u_c");
  p->ps_constants = glGetUniformLocation(id, "u_pc");
}

// Each side is chosen independently, so a shader can be paired with a generated stage on the other
// side. Returns 0 on failure with all GL objects released.
GLuint link(const D3D9Device* device, const GLProgramKey& key) {
  const D3D9Shader* vs = key.vertex_shader ? d3d9_shader_by_id(device, key.vertex_shader) : nullptr;
  const D3D9Shader* ps = key.pixel_shader ? d3d9_shader_by_id(device, key.pixel_shader) : nullptr;
  if ((key.vertex_shader && !vs) || (key.pixel_shader && !ps)) return 0;
  GLuint vertex = compile(GL_VERTEX_SHADER, vs ? shader_source(key, vs) : vertex_source(key));
  GLuint pixel = 0;
  // vertex_source writes both colours and each coordinate set the pixel side asks for, so a fixed
  // vertex stage counts as writing everything.
  uint32_t written = vs ? vs->outputs : D3D9_SHADER_WRITES_ALL;
  if (vertex)
    pixel = compile(GL_FRAGMENT_SHADER,
                    ps ? pixel_shader_source(key, ps, written) : pixel_source(key, written));
  // Also covers a failed vertex stage, since pixel then stays 0 without being compiled.
  if (!pixel) {
    if (vertex) glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, pixel);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go away together with the program.
  glDeleteShader(vertex);
  glDeleteShader(pixel);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    plat_printf("d3d9: generated program does not link: %s", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

// The program of a key, compiled on its first use; null when it cannot be built.
GLProgram* gl_find_program(D3D9Device* device, const GLProgramKey& key) {
  GLDevice* gl = gl_device(device);
  GLProgram** bucket = &gl->buckets[hash_key(key) % GL_PROGRAM_BUCKETS];
  // Different keys can share a bucket, so the full key is compared. A hit does not bind the
  // program; binding it is left to the caller.
  for (GLProgram* p = *bucket; p; p = p->next_in_bucket)
    if (memcmp(&p->key, &key, sizeof(key)) == 0) return p->program ? p : nullptr;
  GLProgram* p = new (std::nothrow) GLProgram();
  if (!p) return nullptr;
  p->key = key;
  p->program = link(device, key);
  p->next_in_bucket = *bucket;
  *bucket = p;  // a key that failed stays cached too, so it is not compiled again every draw
  // Counts attempts, including those that failed.
  gl->programs_compiled++;
  if (!p->program) return nullptr;
  find_uniforms(p);
  // glUniform1i acts on the program in use, so the new one has to be bound before its samplers are
  // set.
  glUseProgram(p->program);
  // A shader's text may declare any of the samplers, so all units are assigned; names it lacks
  // give -1 and are ignored. Sampler i stays on texture unit i for the life of the program.
  int samplers = uses_shaders(key) ? GL_MAX_STAGES : key.stage_count;
  for (int i = 0; i < samplers; i++) {
    char name[24];  // room for any int the compiler cannot rule out
    snprintf(name, sizeof(name), "u_texture%d", i);
    glUniform1i(glGetUniformLocation(p->program, name), i);
  }
  // Records the binding made above, so the device's idea of the current program stays true.
  gl->program = p;
  return p;
}

void gl_free_programs(GLDevice* gl) {
  // A reference to the head of each chain, so the loop leaves every bucket null and the cache can
  // be filled again.
  for (GLProgram*& bucket : gl->buckets) {
    while (bucket) {
      // Read before the delete, as the link lives in the entry being freed.
      GLProgram* next = bucket->next_in_bucket;
      if (bucket->program) glDeleteProgram(bucket->program);
      delete bucket;
      bucket = next;
    }
  }
  // The entry it pointed to has been deleted, so it must not be taken for the bound program.
  gl->program = nullptr;
  gl->key_bound = false;
}
