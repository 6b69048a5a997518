// The CPU vertex program's 28 operations. Each handler reads its sources, computes the whole
// result first (a destination may also be a source) and then stores it: all four components, or
// those of the write mask. A record whose operand names no register writes nothing.
#include <cmath>

#include "effects/internal/cpu_program.h"

namespace {

CpuFloat4 replicate(float value) { return {{value, value, value, value}}; }

// A source read through its select: one component replicated, or the whole vector.
CpuFloat4 selected(const CpuFloat4* source, int32_t select) {
  // The select uses the bits of a write mask, 1, 2, 4 and 8 for x, y, z and w. Select 2 on (5, 6,
  // 7, 8) gives (6, 6, 6, 6), while a combination such as 3 or 15 returns the vector unchanged.
  switch (select) {
    case 1: return replicate(source->v[0]);
    case 2: return replicate(source->v[1]);
    case 4: return replicate(source->v[2]);
    case 8: return replicate(source->v[3]);
    default: return *source;
  }
}

float dot3(const CpuFloat4& a, const CpuFloat4& b) {
  return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

// The destination must already be known to be non-null. With a write mask of 5, only x and z are
// stored, and y and w keep their old values.
void store(const CpuInstruction* in, const CpuFloat4& result, bool masked) {
  if (!masked) {
    *in->destination = result;
    return;
  }
  for (int k = 0; k < 4; k++) {
    if (in->write_mask & (1 << k)) in->destination->v[k] = result.v[k];
  }
}

// These tests stand between the null pointers that the appender leaves for unresolved operands and
// the handlers that dereference them.
bool has_one_source(const CpuInstruction* in) { return in->destination && in->source1; }
bool has_two_sources(const CpuInstruction* in) { return has_one_source(in) && in->source2; }
// The matrix stands in for the second source: the appender sets it only when source2 is null.
bool has_matrix(const CpuInstruction* in) { return has_one_source(in) && in->matrix; }

// ---- Ops 0 to 13: one computation, a full and a masked handler ----------------------------------

template <typename Combine>
CpuFloat4 per_component(const CpuInstruction* in, Combine combine) {
  // Both operands are copied through their selects before combining. With select 1 on source1, its
  // x is combined with each of the four components of source2.
  CpuFloat4 a = selected(in->source1, in->source1_select);
  CpuFloat4 b = selected(in->source2, in->source2_select);
  CpuFloat4 r;
  for (int k = 0; k < 4; k++) r.v[k] = combine(a.v[k], b.v[k]);
  return r;
}

// Like the other compute functions, returns false before touching the result when an operand is
// missing, and run then skips the store.
bool compute_mov(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_one_source(in)) return false;
  *r = selected(in->source1, in->source1_select);
  return true;
}

bool compute_add(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  *r = per_component(in, [](float a, float b) { return a + b; });
  return true;
}

bool compute_sub(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  *r = per_component(in, [](float a, float b) { return a - b; });
  return true;
}

bool compute_mul(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  *r = per_component(in, [](float a, float b) { return a * b; });
  return true;
}

// Reads w after the select, which is the chosen component when one is selected and the vector's
// own w otherwise. Select 1 with x = 4 gives 0.25 in all four components; a zero gives an
// infinity.
bool compute_rcp(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_one_source(in)) return false;
  *r = replicate(1.0f / selected(in->source1, in->source1_select).v[3]);
  return true;
}

// Takes the magnitude first, so -4 gives 0.5 where the root of a negative number would give NaN.
bool compute_rsq(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_one_source(in)) return false;
  *r = replicate(1.0f / std::sqrt(std::fabs(selected(in->source1, in->source1_select).v[3])));
  return true;
}

// Compares x with x, y with y and so on, straight from the registers. A comparison with NaN fails,
// so it yields 0.
template <typename Compare>
bool compare(const CpuInstruction* in, CpuFloat4* r, Compare holds) {
  if (!has_two_sources(in)) return false;
  for (int k = 0; k < 4; k++) r->v[k] = holds(in->source1->v[k], in->source2->v[k]) ? 1.0f : 0.0f;
  return true;
}

bool compute_sge(const CpuInstruction* in, CpuFloat4* r) {
  return compare(in, r, [](float a, float b) { return a >= b; });
}

bool compute_slt(const CpuInstruction* in, CpuFloat4* r) {
  return compare(in, r, [](float a, float b) { return a < b; });
}

