// A small CPU interpreter of the shader assembly the effect runtime translates, written from
// Direct3D's instruction definitions, so tests can predict what the GPU programs must give.
// Vertex rules: one vs.1.1 instruction a line, swizzles, masks, negation, c[a0.x + n].
// Pixel rules: ps.1.4 arithmetic with source and instruction modifiers, co-issue ("+"), texcrd
// and texld of one solid colour per stage, constants within [-1, 1], results within [-8, 8].
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Runs vertex or pixel shader assembly on the CPU, line by line, over a map of named registers. A
// test sets the pixel flag, the input registers and the stage colours, calls run, and reads the
// outputs from the same map. Each line is split by execute, which gets operands through read and
// arithmetic from compute; the result then waits in a pending list until flush writes it through
// its mask. Registers and a0 outlive a run, so a second program starts from what the first left.
struct Vec4 {
  float v[4] = {0, 0, 0, 0};
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
};

inline Vec4 vec4(float x, float y, float z, float w) {
  Vec4 r;
  r[0] = x, r[1] = y, r[2] = z, r[3] = w;
  return r;
}

class ShaderMachine {
 public:
  // Chooses the pixel rules: constants are clamped as they are read and arithmetic results before
  // they are stored. It must be set before run.
  bool pixel = false;
  std::map<std::string, Vec4> registers;  // "r0", "c5", "v3", "oPos", "oD0", "t0" ...
  Vec4 stage_colour[4];                   // what texld of a stage samples
  int a0 = 0;

  // A name not yet in the map is added as four zeros, so the same call sets inputs and reads
  // outputs, and an output never written reads as zero.
  Vec4& reg(const std::string& name) { return registers[name]; }

  // Runs the instruction lines (no version line, no dcl, no def).
  void run(const std::string& program) {
    std::istringstream lines(program);
    std::string line;
    // Results computed but not yet visible to reads: those of one instruction and of the "+" lines
    // paired with it.
    std::vector<std::pair<std::string, Vec4>> pending;
    while (std::getline(lines, line)) {
      line = trim(line);
      if (line.empty() || line == "phase" || line.rfind("dcl", 0) == 0) continue;
      bool coissue = line[0] == '+';
      if (coissue) line = trim(line.substr(1));
      // An ordinary line first commits the results before it. A "+" line does not, so it reads the
      // registers as its partner saw them: after "mov r0.rgb, r1", a "+mov r0.a, r0.b" takes the
      // old blue. Flushing after execute instead would hide each result from the next line.
      if (!coissue) flush(&pending);
      execute(line, &pending);
    }
    // The last instruction has no line after it to commit its result.
    flush(&pending);
  }

