// The two widths at which the channel renders and the mix work on several values at once: four
// 32-bit lanes in the SSE2 registers of every x86-64 processor, and eight in the AVX2 registers,
// taken where the processor has them (mus_wide_vectors_usable). A renderer or the mix is one
// function template over either width: its arithmetic is written on the lanes directly (the
// compilers' vector extensions, where a scalar in an operation with lanes stands for every lane,
// and __builtin_convertvector truncates floats toward zero), and what has no such form is one of
// the few operations below, the same at both widths.
//
// The compilers let a function run AVX2 instructions only when the function itself is compiled
// for AVX2, and the eight-lane form of a template must be while the four-lane form must not be.
// So a template over the lanes is instantiated for eight lanes explicitly, with the target
// attribute (`template MUS_EIGHT_LANE_TARGET int f<MusicEightLanes>(...);`), and for four lanes
// implicitly, with the default target. The architecture test holds every AVX2 instruction of the
// libraries to those eight-lane forms.
#pragma once

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstdint>

#define MUS_EIGHT_LANE_TARGET __attribute__((target("avx2")))

// A pair of interpolation values has the size of a double, so one load reads it whole; lanes
// k and k + 1 take theirs into one register. The indices are never negative: taken unsigned,
// they address the pairs with no widening.
[[gnu::always_inline]] inline __m128 mus_two_pairs(const float* pairs, uint32_t a, uint32_t b) {
  const double* at = reinterpret_cast<const double*>(pairs);
  return _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(at + a)), reinterpret_cast<const __m64*>(at + b));
}

struct MusicFourLanes {
  static constexpr int kLanes = 4;
  typedef float Floats __attribute__((vector_size(16)));
  typedef int32_t Ints __attribute__((vector_size(16)));
  typedef int16_t Samples __attribute__((vector_size(16)));  // two a lane

  // Lane k takes the pair at pairs[2 index[k]]: its first value into `first`, its second into
  // `second`.
  [[gnu::always_inline]] static void pairs(const float* pairs, Ints index, Floats* first,
                                           Floats* second) {
    const __m128 low = mus_two_pairs(pairs, index[0], index[1]);
    const __m128 high = mus_two_pairs(pairs, index[2], index[3]);
    *first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    *second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  }

  // The frames (left, right) of the lanes in lane order, each side saturated to 16 bits.
  [[gnu::always_inline]] static void store_frames(int16_t* to, Ints left, Ints right) {
    const __m128i l = __m128i(left), r = __m128i(right);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r)));
  }

  // Each sum saturated to 16 bits, and raised to -32767 where it lies below.
  [[gnu::always_inline]] static Samples add_samples(Samples sum, Samples more) {
    return Samples(
        _mm_max_epi16(_mm_adds_epi16(__m128i(sum), __m128i(more)), _mm_set1_epi16(-32767)));
  }
};

// The AVX2 instructions work on two halves of four lanes each: the pairs of lanes 0, 1, 4, 5 are
// fetched into one register and those of 2, 3, 6, 7 into the other (one by one: the processor's
// own gather instruction was the slower here), so that the halves' shuffles, like their packs,
// leave every lane in order.
struct MusicEightLanes {
  static constexpr int kLanes = 8;
  typedef float Floats __attribute__((vector_size(32)));
  typedef int32_t Ints __attribute__((vector_size(32)));
  typedef int16_t Samples __attribute__((vector_size(32)));

  [[gnu::always_inline, gnu::target("avx2")]] static void pairs(const float* pairs, Ints index,
                                                                Floats* first, Floats* second) {
    const __m256 low = _mm256_set_m128(mus_two_pairs(pairs, index[4], index[5]),
                                       mus_two_pairs(pairs, index[0], index[1]));
    const __m256 high = _mm256_set_m128(mus_two_pairs(pairs, index[6], index[7]),
                                        mus_two_pairs(pairs, index[2], index[3]));
    *first = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    *second = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  }

  [[gnu::always_inline, gnu::target("avx2")]] static void store_frames(int16_t* to, Ints left,
                                                                       Ints right) {
    const __m256i l = __m256i(left), r = __m256i(right);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(to),
        _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r)));
  }

  [[gnu::always_inline, gnu::target("avx2")]] static Samples add_samples(Samples sum,
                                                                         Samples more) {
    return Samples(_mm256_max_epi16(_mm256_adds_epi16(__m256i(sum), __m256i(more)),
                                    _mm256_set1_epi16(-32767)));
  }
};

#endif
