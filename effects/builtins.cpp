// Built-in functions.
//
// Sections:
//   Call records: the call being translated and the kinds of argument preparation
//   Argument preparation: by kind (mask, like, plain, destination, result)
//   Instruction sequences: floor, the power series, tangent, sine and cosine
//   Interpolation forms: arguments resolved, never translated
//   Row handlers: one per built-in row, each returning the value text
//   Rows in test order
//   Entry points: the w component and the dispatcher over the rows
#include "effects/internal/builtins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "effects/internal/expressions.h"
#include "effects/internal/operands.h"
#include "effects/internal/statements.h"
#include "effects/internal/symbols.h"
#include "text/text.h"

namespace {

// ---- Call records -------------------------------------------------------------------------------

constexpr int MAX_ARGUMENTS = 8;

// Says where an argument that is not a simple operand is computed. MASK and PLAIN_UPFRONT use one
// register taken before the arguments are split, LIKE and PLAIN a new one per argument. DEST puts
// the first such argument into the destination itself, and RESULT makes its register the one the
// handler writes. With NONE the argument texts are not translated beforehand, and the handler
// resolves what it needs.
enum ArgumentKind {
  KIND_NONE,
  KIND_MASK,
  KIND_LIKE,
  KIND_PLAIN,
  KIND_PLAIN_UPFRONT,
  KIND_DEST,
  KIND_RESULT
};

// Carries one built-in call from the dispatcher through preparation to its handler. The strings
// are borrowed, and nothing here frees them. The values in a start equal to raw and are replaced
// as arguments are prepared, so a handler that needs the written text, such as a stage number,
// reads raw. result_register is filled for KIND_RESULT rows.
struct Call {
  EffectCompileContext* context;
  EffectLineList* list;
  const char* expression;
  const char* d;
  const char* raw[MAX_ARGUMENTS];  // argument texts as written
  const char* a[MAX_ARGUMENTS];    // argument values
  int count;
  const char* result_register;  // R of the result kind
};

// ---- Argument preparation -----------------------------------------------------------------------

bool split_call_arguments(Call& call, int needed) {
  const char* inside = txt_inside_parens(call.expression);
  char* text = fxc_scratch_copy(call.context, inside ? inside : "");
  char* pieces[MAX_ARGUMENTS] = {};
  // An empty pair of parentheses counts as no arguments and does not go to the splitter, so it
  // fails the count test below whenever an argument is needed.
  call.count = text[0] ? fxc_split_arguments(call.context, text, pieces, MAX_ARGUMENTS) : 0;
  // Slots past the count are set to an empty string, so reading one never hands a null pointer to
  // a format. For mul(a,b) slots 2 to 7 are empty.
  for (int i = 0; i < MAX_ARGUMENTS; i++) {
    call.raw[i] = i < call.count ? pieces[i] : "";
    call.a[i] = call.raw[i];
  }
  if (call.count < needed) {  // a call with missing arguments cannot be expanded
    call.context->syntax_error = 1;
    return false;
  }
  return true;
}

// Lines for the argument go into the same list, ahead of the built-in's own line. The value may
// end up somewhere other than temp, since do_rsq, for one, returns a register of its own, so
// callers must use the returned text.
const char* translate_argument(Call& call, const char* raw, const char* temp) {
  return fxc_translate_expression(call.context, raw, temp, call.list);
}

bool prepare_arguments(Call& call, ArgumentKind kind, int needed) {
  EffectCompileContext* context = call.context;
  char* upfront = nullptr;
  // Asking for the register before the arguments are looked at means that one is requested even
  // when the argument turns out to be a simple operand. Moving this below the split would change
  // the order in which registers are requested.
  if (kind == KIND_MASK) upfront = fxc_new_temp(context, fxc_destination_mask(call.d));
  if (kind == KIND_PLAIN_UPFRONT) upfront = fxc_new_temp(context, "");
  if (!split_call_arguments(call, needed)) return false;
  int complex_seen = 0;
  // Arguments beyond the needed number are ignored. A simple operand is resolved in place and gets
  // no register of its own.
  for (int i = 0; i < call.count && i < needed; i++) {
    const char* raw = call.raw[i];
    if (fxc_is_simple_operand(raw)) {
      call.a[i] = fxc_resolve_operand(context, raw, 0);
    } else if (upfront) {
      // Both upfront kinds can use a single register because their rows in the table take one
      // argument; a second complex argument would overwrite the first.
      call.a[i] = translate_argument(call, raw, upfront);
    } else if (kind == KIND_LIKE) {
      char* temp = fxc_new_temp(context, "");
      fxc_mask_like(context, call.d, temp);
      call.a[i] = translate_argument(call, raw, temp);
    } else if (kind == KIND_DEST) {
      // The first complex argument may use the destination, but a later one needs its own
      // register, or it would destroy the first before the instruction reads it. In sge(a+b,c*d)
      // the sum goes to d and the product to a temp.
      call.a[i] = translate_argument(call, raw, complex_seen ? fxc_new_temp(context, "") : call.d);
    } else if (kind == KIND_RESULT) {
      char* temp = fxc_new_temp(context, "");
      // The first complex argument lends its register to the result, which leaves the destination
      // untouched until the caller uses the returned text.
      if (!complex_seen) call.result_register = temp;
      call.a[i] = translate_argument(call, raw, temp);
    } else {
      call.a[i] = translate_argument(call, raw, fxc_new_temp(context, ""));
    }
    if (!fxc_is_simple_operand(raw)) complex_seen++;
  }
  // An argument wider than its destination, such as three components into two, is flagged as an
  // error, but translation goes on and the line is still written.
  if (kind == KIND_MASK &&
      fxc_component_count(call.a[0], context) > fxc_component_count(call.d, context)) {
    context->modifier_error = 1;
  }
  // With simple operands alone there is no temp to reuse, so the result goes straight to the
  // destination.
  if (kind == KIND_RESULT && !call.result_register) call.result_register = call.d;
  return true;
}

// Handlers pick their output by these flags. What is neither HLSL nor a CPU operation is written
// as assembly, and a handler with no cpu test gives the CPU program the same line as the assembly.
bool hlsl(const Call& call) { return call.context->hlsl != 0; }
// The CPU program has operations of its own where the assembly needs an instruction sequence.
bool cpu(const Call& call) { return call.context->api == 2; }
bool model2(const Call& call) { return call.context->model2x != 0; }

// The conversions in the format must match the arguments in number, order and type. Several
// handlers choose between an assembly and an HLSL format at run time, so both formats of such a
// pair must take the same arguments.
template <typename... Args>
void emit(Call& call, const char* format, Args... args) {
  fxc_emit_format(call.list, call.context, format, args...);
}
// A line with nothing to fill in goes through "%s", so that a '%' in it is never read as a
// conversion.
void emit(Call& call, const char* line) { fxc_emit_format(call.list, call.context, "%s", line); }

// Serves for arguments that skip translation and for the named constants the sequences read, such
// as trigo_cst.
const char* resolved(Call& call, const char* name) {
  return fxc_resolve_operand(call.context, name, 0);
}

// d' and d'': the destination masked like the first (and the second) argument.
char* d_masked(Call& call) {
  // Handlers return this text as their value, so the enclosing expression reads the same
  // components that the line wrote.
  char* out = fxc_scratch(call.context);
  fxc_format_with_mask(call.context, call.d, out, call.a[0]);
  return out;
}

char* d_masked2(Call& call) {
  char* out = fxc_scratch(call.context);
  fxc_format_with_masks(call.context, call.d, out, call.a[0], call.a[1]);
  return out;
}

char* with(Call& call, const char* text, const char* suffix) {
  return fxc_scratch_format(call.context, "%s%s", text, suffix);
}

// "a.x", or a unchanged when it already has a selection.
const char* x_of(Call& call, const char* operand) {
  return fxc_has_selection(operand) ? operand : with(call, operand, ".x");
}

// ---- Instruction sequences ----------------------------------------------------------------------

void sequence_floor(Call& call) {
  // Floor is built as a minus its fraction, which expp leaves in the y component. For 2.75 the
  // fraction is 0.75 and the result 2; for -1.25 it is 0.75 again and the result -2.
  const char* a = call.a[0];
  const char* d = call.d;
  bool a_selected = fxc_has_selection(a), d_selected = fxc_has_selection(d);
  if (!a_selected && d_selected) return;
  char* t = fxc_new_temp(call.context, "");
  if (!a_selected && !d_selected) {
    // expp takes a single scalar, hence one pair of lines per component. Each pair reads its
    // component of a before writing the same one of d, so the loop still works when both name the
    // same register.
    for (const char* c : {"x", "y", "z", "w"}) {
      emit(call, "expp %s.y,%s.%s", t, a, c);
      emit(call, "add %s.%s,-%s.y,%s.%s", d, c, t, a, c);
    }
  } else if (a_selected && d_selected) {
    emit(call, "expp %s.y,%s", t, a);
    emit(call, "add %s,-%s.y,%s", d, t, a);
  } else {
    // A single selected value is computed in x, then copied to the other three components so that
    // the whole destination holds it.
    emit(call, "expp %s.y,%s", t, a);
    emit(call, "add %s.x,-%s.y,%s", d, t, a);
    emit(call, "mov %s.yzw,%s.x", d, d);
  }
}

// Chooses the closing lines of the series: SERIES_ACOS subtracts the sum from half pi, while the
// other two store the sum itself.
enum SeriesEnd { SERIES_ATAN, SERIES_ASIN, SERIES_ACOS };

// Steps 2 to 4 of the power series x + k1 x^3 + k2 x^5 + k3 x^7 on t.x.
void series_tail(Call& call, const char* t, const char* q, SeriesEnd end) {
  const char* d = call.d;
  // These four lines build the powers in place: y holds x squared, z the cube, w the fifth power,
  // and then y is overwritten with the seventh. The order matters because z and w still need the
  // square. For x = 0.5 they give 0.25, 0.125, 0.03125 and 0.0078125.
  emit(call, "mul %s.y,%s.x,%s.x", t, t, t);
  emit(call, "mul %s.z,%s.y,%s.x", t, t, t);
  emit(call, "mul %s.w,%s.z,%s.y", t, t, t);
  emit(call, "mul %s.y,%s.w,%s.y", t, t, t);
  // The sum gathers in t.x, which starts as x itself. The coefficients k1, k2 and k3 come from x,
  // y and z of q.
  emit(call, "mad %s.x,%s.x,%s.z,%s.x", t, q, t, t);
  emit(call, "mad %s.x,%s.y,%s.w,%s.x", t, q, t, t);
  bool d_selected = fxc_has_selection(d);
  if (end == SERIES_ATAN && d_selected) {
    emit(call, "mad %s,%s.z,%s.y,%s.x", d, q, t, t);
  } else if (end != SERIES_ACOS) {
    emit(call, "mad %s.x,%s.z,%s.y,%s.x", d, q, t, t);
    emit(call, "mov %s.yzw,%s.x", d, d);
  } else {
    // The arc cosine equals half pi minus the arc sine. The sum therefore stays in t.x for one
    // more step, and the destination gets the difference.
    const char* half_pi = with(call, resolved(call, "trigo_cst"), ".y");
    emit(call, "mad %s.x,%s.z,%s.y,%s.x", t, q, t, t);
    if (d_selected) {
      emit(call, "add %s,%s,-%s.x", d, half_pi, t);
    } else {
      emit(call, "add %s.x,%s,-%s.x", d, half_pi, t);
      emit(call, "mov %s.yzw,%s.x", d, d);
    }
  }
}

// The argument is copied into a register of its own first, because the tail overwrites all four
// components while it works. The caller's q_name supplies the coefficients, which is what lets arc
// sine and arc tangent share the code.
void sequence_series(Call& call, const char* q_name, SeriesEnd end) {
  char* t = fxc_new_temp(call.context, "");
  emit(call, "mov %s.x,%s", t, x_of(call, call.a[0]));
  series_tail(call, t, resolved(call, q_name), end);
}

void sequence_tan(Call& call) {
  char* t = fxc_new_temp(call.context, "");
  const char* mod = resolved(call, "trigo_mod");
  // The angle is brought into one period before the series: add mod.x, scale by mod.y, keep the
  // fraction, scale by mod.z and take mod.x off again. The result lies from -mod.x up to mod.z -
  // mod.x, however large the angle was.
  emit(call, "add %s.x,%s,%s.x", t, x_of(call, call.a[0]), mod);
  emit(call, "mul %s.x,%s.x,%s.y", t, t, mod);
  emit(call, "expp %s.y,%s.x", t, t);
  emit(call, "mad %s.x,%s.y,%s.z,-%s.x", t, t, mod, mod);
  // SERIES_ATAN is passed for its closing lines alone, which store the plain sum; the tangent
  // coefficients come from trigo_cst3.
  series_tail(call, t, resolved(call, "trigo_cst3"), SERIES_ATAN);
}

void sequence_sine(Call& call, bool cosine) {
  char* u = fxc_new_temp(call.context, "");
  char* t = fxc_new_temp(call.context, "");
  const char* mod = resolved(call, "trigo_mod");
  const char* cst = resolved(call, "trigo_cst");
  const char* cst2 = resolved(call, "trigo_cst2");
  const char* d = call.d;
  // Sine and cosine differ in this offset alone. Line by line the reduction later subtracts mod.x
  // in both cases, so for the cosine the difference between mod.w and mod.x remains as a phase
  // shift.
  emit(call, "add %s.x,%s,%s.%s", t, x_of(call, call.a[0]), mod, cosine ? "w" : "x");
  emit(call, "mul %s.x,%s.x,%s.y", t, t, mod);
  emit(call, "expp %s.y,%s.x", u, t);
  emit(call, "mad %s.w,%s.y,%s.z,-%s.x", t, u, mod, mod);
  // With no branches, the sign is kept as a number: t.x becomes 1 for a reduced angle of zero or
  // more and 0 below. The next three lines use it to get the absolute value. For -0.5, t.x is 0
  // and u.y is 1, so u.x ends as 0.5.
  emit(call, "sge %s.x,%s.w,%s.x", t, t, cst);
  emit(call, "add %s.y,%s.z,-%s.x", u, cst, t);
  emit(call, "mul %s.x,%s.w,%s.x", u, t, t);
  emit(call, "mad %s.x,-%s.w,%s.y,%s.x", u, t, u, u);
  // Folds the angle into the range where the short series is used. u.y is 1 when the absolute
  // angle reaches cst.y, and then cst.w minus the angle is taken; otherwise the angle itself is.
  // u.y and u.w are opposites, so just one product counts.
  emit(call, "sge %s.y,%s.x,%s.y", u, u, cst);
  emit(call, "add %s.z,%s.w,-%s.x", u, cst, u);
  emit(call, "add %s.w,%s.z,-%s.y", u, cst, u);
  emit(call, "mul %s.y,%s.x,%s.w", t, u, u);
  emit(call, "mad %s.y,%s.z,%s.y,%s.y", t, u, u, t);
  // Turns the flag in t.x into a sign: 1 - 0 for a reduced angle of zero or more, 0 - 1 for a
  // negative one. The last multiplication applies it to the series.
  emit(call, "slt %s.z,%s.w,%s.x", t, t, cst);
  emit(call, "add %s.x,%s.x,-%s.z", t, t, t);
  // On the folded angle y, these lines form the square, cube and fifth power, then y - cst2.x *
  // y^3 + cst2.y * y^5. u.x is reused for the sum once the powers no longer need the square.
  emit(call, "mul %s.x,%s.y,%s.y", u, t, t);
  emit(call, "mul %s.y,%s.x,%s.y", u, u, t);
  emit(call, "mul %s.z,%s.x,%s.y", u, u, u);
  emit(call, "mad %s.x,-%s.y,%s.x,%s.y", u, u, cst2, t);
  emit(call, "mad %s.x,%s.z,%s.y,%s.x", u, u, cst2, u);
  if (fxc_has_selection(d)) {
    emit(call, "mul %s,%s.x,%s.x", d, t, u);
  } else {
    emit(call, "mul %s.x,%s.x,%s.x", d, t, u);
    emit(call, "mov %s.yzw,%s.x", d, d);
  }
}

// sin and cos: the sincos instruction in a model-2 pixel program, else the series.
void sine_or_cosine(Call& call, bool cosine) {
  if (model2(call) && call.context->pixel_context) {
    char* t = fxc_new_temp(call.context, "");
    // sincos puts the cosine in x and the sine in y, so the write mask selects the function, and
    // the mov below must read that same component.
    emit(call, cosine ? "sincos %s.x,%s,%s,%s" : "sincos %s.y,%s,%s,%s", t, x_of(call, call.a[0]),
         resolved(call, "sc1"), resolved(call, "sc2"));
    emit(call, cosine ? "mov %s,%s.x" : "mov %s,%s.y", call.d, t);
  } else {
    sequence_sine(call, cosine);
  }
}

// ---- Interpolation forms ------------------------------------------------------------------------

enum InterpolationForm { INTERPOLATION, NORMAL_INTERPOLATION, INTERPOLATE, NORMAL_INTERPOLATE };

void interpolation(Call& call, InterpolationForm form) {
  // The five-argument forms weight two vectors with a weight each, a0 * a2 + a1 * a3. The
  // four-argument forms blend from a0 to a1 by a2. The last argument is the matrix in both.
  int needed = form == INTERPOLATION || form == NORMAL_INTERPOLATION ? 5 : 4;
  if (!split_call_arguments(call, needed)) return;
  // Arguments are looked up as operands and are not translated as expressions, so no lines are
  // written to compute them first.
  for (int i = 0; i < needed; i++) call.a[i] = resolved(call, call.raw[i]);
  char* t = fxc_new_temp(call.context, "");
  const char* d = call.d;
  const char** a = call.a;
  bool normal = form == NORMAL_INTERPOLATION || form == NORMAL_INTERPOLATE;
  if (hlsl(call)) {
    if (form == INTERPOLATION || form == NORMAL_INTERPOLATION) {
      emit(call, "%s.xyz = %s.xyz * %s.xyz", t, a[0], a[2]);
      emit(call, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, a[1], a[3], t);
    } else if (form == INTERPOLATE) {
      emit(call, "%s.xyz = %s.xyz - %s.xyz", t, a[1], a[0]);
      emit(call, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, a[2], t, a[0]);
    } else {
      emit(call, "%s.xyz = %s.xyz - %s.xyz", t, a[1], a[0]);
      emit(call, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, t, a[2], a[0]);
    }
    // With w at 0 the fourth row of the matrix adds nothing, so a normal is turned but not moved.
    // A position needs 1 to receive the translation.
    emit(call, normal ? "%s.w = 0.0f" : "%s.w = 1.0f", t);
    const char* m = a[needed - 1];
    if (form == INTERPOLATION) emit(call, "%s = mul( %s ,  %s )", d, t, m);
    if (form == NORMAL_INTERPOLATION || form == INTERPOLATE)
      emit(call, "%s = mul( %s , %s )", d, t, m);
    if (form == NORMAL_INTERPOLATE) emit(call, "%s = mul( %s , %s)", d, t, m);
    return;
  }
  const char* cst = resolved(call, "trigo_cst");
  switch (form) {
    case INTERPOLATION:
      // No mask is given, so w goes through the weighted sum too and reaches the matrix as it
      // comes out. Position w values of 1 with weights 0.25 and 0.75 in all components give 1.
      emit(call, "mul %s,%s,%s", t, a[0], a[2]);
      emit(call, "mad %s,%s,%s,%s", t, a[1], a[3], t);
      emit(call, "m4x4 %s,%s,%s", d, t, a[4]);
      break;
    case NORMAL_INTERPOLATION:
      emit(call, "mul %s.xyz,%s,%s", t, a[0], a[2]);
      emit(call, "mad %s.xyz,%s,%s,%s", t, a[1], a[3], t);
      emit(call, "m3x3 %s.xyz,%s,%s", d, t, a[4]);
      // m3x3 fills x, y and z alone, so w has to be written separately.
      emit(call, "mov %s.w,%s.x", d, cst);
      break;
    case INTERPOLATE:
      // w of t is set to 1 before the transform: nothing else writes it.
      emit(call, "mov %s.xyz,%s", t, a[1]);
      emit(call, "sub %s.xyz,%s,%s", t, t, a[0]);
      emit(call, "mad %s.xyz,%s,%s,%s", t, t, a[2], a[0]);
      emit(call, "mov %s.w,%s.z", t, cst);
      emit(call, "m4x4 %s,%s,%s", d, t, a[3]);
      break;
    case NORMAL_INTERPOLATE:
      // t.w stays unwritten here because m3x3 reads three components of its source.
      emit(call, "mov %s.xyz,%s", t, a[1]);
      emit(call, "sub %s.xyz,%s,%s", t, t, a[0]);
      emit(call, "mad %s.xyz,%s,%s,%s", t, t, a[2], a[0]);
      emit(call, "m3x3 %s.xyz,%s,%s", d, t, a[3]);
      emit(call, "mov %s.w,%s.x", d, cst);
      break;
  }
}

// ---- Row handlers -------------------------------------------------------------------------------

using Handler = const char* (*)(Call&);

const char* do_vec2(Call& call) {
  // The destination text is copied before a mask is added, since call.d belongs to the caller. The
  // mask goes back with the value, so a two-part vector is later read as two components.
  char* d = fxc_scratch_copy(call.context, call.d);
  if (!fxc_has_selection(d)) fxc_scratch_append(call.context, d, ".xy");
  if (hlsl(call)) emit(call, "%s = float2( %s, %s )", d, call.a[0], call.a[1]);
  return d;
}

const char* do_vec3(Call& call) {
  char* d = fxc_scratch_copy(call.context, call.d);
  if (!fxc_has_selection(d)) fxc_scratch_append(call.context, d, ".xyz");
  if (hlsl(call)) emit(call, "%s = float3( %s, %s, %s )", d, call.a[0], call.a[1], call.a[2]);
  return d;
}

const char* do_vec4(Call& call) {
  if (hlsl(call))
    emit(call, "%s = float4( %s, %s, %s, %s )", call.d, call.a[0], call.a[1], call.a[2], call.a[3]);
  return call.d;
}

int sampler_index(Call& call, int stage) {
  // The HLSL sampler number is the texture's place in the context's list, not the stage number. A
  // stage out of range, one with no texture and a texture not in the list all fall back to 0.
  if (stage < 0 || stage >= FXC_STAGE_COUNT || !fxc_texture_bindings[stage]) return 0;
  int index = fxc_find_texture(call.context, fxc_texture_bindings[stage]);
  return index < 0 ? 0 : index;
}

int stage_number(Call& call) {
  // Reads the number from the text as written, since a stage is not an operand to resolve. Text
  // that is not a number leaves 0.
  int n = 0;
  std::sscanf(call.raw[0], "%d", &n);
  return n;
}

const char* do_sample_model1(Call& call) {
  int n = stage_number(call);
  const char* a = resolved(call, call.raw[1]);
  // Pixel shader 1.4 lets texld read an r register as coordinates after the phase instruction
  // only. The flag, shared with the phase row of the dispatcher, keeps it from being written
  // twice.
  if (a[0] == 'r' && !call.context->phase_emitted) {
    emit(call, "phase");
    call.context->phase_emitted = 1;
  }
  // In this model the register number is also the stage number, so the value is that register and
  // not the destination: sample(2,t0) writes "texld r2,t0" and returns r2.
  char* stage = fxc_scratch_format(call.context, "r%d", n);
  emit(call, "texld %s,%s", stage, a);
  return stage;
}

const char* tex2d_line(Call& call, const char* target, int n) {
  const char* a = call.a[1];
  // tex2D takes two coordinates, so an operand with no selection is cut to xy, while a selection
  // already present is kept.
  if (fxc_has_selection(a)) {
    emit(call, "%s = tex2D(s%d, %s)", target, sampler_index(call, n), a);
  } else {
    emit(call, "%s = tex2D(s%d, %s.xy)", target, sampler_index(call, n), a);
  }
  return target;
}

const char* do_sample_selected(Call& call) {
  int n = stage_number(call);
  char* t = fxc_new_temp(call.context, "");
  if (hlsl(call)) tex2d_line(call, t, n);
  const char* dot = std::strchr(call.expression, '.');
  const char* open = std::strchr(call.expression, '(');
  // The letters between the dot and the parenthesis move to the value: sample.x(1,v) samples into
  // the temp and returns that temp with .x. Comparing the positions keeps a dot inside the
  // arguments from being taken for the selection.
  std::string selection = dot && open && dot < open ? std::string(dot + 1, open) : std::string();
  return fxc_scratch_format(call.context, "%s.%s", t, selection.c_str());
}

const char* do_sample_model2(Call& call) {
  int n = stage_number(call);
  if (hlsl(call)) return tex2d_line(call, call.d, n);
  emit(call, "texld %s,%s,s%d", call.d, call.a[1], n);
  return call.d;
}

// Both formats must take the destination and two arguments in that order. Only the one for the
// current output is used.
const char* binary(Call& call, const char* assembly, const char* high_level) {
  if (hlsl(call)) {
    emit(call, high_level, call.d, call.a[0], call.a[1]);
  } else {
    emit(call, assembly, call.d, call.a[0], call.a[1]);
  }
  return call.d;
}

const char* do_mul_x2(Call& call) { return binary(call, "mul_x2 %s,%s,%s", "%s = 2.0 * %s * %s"); }
const char* do_mul_x4(Call& call) { return binary(call, "mul_x4 %s,%s,%s", "%s = 4.0 * %s * %s"); }
const char* do_mul_sat(Call& call) {
  return binary(call, "mul_sat %s,%s,%s", "%s = clamp( %s * %s , 0.0f, 1.0f)");
}
const char* do_mul(Call& call) { return binary(call, "mul %s,%s,%s", "%s = %s * %s"); }

const char* do_reciprocal(Call& call) {
  // rcp works on a single scalar, so one component must be picked: an operand without a selection
  // gives its w, and one with a single letter stays as it is.
  const char* w = fxc_w_component(call.context, call.a[0]);
  emit(call, hlsl(call) ? "%s = 1.0f / %s" : "rcp %s,%s", call.d, w);
  return call.d;
}

const char* do_dot_sat(Call& call) {
  if (hlsl(call)) {
    emit(call, "%s.x = saturate( dot( %s.xyz , %s.xyz ) )", call.d, call.a[0], call.a[1]);
    emit(call, "%s = %s.xxxx", call.d, call.d);
  } else {
    emit(call, "dp3_sat %s,%s,%s", call.d, call.a[0], call.a[1]);
  }
  return call.d;
}

const char* do_dot_bx2(Call& call) {
  const char* d = call.d;
  if (!hlsl(call) && !model2(call)) {
    emit(call, "dp3_x2 %s,%s_bias,-%s_bias", d, call.a[0], call.a[1]);
    return d;
  }
  char* t = fxc_new_temp(call.context, "");
  char* u = fxc_new_temp(call.context, "");
  if (hlsl(call)) {
    emit(call, "%s.xyz = %s.xyz - float3( 0.5f, 0.5f, 0.5f)", t, call.a[0]);
    emit(call, "%s.xyz = %s.xyz - float3( 0.5f, 0.5f, 0.5f)", u, call.a[1]);
    emit(call, "%s.x = dot( %s.xyz , %s.xyz )", d, t, u);
    // Each argument stands for 2 * (v - 0.5), so two factors of 2 are left over. With both at (1,
    // 0.5, 0.5) the dot product is 0.25 and the result 1.
    emit(call, "%s = 4.0f * %s.xxxx", d, d);
    return d;
  }
  const char* half = resolved(call, "zerocinq");
  emit(call, "sub %s,%s,%s", t, call.a[0], half);
  emit(call, "sub %s,%s,%s", u, call.a[1], half);
  emit(call, "dp3 %s,%s,%s", d, t, u);
  emit(call, "add %s,%s,%s", d, d, d);
  return d;
}

const char* dot_product(Call& call, const char* mnemonic, const char* full_mask) {
  if (!hlsl(call)) {
    emit(call, "%s %s,%s,%s", mnemonic, call.d, call.a[0], call.a[1]);
    return call.d;
  }
  // An operand without a selection is cut to the width of the function, three components for dot
  // and four for dot4, so both sides of the HLSL dot match.
  const char* a = std::strchr(call.a[0], '.') ? call.a[0] : with(call, call.a[0], full_mask);
  const char* b = std::strchr(call.a[1], '.') ? call.a[1] : with(call, call.a[1], full_mask);
  if (std::strchr(call.d, '.')) {
    emit(call, "%s = dot( %s , %s )", call.d, a, b);
  } else {
    // The HLSL dot gives one number. Spreading it over the whole destination matches what dp3 and
    // dp4 do by themselves.
    emit(call, "%s.x = dot( %s , %s )", call.d, a, b);
    emit(call, "%s = %s.xxxx", call.d, call.d);
  }
  return call.d;
}

const char* do_dot4(Call& call) { return dot_product(call, "dp4", ".xyzw"); }
const char* do_dot(Call& call) { return dot_product(call, "dp3", ".xyz"); }

const char* do_frac(Call& call) {
  if (!hlsl(call)) {
    emit(call, "frc %s,%s", call.d, call.a[0]);
    return call.d;
  }
  char* d = d_masked(call);
  emit(call, "%s = frac( %s )", d, call.a[0]);
  return d;
}

const char* do_cmp(Call& call) {
  if (hlsl(call)) {
    // Zero takes the first choice: a value of 0 gives a[1] and -0.25 gives a[2].
    emit(call, "%s = ( %s >= 0.0f ) ? %s : %s", call.d, call.a[0], call.a[1], call.a[2]);
  } else {
    emit(call, "cmp %s,%s,%s,%s", call.d, call.a[0], call.a[1], call.a[2]);
  }
  return call.d;
}

const char* hlsl_only3(Call& call, const char* high_level) {
  if (hlsl(call)) emit(call, high_level, call.d, call.a[0], call.a[1], call.a[2]);
  return call.d;
}

const char* do_refract(Call& call) { return hlsl_only3(call, "%s = refract( %s , %s , %s)"); }
const char* do_smoothstep(Call& call) {
  return hlsl_only3(call, "%s = smoothstep( %s , %s , %s )");
}

const char* lerp(Call& call, const char* mnemonic, const char* high_level) {
  if (hlsl(call)) {
    emit(call, high_level, call.d, call.a[0], call.a[1], call.a[2]);
  } else {
    emit(call, "%s %s,%s,%s,%s", mnemonic, call.d, call.a[2], call.a[0], call.a[1]);
  }
  return call.d;
}

const char* do_lerp_sat(Call& call) {
  return lerp(call, "lrp_sat", "%s = saturate( lerp( %s , %s , %s) )");
}
const char* do_lerp(Call& call) { return lerp(call, "lrp", "%s = lerp( %s , %s , %s)"); }

const char* do_coord(Call& call) {
  const char* a = resolved(call, call.raw[0]);
  if (hlsl(call)) {
    emit(call, "%s = %s", call.d, a);
  } else if (model2(call)) {
    emit(call, "mov %s,%s", call.d, a);
  } else {
    // texcrd needs a write mask in pixel shader 1.4, so .rgb is added when the destination has
    // none.
    emit(call, fxc_has_selection(call.d) ? "texcrd %s,%s" : "texcrd %s.rgb,%s", call.d, a);
  }
  return call.d;
}

const char* do_normalise(Call& call) {
  if (hlsl(call)) {
    emit(call, "%s = normalize( %s )", call.d, call.a[0]);
    return call.d;
  }
  char* t = fxc_new_temp(call.context, "");
  // dp3 writes its sum to all components, which is why w can be read next. For (3, 0, 4) the sum
  // is 25, rsq gives 0.2 and the product is (0.6, 0, 0.8).
  emit(call, "dp3 %s,%s,%s", t, call.a[0], call.a[0]);
  emit(call, "rsq %s,%s.w", t, t);
  emit(call, "mul %s,%s,%s", call.d, call.a[0], t);
  return call.d;
}

const char* do_norm(Call& call) {
  if (hlsl(call)) {
    emit(call, "%s = length( %s )", call.d, call.a[0]);
    return call.d;
  }
  char* t = fxc_new_temp(call.context, "");
  emit(call, "dp3 %s,%s,%s", t, call.a[0], call.a[0]);
  emit(call, "rsq %s,%s.w", t, t);
  // The length is the reciprocal of the reciprocal root: 25 becomes 0.2 and then 5.
  emit(call, "rcp %s,%s.w", call.d, t);
  return call.d;
}

const char* do_inv(Call& call) {
  if (hlsl(call)) {
    // The value is one over the vector's length, not a reciprocal per component: (3, 0, 4) gives
    // 0.2.
    emit(call, "%s = 1.0f / length(%s.xyz)", call.d, call.a[0]);
    return call.d;
  }
  char* t = fxc_new_temp(call.context, "");
  emit(call, "dp3 %s,%s,%s", t, call.a[0], call.a[0]);
  emit(call, "rsq %s,%s.w", call.d, t);
  return call.d;
}

const char* do_lit(Call& call) {
  emit(call, hlsl(call) ? "%s = %s;" : "lit %s,%s", call.d, call.a[0]);
  return call.d;
}

const char* do_bx2(Call& call) {
  if (!hlsl(call)) {
    emit(call, "%s %s,%s_bx2", "mov", call.d, call.a[0]);
    return call.d;
  }
  static const char* const halves[] = {"0.5f", "0.5f", "float2(0.5f,0.5f)",
                                       "float3(0.5f,0.5f,0.5f)", "float4(0.5f,0.5f,0.5f,0.5f)"};
  int length = fxc_swizzle_length(call.d);
  // A length outside 1 to 4 counts as a full register, so entry 0 of the table is a filler that is
  // never picked. The line maps 0..1 to -1..1, as 0.75 becomes 0.5.
  if (length < 1 || length > 4) length = 4;
  emit(call, "%s = 2.0 * (%s - %s)", call.d, call.a[0], halves[length]);
  return call.d;
}

// A mask-kind function of one argument: its assembly line (or none) and HLSL call on d'.
const char* unary(Call& call, const char* assembly, const char* function) {
  if (!hlsl(call)) {
    if (assembly) emit(call, assembly, call.d, call.a[0]);
    return call.d;
  }
  char* d = d_masked(call);
  emit(call, "%s = %s( %s )", d, function, call.a[0]);
  return d;
}

const char* do_log2(Call& call) { return unary(call, "log %s,%s", "log2"); }
const char* do_log(Call& call) { return unary(call, nullptr, "log"); }
const char* do_exp2(Call& call) { return unary(call, "exp %s,%s", "exp2"); }
const char* do_exp(Call& call) { return unary(call, nullptr, "exp"); }
const char* do_trunc(Call& call) { return unary(call, nullptr, "trunc"); }
const char* do_round(Call& call) { return unary(call, nullptr, "round"); }
const char* do_degrees(Call& call) { return unary(call, nullptr, "degrees"); }
const char* do_radians(Call& call) { return unary(call, nullptr, "radians"); }
const char* do_sqrt(Call& call) { return unary(call, nullptr, "sqrt"); }

// One CPU operation of the arguments into d.
const char* cpu_operation(Call& call, const char* mnemonic, int arguments) {
  if (arguments == 1) {
    emit(call, "%s %s,%s", mnemonic, call.d, call.a[0]);
  } else {
    emit(call, "%s %s,%s,%s", mnemonic, call.d, call.a[0], call.a[1]);
  }
  return call.d;
}

const char* do_abs(Call& call) {
  if (cpu(call)) return cpu_operation(call, "abs", 1);
  if (!hlsl(call)) {
    // The larger of a value and its negative is its absolute value: -2 gives max(-2, 2) = 2.
    emit(call, "max %s,%s,-%s", call.d, call.a[0], call.a[0]);
    return call.d;
  }
  return unary(call, nullptr, "abs");
}

const char* do_tangent(Call& call) {
  const char *d = call.d, *a = call.a[0], *b = call.a[1];
  if (cpu(call)) return cpu_operation(call, "tgt", 2);
  if (!hlsl(call)) {
    emit(call, "dp3 %s,%s,%s", d, a, b);
    emit(call, "mad %s,%s,%s,%s", d, d, b, a);
    return d;
  }
  char* t = fxc_new_temp(call.context, "");
  emit(call, "%s.xyz = cross( %s.xyz, %s.xyz )", d, a, b);
  emit(call, "%s.xyz = cross( float3(0.0,-%s.z,-%s.y), %s.xyz )", t, a, a, b);
  // When the arguments are parallel the first cross product vanishes, and the second may still
  // have a direction. For a = b = (0, 0, 1) the first is zero and the second is (-1, 0, 0), so the
  // longer one is kept.
  emit(call, "if ( length(%s.xyz) < length(%s.xyz) ) %s.xyz=%s.xyz", d, t, d, t);
  emit(call, "%s.w = 0.0", d);
  return d;
}

const char* hlsl_only2(Call& call, const char* high_level) {
  if (hlsl(call)) emit(call, high_level, call.d, call.a[0], call.a[1]);
  return call.d;
}

const char* do_reflect(Call& call) { return hlsl_only2(call, "%s = reflect( %s , %s )"); }
const char* do_mod(Call& call) { return hlsl_only2(call, "%s = fmod( %s , %s )"); }
const char* do_atan2(Call& call) { return hlsl_only2(call, "%s = atan2( %s, %s )"); }

const char* do_floor(Call& call) {
  if (cpu(call)) return cpu_operation(call, "floor", 1);
  if (!hlsl(call)) {
    sequence_floor(call);
    return call.d;
  }
  return unary(call, nullptr, "floor");
}

const char* do_rsq(Call& call) {
  // The value goes to a new register and the destination is left unwritten, so the caller has to
  // use the returned text.
  char* t = fxc_new_temp(call.context, "");
  if (!hlsl(call)) {
    emit(call, "rsq %s,%s", t, fxc_w_component(call.context, call.a[0]));
    return t;
  }
  char* masked = fxc_scratch(call.context);
  fxc_format_with_mask(call.context, t, masked, call.a[0]);
  emit(call, "%s = 1.0 / sqrt( %s )", masked, call.a[0]);
  return masked;
}

const char* do_atan(Call& call) {
  if (cpu(call)) return cpu_operation(call, "atan", 1);
  if (hlsl(call)) {
    emit(call, "%s = atan( %s )", call.d, call.a[0]);
  } else {
    sequence_series(call, "trigo_cst4", SERIES_ATAN);
  }
  return call.d;
}

const char* do_tan(Call& call) {
  if (cpu(call)) return cpu_operation(call, "tan", 1);
  if (!hlsl(call)) {
    sequence_tan(call);
    return call.d;
  }
  return unary(call, nullptr, "tan");
}

const char* do_asin(Call& call) {
  if (cpu(call)) return cpu_operation(call, "asin", 1);
  if (!hlsl(call)) {
    sequence_series(call, "trigo_cst2", SERIES_ASIN);
    return call.d;
  }
  return unary(call, nullptr, "asin");
}

const char* do_acos(Call& call) {
  if (cpu(call)) return cpu_operation(call, "acos", 1);
  if (!hlsl(call)) {
    // Uses the same coefficients as do_asin, because the ending turns the arc sine into the arc
    // cosine.
    sequence_series(call, "trigo_cst2", SERIES_ACOS);
    return call.d;
  }
  return unary(call, nullptr, "acos");
}

const char* do_sin(Call& call) {
  if (cpu(call)) return cpu_operation(call, "sin", 1);
  if (!hlsl(call)) {
    sine_or_cosine(call, false);
    return call.d;
  }
  return unary(call, nullptr, "sin");
}

const char* do_cos(Call& call) {
  if (cpu(call)) return cpu_operation(call, "cos", 1);
  if (!hlsl(call)) {
    sine_or_cosine(call, true);
    return call.d;
  }
  return unary(call, nullptr, "cos");
}

// The four interpolation rows have kind NONE and zero arguments in the table, so the dispatcher
// does not split for them and interpolation() does it. If arguments are missing no lines are
// written, but the destination is still returned with the syntax error set.
const char* do_normal_interpolation(Call& call) {
  interpolation(call, NORMAL_INTERPOLATION);
  return call.d;
}
const char* do_interpolation(Call& call) {
  interpolation(call, INTERPOLATION);
  return call.d;
}
const char* do_normal_interpolate(Call& call) {
  interpolation(call, NORMAL_INTERPOLATE);
  return call.d;
}
const char* do_interpolate(Call& call) {
  interpolation(call, INTERPOLATE);
  return call.d;
}

const char* do_clamp(Call& call) {
  char* d = d_masked(call);
  if (hlsl(call)) emit(call, "%s = clamp( %s , %s , %s )", d, call.a[0], call.a[1], call.a[2]);
  return d;
}

const char* do_saturate(Call& call) {
  char* d = d_masked(call);
  if (hlsl(call)) emit(call, "%s = saturate( %s )", d, call.a[0]);
  return d;
}

const char* do_value_to_rgb(Call& call) {
  if (hlsl(call)) {
    // Splits a value into a coarse part in y and the rest in x. For 0.3, 256 * 0.3 is 76.8, so x
    // is 0.8 and y is 76 / 256 = 0.296875.
    emit(call, "%s.x = frac( 256.0f * %s.x )", call.d, call.a[0]);
    emit(call, "%s.y = trunc( 256.0f * %s.x) / 256.0f", call.d, call.a[0]);
    emit(call, "%s.zw = float2(0.0f,0.0f)", call.d);
  }
  return call.d;
}

const char* do_rgb_to_value(Call& call) {
  if (hlsl(call)) {
    // Undoes do_value_to_rgb: (256 * 0.296875 + 0.8) / 256 gives 0.3 again.
    emit(call, "%s.x = (256.0f * %s.g + %s.r)/256.0f", call.d, call.a[0], call.a[0]);
    emit(call, "%s = %s.xxxx", call.d, call.d);
  }
  return call.d;
}

// The assembly instruction and the HLSL function share one name, so mnemonic serves for both.
const char* min_max(Call& call, const char* mnemonic) {
  if (!hlsl(call)) {
    emit(call, "%s %s,%s,%s", mnemonic, call.d, call.a[0], call.a[1]);
    return call.d;
  }
  char* d = d_masked2(call);
  emit(call, "%s = %s( %s , %s )", d, mnemonic, call.a[0], call.a[1]);
  return d;
}

const char* do_max(Call& call) { return min_max(call, "max"); }
const char* do_min(Call& call) { return min_max(call, "min"); }

const char* do_pow(Call& call) {
  if (!hlsl(call)) return call.d;
  char* d = d_masked2(call);
  emit(call, "%s = pow( %s , %s )", d, call.a[0], call.a[1]);
  return d;
}

const char* do_equation(Call& call) {
  const char* r = call.result_register;
  // Gives the constant term of the plane through a point with a given normal: normal (0, 1, 0) and
  // point (5, 3, 2) give -3.
  emit(call, hlsl(call) ? "%s = -dot( %s , %s )" : "dp3 %s,%s,-%s", r, call.a[0], call.a[1]);
  return r;
}

const char* do_plane(Call& call) {
  const char* r = call.result_register;
  if (hlsl(call)) {
    emit(call, "%s = dot( %s , %s )", r, call.a[0], call.a[1]);
    return r;
  }
  if (cpu(call)) {
    emit(call, "plane %s,%s,%s", r, call.a[0], call.a[1]);
    return r;
  }
  char* t = fxc_new_temp(call.context, "");
  // The point is copied so that its w can be set to 1 without changing the argument; dp4 then adds
  // the plane's constant term. For point (0, 4, 0) and plane (0, 1, 0, -3) the result is 1.
  emit(call, "mov %s,%s", t, call.a[0]);
  emit(call, "mov %s.w,%s.z", t, resolved(call, "trigo_cst"));
  emit(call, "dp4 %s,%s,%s", r, t, call.a[1]);
  return r;
}

const char* do_sge(Call& call) {
  return binary(call, "sge %s,%s,%s", "%s = ( %s >= %s ) ? 1.0f : 0.0f");
}
const char* do_slt(Call& call) {
  return binary(call, "slt %s,%s,%s", "%s = ( %s < %s ) ? 1.0f : 0.0f");
}

// ---- Rows in test order -------------------------------------------------------------------------

enum RowCondition { ANY, MODEL1_ONLY, MODEL2_ONLY, NOT_NORMAL };

// One built-in: up to three spellings with unused slots null, where it applies, how its arguments
// are prepared and how many it must have. A null handler marks phase and iter, which the
// dispatcher deals with itself.
struct BuiltinRow {
  const char* keywords[3];
  RowCondition condition;
  ArgumentKind kind;
  int arguments;
  Handler handler;
};

// The first matching row wins and keywords are compared as prefixes, so a longer name must stand
// above one it begins with: mul_x2 above mul, dot4 above dot, atan2 above atan, tangent above tan.
// A new row has to be placed by the same rule.
const BuiltinRow builtin_rows[] = {
    {{"vec2", "vector2"}, ANY, KIND_PLAIN, 2, do_vec2},
    {{"vec3", "vector3"}, ANY, KIND_PLAIN, 3, do_vec3},
    {{"vec4", "vector4"}, ANY, KIND_PLAIN, 4, do_vec4},
    {{"phase"}, ANY, KIND_NONE, 0, nullptr},
    {{"sample"}, MODEL1_ONLY, KIND_NONE, 2, do_sample_model1},
    {{"sample."}, MODEL2_ONLY, KIND_LIKE, 2, do_sample_selected},
    {{"sample"}, MODEL2_ONLY, KIND_LIKE, 2, do_sample_model2},
    {{"mul_x2"}, ANY, KIND_LIKE, 2, do_mul_x2},
    {{"reciprocal", "rcp"}, ANY, KIND_LIKE, 1, do_reciprocal},
    {{"mul_x4"}, ANY, KIND_LIKE, 2, do_mul_x4},
    {{"mul_sat"}, ANY, KIND_LIKE, 2, do_mul_sat},
    {{"mul"}, ANY, KIND_LIKE, 2, do_mul},
    {{"dot_sat"}, ANY, KIND_LIKE, 2, do_dot_sat},
    {{"dotofbx2", "dotbx2"}, ANY, KIND_LIKE, 2, do_dot_bx2},
    {{"dot4"}, ANY, KIND_PLAIN, 2, do_dot4},
    {{"dot"}, ANY, KIND_PLAIN, 2, do_dot},
    {{"fractionnal", "frac", "fract"}, ANY, KIND_PLAIN_UPFRONT, 1, do_frac},
    {{"cmp", "compare"}, ANY, KIND_LIKE, 3, do_cmp},
    {{"refract"}, ANY, KIND_LIKE, 3, do_refract},
    {{"mix_sat", "lerp_sat"}, ANY, KIND_LIKE, 3, do_lerp_sat},
    {{"mix", "lerp"}, ANY, KIND_LIKE, 3, do_lerp},
    {{"smoothstep"}, ANY, KIND_LIKE, 3, do_smoothstep},
    {{"coord"}, ANY, KIND_NONE, 1, do_coord},
    {{"normalise", "normalize"}, ANY, KIND_LIKE, 1, do_normalise},
    {{"norme", "norm"}, NOT_NORMAL, KIND_LIKE, 1, do_norm},
    {{"inv"}, ANY, KIND_PLAIN_UPFRONT, 1, do_inv},
    {{"lit"}, ANY, KIND_LIKE, 1, do_lit},
    {{"bx2"}, ANY, KIND_MASK, 1, do_bx2},
    {{"log2"}, ANY, KIND_MASK, 1, do_log2},
    {{"log"}, ANY, KIND_MASK, 1, do_log},
    {{"exp2"}, ANY, KIND_MASK, 1, do_exp2},
    {{"exp"}, ANY, KIND_MASK, 1, do_exp},
    {{"abs"}, ANY, KIND_MASK, 1, do_abs},
    {{"tgt", "tangent"}, ANY, KIND_LIKE, 2, do_tangent},
    {{"reflect"}, ANY, KIND_LIKE, 2, do_reflect},
    {{"mod"}, ANY, KIND_LIKE, 2, do_mod},
    {{"iter"}, ANY, KIND_NONE, 1, nullptr},
    {{"floor"}, ANY, KIND_MASK, 1, do_floor},
    {{"trunc"}, ANY, KIND_MASK, 1, do_trunc},
    {{"round"}, ANY, KIND_MASK, 1, do_round},
    {{"degrees"}, ANY, KIND_MASK, 1, do_degrees},
    {{"radians"}, ANY, KIND_MASK, 1, do_radians},
    {{"rsq"}, ANY, KIND_MASK, 1, do_rsq},
    {{"sqrt"}, ANY, KIND_MASK, 1, do_sqrt},
    {{"atan2"}, ANY, KIND_LIKE, 2, do_atan2},
    {{"atan"}, ANY, KIND_MASK, 1, do_atan},
    {{"tan"}, ANY, KIND_MASK, 1, do_tan},
    {{"asin"}, ANY, KIND_MASK, 1, do_asin},
    {{"sin"}, ANY, KIND_MASK, 1, do_sin},
    {{"acos"}, ANY, KIND_MASK, 1, do_acos},
    {{"cos"}, ANY, KIND_MASK, 1, do_cos},
    {{"normal_interpolation"}, ANY, KIND_NONE, 0, do_normal_interpolation},
    {{"interpolation"}, ANY, KIND_NONE, 0, do_interpolation},
    {{"normal_interpolate"}, ANY, KIND_NONE, 0, do_normal_interpolate},
    {{"interpolate"}, ANY, KIND_NONE, 0, do_interpolate},
    {{"clamp"}, ANY, KIND_LIKE, 3, do_clamp},
    {{"sat", "saturate"}, ANY, KIND_LIKE, 1, do_saturate},
    {{"ValueToRGB"}, ANY, KIND_LIKE, 1, do_value_to_rgb},
    {{"RGBToValue"}, ANY, KIND_LIKE, 1, do_rgb_to_value},
    {{"max"}, ANY, KIND_LIKE, 2, do_max},
    {{"equation"}, ANY, KIND_RESULT, 2, do_equation},
    {{"plane"}, ANY, KIND_RESULT, 2, do_plane},
    {{"min"}, ANY, KIND_LIKE, 2, do_min},
    {{"pow"}, ANY, KIND_LIKE, 2, do_pow},
    {{"sge"}, ANY, KIND_DEST, 2, do_sge},
    {{"slt"}, ANY, KIND_DEST, 2, do_slt},
};

bool row_matches(const BuiltinRow& row, const EffectCompileContext* context,
                 const char* expression) {
  if (row.condition == MODEL1_ONLY && context->model2x) return false;
  if (row.condition == MODEL2_ONLY && !context->model2x) return false;
  // norm is also the beginning of normal_interpolation and normal_interpolate, whose rows come
  // later; without this test they would be translated as a length.
  if (row.condition == NOT_NORMAL && txt_has_prefix(expression, "normal")) return false;
  for (const char* keyword : row.keywords) {
    if (keyword && txt_has_prefix(expression, keyword)) return true;
  }
  return false;
}

// "iter": the loop counter of a level as a float, HLSL only; otherwise the tests go on.
const char* translate_iter(Call& call) {
  const char* inside = txt_inside_parens(call.expression);
  int level = -1;
  // A null return means the text was not handled, and the dispatcher goes on to the next rows.
  // That covers missing parentheses, text that is not a number, other outputs than HLSL and
  // negative levels.
  if (!inside || std::sscanf(inside, "%d", &level) != 1) return nullptr;
  if (!hlsl(call) || level < 0) return nullptr;
  if (level >= FXC_MAX_LOOP_DEPTH) {
    call.context->syntax_error = 1;
    return call.d;
  }
  // A counter is named by letter and level, so iter(1) reads b1. There are four letters, so
  // FXC_MAX_LOOP_DEPTH may not exceed four unless this table grows with it.
  static const char letters[] = {'a', 'b', 'c', 'd'};
  char* d = fxc_scratch_copy(call.context, call.d);
  if (!fxc_has_selection(d)) fxc_scratch_append(call.context, d, ".x");
  emit(call, "%s = (float) %c%d", d, letters[level], level);
  return d;
}

}  // namespace