 private:
  static std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
  }

  static int component(char c) {
    switch (c) {
      case 'x':
      case 'r': return 0;
      case 'y':
      case 'g': return 1;
      case 'z':
      case 'b': return 2;
      default: return 3;
    }
  }

  // The register a source or destination names, with c[a0.x+n] resolved.
  std::string base_name(std::string s) {
    // With a0 at 3, c[a0.x+2] becomes "c5", and c[a0.x] becomes "c3". The name is built when the
    // operand is read, so it follows the current a0.
    if (s.rfind("c[", 0) == 0) {
      std::string inside = s.substr(2, s.find(']') - 2);
      int n = 0;
      size_t plus = inside.find('+');
      if (plus != std::string::npos) n = atoi(inside.substr(plus + 1).c_str());
      return "c" + std::to_string(a0 + n);
    }
    return s;
  }

  // Peels the operand from the outside in: sign or "1-", then swizzle, then modifier, leaving the
  // register name. "-r0_bx2.a" gives negate, "a", bx2 and "r0"; an alpha of 0.75 becomes 0.5 by
  // bx2 and -0.5 by the sign, in all four components.
  Vec4 read(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    bool negate = false, complement = false;
    if (s[0] == '-') negate = true, s = s.substr(1);
    if (s.rfind("1-", 0) == 0) complement = true, s = s.substr(2);
    std::string swizzle;
    size_t dot = s.rfind('.');
    size_t bracket = s.find(']');
    // A dot before the closing bracket belongs to a0.x, not to a swizzle: c[a0.x+5] has none,
    // c[a0.x+5].y has "y".
    if (dot != std::string::npos && (bracket == std::string::npos || dot > bracket)) {
      swizzle = s.substr(dot + 1);
      s = s.substr(0, dot);
    }
    bool bias = false, bx2 = false, x2 = false;
    size_t underscore = s.find('_');
    if (underscore != std::string::npos) {
      std::string m = s.substr(underscore + 1);
      bias = m == "bias", bx2 = m == "bx2", x2 = m == "x2";
      s = s.substr(0, underscore);
    }
    std::string name = base_name(s);
    Vec4 value = registers[name];
    if (name[0] == 'c' && (pixel || !registers.count(name))) {
      if (!registers.count(name)) value = Vec4{};  // out of range reads zero
      if (pixel)
        for (int i = 0; i < 4; i++) value[i] = std::clamp(value[i], -1.0f, 1.0f);
    }
    Vec4 out = value;
    // A short swizzle repeats its last letter, so ".xy" reads x, y, y, y and ".w" fills all four.
    // It copies from value rather than in place, since a swap such as ".yx" would otherwise read a
    // component already replaced.
    if (!swizzle.empty())
      for (int i = 0; i < 4; i++)
        out[i] = value[component(swizzle[std::min<size_t>(i, swizzle.size() - 1)])];
    // Negation comes last, so it applies to the modified value and not to the register's.
    for (int i = 0; i < 4; i++) {
      float x = out[i];
      if (complement) x = 1.0f - x;
      if (bias) x -= 0.5f;
      if (bx2) x = 2.0f * (x - 0.5f);
      if (x2) x *= 2.0f;
      out[i] = negate ? -x : x;
    }
    return out;
  }

  static float scalar_rsq(float x) {
    x = std::fabs(x);
    return x == 1.0f ? 1.0f : x == 0.0f ? FLT_MAX : 1.0f / std::sqrt(x);
  }

  // A source of a scalar instruction: its replicated component, w without a swizzle.
  float read_scalar(const std::string& s) {
    bool swizzled = s.find('.') != std::string::npos;
    Vec4 v = read(s);
    // A one-letter swizzle has been spread over all components by read, so the first one holds it.
    return swizzled ? v[0] : v[3];
  }

  Vec4 compute(const std::string& op, const std::vector<std::string>& src) {
    // Sources the instruction does not have stay zero, so the three-argument lambdas below can
    // serve one- and two-source instructions too.
    Vec4 a = src.size() > 0 ? read(src[0]) : Vec4{};
    Vec4 b = src.size() > 1 ? read(src[1]) : Vec4{};
    Vec4 c = src.size() > 2 ? read(src[2]) : Vec4{};
    Vec4 r;
    auto each = [&](auto f) {
      for (int i = 0; i < 4; i++) r[i] = f(a[i], b[i], c[i]);
    };
    // At the boundaries, cnd takes its third source when the first is exactly 0.5, while cmp takes
    // its second when the first is exactly 0. An instruction no branch matches gives four zeros.
    if (op == "mov")
      each([](float x, float, float) { return x; });
    else if (op == "add")
      each([](float x, float y, float) { return x + y; });
    else if (op == "sub")
      each([](float x, float y, float) { return x - y; });
    else if (op == "mul")
      each([](float x, float y, float) { return x * y; });
    else if (op == "mad")
      each([](float x, float y, float z) { return x * y + z; });
    else if (op == "slt")
      each([](float x, float y, float) { return x < y ? 1.0f : 0.0f; });
    else if (op == "sge")
      each([](float x, float y, float) { return x >= y ? 1.0f : 0.0f; });
    else if (op == "min")
      each([](float x, float y, float) { return std::min(x, y); });
    else if (op == "max")
      each([](float x, float y, float) { return std::max(x, y); });
    else if (op == "frc")
      each([](float x, float, float) { return x - std::floor(x); });
    else if (op == "lrp")
      each([](float x, float y, float z) { return x * y + (1 - x) * z; });
    else if (op == "cnd")
      each([](float x, float y, float z) { return x > 0.5f ? y : z; });
    else if (op == "cmp")
      each([](float x, float y, float z) { return x >= 0 ? y : z; });
    else if (op == "dp3")
      r = splat(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    else if (op == "dp4")
      r = splat(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    else if (op == "rsq")
      r = splat(scalar_rsq(read_scalar(src[0])));
    else if (op == "rcp") {
      float x = read_scalar(src[0]);
      r = splat(x == 1.0f ? 1.0f : x == 0.0f ? FLT_MAX : 1.0f / x);
    } else if (op == "exp")
      r = splat(std::exp2(read_scalar(src[0])));
    else if (op == "log") {
      float x = std::fabs(read_scalar(src[0]));
      r = splat(x == 0 ? -FLT_MAX : std::log2(x));
    } else if (op == "expp") {
      // For an input of 2.5 this gives 4 (two to the floor), 0.5 (the fraction), about 5.657 (the
      // full power) and 1.
      float w = read_scalar(src[0]), f = std::floor(w);
      r = vec4(std::exp2(f), w - f, std::exp2(w), 1);
    } else if (op == "logp") {
      float x = std::fabs(read_scalar(src[0]));
      int e = 0;
      // frexp gives a mantissa in [0.5, 1) but the instruction wants [1, 2), hence the shifted
      // exponent and doubled mantissa: 12 is 0.75 * 2^4, which gives 3 and 1.5.
      float m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
      r = x == 0 ? vec4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1)
                 : vec4(static_cast<float>(e - 1), m * 2, std::log2(x), 1);
    } else if (op == "lit") {
      // The specular term needs both x and y above zero. An input of (0.5, 0.5, 0, 2) gives (1,
      // 0.5, 0.25, 1); with x at 0 or below, only the ones remain.
      r = vec4(1, 0, 0, 1);
      float power = std::clamp(a[3], -127.9961f, 127.9961f);
      if (a[0] > 0) {
        r[1] = a[0];
        if (a[1] > 0) r[2] = std::pow(a[1], power);
      }
    } else if (op == "dst")
      r = vec4(1, a[1] * b[1], a[2], b[3]);
    else if (op[0] == 'm' && op.size() == 4 && op[2] == 'x') {
      // The name holds the sizes: m4x3 with c5 takes four-component dot products with c5, c6 and
      // c7 and leaves the fourth result zero.
      int width = op[1] - '0', rows = op[3] - '0';
      std::string first = base_name(src[1]);
      int index = atoi(first.c_str() + 1);
      std::string file(1, first[0]);
      for (int row = 0; row < rows; row++) {
        Vec4 m = registers[file + std::to_string(index + row)];
        float sum = 0;
        for (int i = 0; i < width; i++) sum += a[i] * m[i];
        r[row] = sum;
      }
    }
    return r;
  }

  static Vec4 splat(float x) { return vec4(x, x, x, x); }

  void execute(const std::string& line, std::vector<std::pair<std::string, Vec4>>* pending) {
    size_t space = line.find_first_of(" \t");
    std::string op = line.substr(0, space);
    std::vector<std::string> operands;
    std::stringstream rest(line.substr(space + 1));
    std::string word;
    while (std::getline(rest, word, ',')) operands.push_back(trim(word));
    int scale = 0;
    bool saturate = false;
    size_t underscore;
    // Strips suffixes from the right until the bare name is left for compute: mul_x2_sat sets
    // saturate, then scale 2, and leaves "mul". A division is kept as a negative scale, so _d2 is
    // -2.
    while ((underscore = op.rfind('_')) != std::string::npos) {
      std::string m = op.substr(underscore + 1);
      if (m == "sat")
        saturate = true;
      else if (m[0] == 'x')
        scale = m[1] - '0';
      else if (m[0] == 'd')
        scale = -(m[1] - '0');
      op = op.substr(0, underscore);
    }
    std::string destination = operands[0];
    std::vector<std::string> sources(operands.begin() + 1, operands.end());
    if (destination.rfind("a0", 0) == 0) {
      // Rounds down, not toward zero, so -0.5 selects -1. The address register is set at once
      // instead of waiting in the pending list.
      a0 = static_cast<int>(std::floor(read(sources[0])[0]));
      return;
    }
    // Matrix instructions write as many components as they have rows unless masked.
    bool matrix = op.size() == 4 && op[0] == 'm' && op[2] == 'x';
    if (matrix && destination.find('.') == std::string::npos)
      destination += std::string(".xyzw").substr(0, 1 + (op[3] - '0'));
    Vec4 result;
    if (op == "texcrd") {
      Vec4 t = read(sources[0]);
      result = vec4(t[0], t[1], t[2], 1);
      for (float& x : result.v) x = std::clamp(x, -8.0f, 8.0f);
    } else if (op == "texld") {
      // The stage comes from the destination's number, not from the coordinate source: texld r2,
      // t0 samples stage 2.
      result = stage_colour[destination[1] - '0'];
    } else {
      result = compute(op, sources);
      // Scaling comes before the clamp: 0.7 with _x2_sat is 1.4 and then 1, where clamping first
      // would leave 1.4.
      for (float& x : result.v) {
        if (scale > 0) x *= static_cast<float>(scale);   // _x2, _x4, _x8
        if (scale < 0) x /= static_cast<float>(-scale);  // _d2, _d4, _d8
        if (pixel) x = std::clamp(x, saturate ? 0.0f : -8.0f, saturate ? 1.0f : 8.0f);
      }
    }
    pending->push_back({destination, result});
  }

  void flush(std::vector<std::pair<std::string, Vec4>>* pending) {
    for (auto& [destination, value] : *pending) {
      std::string name = destination, mask = "xyzw";
      size_t dot = destination.find('.');
      if (dot != std::string::npos)
        name = destination.substr(0, dot), mask = destination.substr(dot + 1);
      Vec4& target = registers[name];
      // The mask picks the same component on both sides, so a write to r1.y takes the result's y
      // and leaves r1's other components as they were. Paired colour and alpha writes to one
      // register rely on this.
      for (char m : mask) target[component(m)] = value[component(m)];
    }
    pending->clear();
  }
};
