// Helpers of the effect compiler tests: a heap context that is built and released with the
// test, the lines of a line list, and a translation of a description text.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/compile_context.h"
#include "effects/effect_text.h"
#include "effects/translate.h"

struct ContextDeleter {
    void operator()(EffectCompileContext* context) const {
        fxc_free_context(context);
        std::free(context);
    }
};
using ContextPtr = std::unique_ptr<EffectCompileContext, ContextDeleter>;

inline ContextPtr new_context() {
    auto* context = static_cast<EffectCompileContext*>(std::malloc(sizeof(EffectCompileContext)));
    fxc_init_context(context);
    fxc_reset_context(context);
    return ContextPtr(context);
}

inline std::vector<std::string> lines_of(const EffectLineList& list) {
    std::vector<std::string> lines;
    for (EffectLine* line = list.head; line; line = line->next) lines.push_back(line->text);
    return lines;
}

// Capability bits of a device that has every capability, and of one that has none.
constexpr uint32_t ALL_CAPS = FXC_CAP_MULTITEXTURE | FXC_CAP_DOT3 | FXC_CAP_PS14 | FXC_CAP_PS20;
constexpr uint32_t NO_CAPS = 0;

struct Translated {
    ContextPtr context;
    bool ok;
    std::string text;  // the joined effect text, empty when the translation failed
};

inline Translated translate(const std::string& description, uint32_t caps = NO_CAPS) {
    Translated t{new_context(), false, {}};
    t.ok = fxc_translate_description(description.c_str(), t.context.get(), FXC_TARGET_D3D9 | FXC_DECL_IN_ASM | caps);
    if (t.ok) {
        char* text = fxc_join_effect_text(t.context.get());
        t.text = text;
        std::free(text);
    }
    return t;
}

// The lines of a text, without their line feeds and with leading blanks removed.
inline std::vector<std::string> trimmed_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t first = line.find_first_not_of(' ');
        lines.push_back(first == std::string::npos ? std::string() : line.substr(first));
        start = end + 1;
    }
    return lines;
}