// ---- Entry points -------------------------------------------------------------------------------

char* fxc_w_component(EffectCompileContext* context, const char* operand) {
  // Reduces an operand to one component for instructions that take a scalar. r0 gives r0.w, r0.x
  // stays unchanged, and r0.xyz gives r0.z, the last letter of its selection.
  int dot = txt_find_member_dot(operand);
  if (dot < 0) return fxc_scratch_format(context, "%s.w", operand);
  size_t length = std::strlen(operand);
  if (length - static_cast<size_t>(dot) <= 2) return fxc_scratch_copy(context, operand);
  std::string base(operand, static_cast<size_t>(dot));
  return fxc_scratch_format(context, "%s.%c", base.c_str(), operand[length - 1]);
}

// Tries the rows in order and returns the text that holds the value, which need not be the
// destination. A null return means no built-in matched. After a bad argument list the destination
// is returned instead, so callers see the failure through the syntax_error flag of the context.
const char* fxc_translate_builtin(EffectCompileContext* context, const char* expression,
                                  const char* destination, EffectLineList* list) {
  for (const BuiltinRow& row : builtin_rows) {
    if (!row_matches(row, context, expression)) continue;
    Call call = {};
    call.context = context;
    call.list = list;
    call.expression = expression;
    call.d = destination;
    if (!row.handler) {
      // The first letter is enough to tell the two rows without a handler apart. A further such
      // row beginning with p would be taken for phase.
      if (row.keywords[0][0] == 'p') {  // phase: written, then the tests go on
        if (!context->model2x && !context->hlsl) {
          fxc_emit_line(list, context, "phase");
          context->phase_emitted = 1;
        }
        continue;
      }
      if (const char* value = translate_iter(call)) return value;
      continue;
    }
    if (row.kind == KIND_NONE) {
      // Rows of this kind with a count are split and checked here but not translated; with a count
      // of zero even the splitting is left to the handler.
      if (row.arguments && !split_call_arguments(call, row.arguments)) return destination;
    } else if (!prepare_arguments(call, row.kind, row.arguments)) {
      return destination;
    }
    return row.handler(call);
  }
  return nullptr;
}
