// In place of the engine's calls, recorders of what the font code asks of the engine: render
// states, textures made and released (with a copy of their pixels), binds and sprites, in call
// order. Installed for the life of one RecordingEngine; options read from a small map (absent
// unless set).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "fonts/internal/font_engine.h"

namespace fixtures {

struct RecordedTexture {
  int32_t slot, width, height, flags;
  std::vector<uint8_t> pixels;  // source_width x source_height RGBA
  int32_t source_width, source_height;
};

struct RecordedSprite {
  float x, y, width, height, u0, v0, u1, v1, r, g, b, a;
  bool rgba;
  int32_t bound_slot;  // the slot bound when it was queued
};

struct RecordedCall {
  enum Kind { STATE, CREATE, FREE, BIND, SPRITE } kind;
  int32_t a, b;  // state: category and value; create, free, bind: the slot
};

struct RecordingEngine {
  std::vector<RecordedCall> calls;
  std::vector<RecordedTexture> textures;
  std::vector<int32_t> freed;
  std::vector<RecordedSprite> sprites;
  std::map<std::string, int32_t> options;
  int32_t bound = -555;

  static RecordingEngine*& current() {
    static RecordingEngine* engine = nullptr;
    return engine;
  }

  RecordingEngine() {
    current() = this;
    font_engine_calls.set_state = [](int32_t category, EngineContext*, int32_t value) {
      current()->calls.push_back({RecordedCall::STATE, category, value});
      return int32_t{1};
    };
    font_engine_calls.get_option = [](EngineContext*, const char* name) {
      auto found = current()->options.find(name);
      return found == current()->options.end() ? LIB3D_OPTION_ABSENT : found->second;
    };
    font_engine_calls.create_texture_at =
        [](EngineContext*, int32_t slot, int32_t width, int32_t height, const uint8_t* pixels,
           int32_t source_width, int32_t source_height, int32_t flags) {
          const size_t bytes = size_t(source_width) * source_height * 4;
          current()->textures.push_back({slot, width, height, flags,
                                         std::vector<uint8_t>(pixels, pixels + bytes), source_width,
                                         source_height});
          current()->calls.push_back({RecordedCall::CREATE, slot, 0});
        };
    font_engine_calls.free_texture = [](EngineContext*, int32_t slot) {
      current()->freed.push_back(slot);
      current()->calls.push_back({RecordedCall::FREE, slot, 0});
    };
    font_engine_calls.bind_texture = [](EngineContext*, int32_t slot) {
      current()->bound = slot;
      current()->calls.push_back({RecordedCall::BIND, slot, 0});
    };
    font_engine_calls.add_sprite = [](EngineContext*, float x, float y, float w, float h, float u0,
                                      float v0, float u1, float v1, float r, float g, float b) {
      RecordingEngine* e = current();
      e->sprites.push_back({x, y, w, h, u0, v0, u1, v1, r, g, b, 1.0f, false, e->bound});
      e->calls.push_back({RecordedCall::SPRITE, 0, 0});
    };
    font_engine_calls.add_sprite_rgba = [](EngineContext*, float x, float y, float w, float h,
                                           float u0, float v0, float u1, float v1, float r, float g,
                                           float b, float a) {
      RecordingEngine* e = current();
      e->sprites.push_back({x, y, w, h, u0, v0, u1, v1, r, g, b, a, true, e->bound});
      e->calls.push_back({RecordedCall::SPRITE, 0, 0});
    };
  }
  ~RecordingEngine() {
    font_reset_engine_calls();
    current() = nullptr;
  }
  RecordingEngine(const RecordingEngine&) = delete;
  RecordingEngine& operator=(const RecordingEngine&) = delete;

  // The render states set, in order, as (category, value) pairs.
  std::vector<std::pair<int32_t, int32_t>> states() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const RecordedCall& call : calls) {
      if (call.kind == RecordedCall::STATE) out.push_back({call.a, call.b});
    }
    return out;
  }
  void clear() {
    calls.clear();
    sprites.clear();
  }
};

}  // namespace fixtures