// Multiplies a row vector by the matrix: j picks the column and i runs down the rows. With an
// identity matrix whose m[3][0] is 5, (1, 2, 3, 1) becomes (6, 2, 3, 1).
bool compute_m4x4(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_matrix(in)) return false;
  for (int j = 0; j < 4; j++) {
    float sum = 0.0f;
    for (int i = 0; i < 4; i++) sum += in->source1->v[i] * in->matrix->m[i][j];
    r->v[j] = sum;
  }
  return true;
}

// Leaves out the source's w and the matrix's fourth row, so a translation held there has no effect
// on the result.
bool compute_m3x3(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_matrix(in)) return false;
  for (int j = 0; j < 3; j++) {
    float sum = 0.0f;
    for (int i = 0; i < 3; i++) sum += in->source1->v[i] * in->matrix->m[i][j];
    r->v[j] = sum;
  }
  // The result arrives uninitialised from run, so w needs a value before it is stored.
  r->v[3] = 0.0f;
  return true;
}

// The x axis crossed with the y axis gives (0, 0, 1, 0); swapping the sources flips the sign.
bool compute_cross(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  const float* a = in->source1->v;
  const float* b = in->source2->v;
  *r = {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f}};
  return true;
}

// When either value is NaN the comparison fails and the second source's component is taken;
// compute_min behaves the same way.
bool compute_max(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  *r = per_component(in, [](float a, float b) { return a > b ? a : b; });
  return true;
}

bool compute_min(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  *r = per_component(in, [](float a, float b) { return a < b ? a : b; });
  return true;
}

bool compute_dp3(const CpuInstruction* in, CpuFloat4* r) {
  if (!has_two_sources(in)) return false;
  *r = replicate(dot3(*in->source1, *in->source2));
  return true;
}

using Compute = bool (*)(const CpuInstruction*, CpuFloat4*);

// Computes into a local and stores afterwards, so writing the destination cannot disturb a source
// still being read. Whether to mask is fixed at compile time, one instantiation for each form.
template <Compute compute, bool masked>
void run(const CpuInstruction* in) {
  CpuFloat4 result;
  if (compute(in, &result)) store(in, result, masked);
}

// ---- Ops 14 to 23: one handler, masked unless the mask is full ----------------------------------

// The one component a function of ops 14 to 19 reads: x for a whole-vector select, otherwise
// the highest component the select names.
float function_argument(const CpuInstruction* in) {
  int32_t select = in->source1_select;
  int k = 0;
  // Select 6 names y and z, and the loop ends on z; select 2 gives y. A select of 0 falls back to
  // x.
  if (select != 15) {
    for (int c = 0; c < 4; c++) {
      if (select & (1 << c)) k = c;
    }
  }
  return in->source1->v[k];
}

// The mask is tested at run time, so both table entries of such an operation can share one
// instantiation.
template <float (*function)(float)>
void run_function(const CpuInstruction* in) {
  if (!has_one_source(in)) return;
  store(in, replicate(function(function_argument(in))), in->write_mask != 15);
}

// The wrappers settle on the float overload of each library function, giving run_function one
// plain signature to take as its template argument. Angles are in radians.
float sine(float x) { return std::sin(x); }
float cosine(float x) { return std::cos(x); }
float tangent(float x) { return std::tan(x); }
float arc_sine(float x) { return std::asin(x); }
float arc_cosine(float x) { return std::acos(x); }
float arc_tangent(float x) { return std::atan(x); }

void run_exp(const CpuInstruction* in) {
  if (!has_one_source(in)) return;
  float w = selected(in->source1, in->source1_select).v[3];
  store(in, replicate(std::exp2(w)), in->write_mask != 15);
}

void run_log(const CpuInstruction* in) {
  if (!has_one_source(in)) return;
  float w = selected(in->source1, in->source1_select).v[3];
  // A zero would give negative infinity, so a large finite negative number replaces it. Negative
  // inputs go by magnitude: -8 gives 3.
  store(in, replicate(w == 0.0f ? -1e9f : std::log2(std::fabs(w))), in->write_mask != 15);
}

// Takes from the first source its part along the second, leaving a vector perpendicular to the
// second if that has unit length. For (1, 1, 0) and (0, 1, 0) the dot product is 1 and the result
// (1, 0, 0, 0), not normalised.
void run_tgt(const CpuInstruction* in) {
  if (!has_two_sources(in)) return;
  const CpuFloat4& a = *in->source1;
  const CpuFloat4& b = *in->source2;
  float d = dot3(a, b);
  CpuFloat4 r = {{a.v[0] - b.v[0] * d, a.v[1] - b.v[1] * d, a.v[2] - b.v[2] * d, 0.0f}};
  store(in, r, in->write_mask != 15);
}

