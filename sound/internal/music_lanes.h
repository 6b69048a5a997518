// The two widths at which the channel renders and the mix work on several values at once: four
// 32-bit lanes in the SSE2 registers of every x86-64 processor, and eight in the AVX2 registers,
// taken where the processor has them (mus_wide_vectors_usable). Each width is a record of the same
// operations, so that a renderer or the mix is one function template over either.
//
// The compilers let a function run AVX2 instructions only when the function itself is compiled
// for AVX2, and the eight-lane form of a template must be while the four-lane form must not be.
// So a template over the lanes is instantiated for eight lanes explicitly, with the target
// attribute (`template MUS_EIGHT_LANE_TARGET int f<MusicEightLanes>(...);`), and for four lanes
// implicitly, with the default target.
#pragma once

#if defined(__SSE2__)

#include <immintrin.h>

#include <cstdint>

#define MUS_EIGHT_LANE_TARGET __attribute__((target("avx2")))
// The lanes' operations stand for single instructions, as the intrinsics they call do.
#define MUS_FOUR_LANE_OP [[gnu::always_inline]] static inline
#define MUS_EIGHT_LANE_OP [[gnu::always_inline, gnu::target("avx2")]] static inline

// Floats take +, - and * directly (the compilers' vector extensions); the 32-bit integers and the
// 16-bit samples go through the operations below.
struct MusicFourLanes {
  static constexpr int kLanes = 4;
  static constexpr int kSamples = 2 * kLanes;  // 16-bit samples in one register
  using Floats = __m128;
  using Ints = __m128i;

  MUS_FOUR_LANE_OP Floats floats(float value) { return _mm_set1_ps(value); }
  MUS_FOUR_LANE_OP Floats load(const float* from) { return _mm_loadu_ps(from); }
  MUS_FOUR_LANE_OP void store(float* to, Floats values) { _mm_storeu_ps(to, values); }
  MUS_FOUR_LANE_OP Ints truncate(Floats values) { return _mm_cvttps_epi32(values); }
  MUS_FOUR_LANE_OP Floats to_floats(Ints values) { return _mm_cvtepi32_ps(values); }

  MUS_FOUR_LANE_OP Ints ints(int32_t value) { return _mm_set1_epi32(value); }
  MUS_FOUR_LANE_OP Ints counting() { return _mm_setr_epi32(0, 1, 2, 3); }  // 0, 1, 2 ... in lane order
  MUS_FOUR_LANE_OP Ints add(Ints a, Ints b) { return _mm_add_epi32(a, b); }
  MUS_FOUR_LANE_OP Ints sub(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
  // v / 2 rounded toward zero, as v x 0.5 truncated gives.
  MUS_FOUR_LANE_OP Ints halve(Ints v) { return _mm_srai_epi32(_mm_add_epi32(v, _mm_srli_epi32(v, 31)), 1); }
  MUS_FOUR_LANE_OP void store_indices(uint32_t* to, Ints values) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), values);
  }

  // Lane k takes the pair at `at[index[k]]`: its first float into `first`, its second into
  // `second`. A pair has the size of a double, so one load reads it whole.
  MUS_FOUR_LANE_OP void pairs(const double* at, const uint32_t* index, Floats* first, Floats* second) {
    const __m128 low = two_pairs(at, index[0], index[1]);
    const __m128 high = two_pairs(at, index[2], index[3]);
    *first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    *second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  }
  MUS_FOUR_LANE_OP __m128 two_pairs(const double* at, uint32_t a, uint32_t b) {
    return _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(at + a)), reinterpret_cast<const __m64*>(at + b));
  }

  // The frames (left, right) of every lane in lane order, each side saturated to 16 bits.
  MUS_FOUR_LANE_OP void store_frames(int16_t* to, Ints left, Ints right) {
    const __m128i frames =
        _mm_packs_epi32(_mm_unpacklo_epi32(left, right), _mm_unpackhi_epi32(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), frames);
  }

  MUS_FOUR_LANE_OP Ints samples(int16_t value) { return _mm_set1_epi16(value); }
  MUS_FOUR_LANE_OP Ints load_samples(const int16_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  }
  MUS_FOUR_LANE_OP void store_samples(int16_t* to, Ints values) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), values);
  }
  // The saturated 16-bit sum, raised to `floor` where it lies below.
  MUS_FOUR_LANE_OP Ints add_samples(Ints sum, Ints samples, Ints floor) {
    return _mm_max_epi16(_mm_adds_epi16(sum, samples), floor);
  }
};

// The same operations on eight lanes. The AVX2 instructions work on two halves of four lanes
// each; the pairs are loaded so that the halves' shuffles and packs leave every lane in order.
struct MusicEightLanes {
  static constexpr int kLanes = 8;
  static constexpr int kSamples = 2 * kLanes;
  using Floats = __m256;
  using Ints = __m256i;

  MUS_EIGHT_LANE_OP Floats floats(float value) { return _mm256_set1_ps(value); }
  MUS_EIGHT_LANE_OP Floats load(const float* from) { return _mm256_loadu_ps(from); }
  MUS_EIGHT_LANE_OP void store(float* to, Floats values) {
    _mm256_storeu_ps(to, values);
  }
  MUS_EIGHT_LANE_OP Ints truncate(Floats values) { return _mm256_cvttps_epi32(values); }
  MUS_EIGHT_LANE_OP Floats to_floats(Ints values) { return _mm256_cvtepi32_ps(values); }

  MUS_EIGHT_LANE_OP Ints ints(int32_t value) { return _mm256_set1_epi32(value); }
  MUS_EIGHT_LANE_OP Ints counting() {
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  }
  MUS_EIGHT_LANE_OP Ints add(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
  MUS_EIGHT_LANE_OP Ints sub(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
  MUS_EIGHT_LANE_OP Ints halve(Ints v) {
    return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_srli_epi32(v, 31)), 1);
  }
  MUS_EIGHT_LANE_OP void store_indices(uint32_t* to, Ints values) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to), values);
  }

  // Fetched one by one into the two halves (the processor's own gather instruction was the
  // slower here): lanes 0, 1, 4, 5 into one register and 2, 3, 6, 7 into the other.
  MUS_EIGHT_LANE_OP void pairs(const double* at, const uint32_t* index, Floats* first,
                                          Floats* second) {
    const __m256 low = _mm256_insertf128_ps(
        _mm256_castps128_ps256(MusicFourLanes::two_pairs(at, index[0], index[1])),
        MusicFourLanes::two_pairs(at, index[4], index[5]), 1);
    const __m256 high = _mm256_insertf128_ps(
        _mm256_castps128_ps256(MusicFourLanes::two_pairs(at, index[2], index[3])),
        MusicFourLanes::two_pairs(at, index[6], index[7]), 1);
    *first = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    *second = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  }

  MUS_EIGHT_LANE_OP void store_frames(int16_t* to, Ints left, Ints right) {
    const __m256i frames =
        _mm256_packs_epi32(_mm256_unpacklo_epi32(left, right), _mm256_unpackhi_epi32(left, right));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), frames);
  }

  MUS_EIGHT_LANE_OP Ints samples(int16_t value) { return _mm256_set1_epi16(value); }
  MUS_EIGHT_LANE_OP Ints load_samples(const int16_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  }
  MUS_EIGHT_LANE_OP void store_samples(int16_t* to, Ints values) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), values);
  }
  MUS_EIGHT_LANE_OP Ints add_samples(Ints sum, Ints samples, Ints floor) {
    return _mm256_max_epi16(_mm256_adds_epi16(sum, samples), floor);
  }
};

#endif