// The largest integer not above each component, as the program's floor() means everywhere else.
void run_floor(const CpuInstruction* in) {
  if (!has_one_source(in)) return;
  CpuFloat4 r;
  for (int k = 0; k < 4; k++) r.v[k] = std::floor(in->source1->v[k]);
  store(in, r, in->write_mask != 15);
}

// ---- Ops 24 to 27: all four components always ---------------------------------------------------

void run_lit(const CpuInstruction* in) {
  if (!has_one_source(in)) return;
  const float* s = in->source1->v;
  // This is the whole answer when x is not positive. For x = 0.5, y = 0.5 and w = 2 the result is
  // (1, 0.5, 0.25, 1).
  CpuFloat4 r = {{1.0f, 0.0f, 0.0f, 1.0f}};
  if (s[0] > 0.0f) {
    float power = s[3];
    if (power > 127.99609375f) power = 127.99609375f;
    if (power < -127.99609375f) power = -127.99609375f;
    r.v[1] = s[0];
    // The test keeps pow away from a base of zero, which with power 0 would give 1, and from
    // negative bases, which give NaN for fractional powers.
    r.v[2] = s[1] > 0.0f ? std::pow(s[1], power) : 0.0f;
  }
  *in->destination = r;
}

// Treats the first source's w as 1 whatever it holds: (1, 2, 3) with (1, 0, 0, 5) gives 1 + 5 = 6.
void run_dph(const CpuInstruction* in) {
  if (!has_two_sources(in)) return;
  *in->destination = replicate(dot3(*in->source1, *in->source2) + in->source2->v[3]);
}

// Builds the plane with the first source as normal that passes through the second. Normal (0, 1,
// 0) and point (4, 3, 0) give (0, 1, 0, -3), and putting the point into that plane yields 0.
void run_plane(const CpuInstruction* in) {
  if (!has_two_sources(in)) return;
  const float* s = in->source1->v;
  *in->destination = {{s[0], s[1], s[2], -dot3(*in->source1, *in->source2)}};
}

void run_abs(const CpuInstruction* in) {
  if (!has_one_source(in)) return;
  CpuFloat4 r;
  for (int k = 0; k < 4; k++) r.v[k] = std::fabs(in->source1->v[k]);
  *in->destination = r;
}

}  // namespace

#define FXC_CPU_TWO_FORMS(compute) run<compute, false>, run<compute, true>

// Indexed by twice the operation number, plus one for a partial write mask, so the order of the
// pairs must follow the numbering. Op 3 with only x written lands on entry 7, the masked multiply.
// From op 14 on, both entries of a pair are the same handler.
const CpuHandler fxc_cpu_handlers[FXC_CPU_HANDLER_COUNT] = {
    FXC_CPU_TWO_FORMS(compute_mov),
    FXC_CPU_TWO_FORMS(compute_add),
    FXC_CPU_TWO_FORMS(compute_sub),
    FXC_CPU_TWO_FORMS(compute_mul),
    FXC_CPU_TWO_FORMS(compute_rcp),
    FXC_CPU_TWO_FORMS(compute_rsq),
    FXC_CPU_TWO_FORMS(compute_sge),
    FXC_CPU_TWO_FORMS(compute_slt),
    FXC_CPU_TWO_FORMS(compute_m4x4),
    FXC_CPU_TWO_FORMS(compute_m3x3),
    FXC_CPU_TWO_FORMS(compute_cross),
    FXC_CPU_TWO_FORMS(compute_max),
    FXC_CPU_TWO_FORMS(compute_min),
    FXC_CPU_TWO_FORMS(compute_dp3),
    run_function<sine>,
    run_function<sine>,
    run_function<cosine>,
    run_function<cosine>,
    run_function<tangent>,
    run_function<tangent>,
    run_function<arc_sine>,
    run_function<arc_sine>,
    run_function<arc_cosine>,
    run_function<arc_cosine>,
    run_function<arc_tangent>,
    run_function<arc_tangent>,
    run_exp,
    run_exp,
    run_log,
    run_log,
    run_tgt,
    run_tgt,
    run_floor,
    run_floor,
    run_lit,
    run_lit,
    run_dph,
    run_dph,
    run_plane,
    run_plane,
    run_abs,
    run_abs,
};

#undef FXC_CPU_TWO_FORMS
