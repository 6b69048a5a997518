// Decoding one 576 x 1050 RGBA playfield-like picture (gradients, shapes and noise), written once
// by libpng at its default settings, with img_load_image and with libpng, in one run; prints both
// times and their ratio.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "imaging/imaging.h"
#include "tools/writers/bench_inputs.h"
#include "tools/writers/png_writer.h"

namespace {

// Two benchmarks decode the same PNG to RGBA and compare the result with the picture it was
// written from, so wrong pixels end in an error instead of a time. They share one Fixture, made on
// first use, which owns the temporary folder, the file and the expected pixels. main asks for it
// first to print the file's size, then runs both benchmarks and exits with 1 unless each left a
// time in the reporter.
constexpr int WIDTH = bench_inputs::PLAYFIELD_WIDTH;
constexpr int HEIGHT = bench_inputs::PLAYFIELD_HEIGHT;

// Decodes with libpng's row interface into a new malloc'd RGBA buffer, as a loader handing out a
// picture would; null when the picture did not come out whole.
uint8_t* libpng_read_rgba(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Assigned after setjmp and read after a longjmp, so it has to be volatile; otherwise its value
  // in the error branch would be indeterminate. If the header already fails it is still null,
  // which free accepts.
  uint8_t* volatile pixels = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    std::free(pixels);
    return nullptr;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const size_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // No conversions are requested, so 4 bytes per pixel holds only for an 8-bit RGBA file such as
  // the fixture's. A row is then 576 * 4 = 2304 bytes, and row 2 starts at byte 4608.
  pixels = static_cast<uint8_t*>(std::malloc(width * height * 4));
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) rows[y] = pixels + y * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return pixels;
}

struct Fixture {
  // Members initialise in declaration order and base and file are built from folder, so it must
  // stay ahead of them. The process id keeps concurrent runs in separate folders.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velloran_png_bench_" + std::to_string(getpid()));
  std::vector<uint8_t> pixels = bench_inputs::playfield_picture();
  std::string base = (folder / "playfield").string();
  std::string file = base + ".png";
  Fixture() {
    std::filesystem::create_directories(folder);
    libpng_write(file, WIDTH, HEIGHT, PNG_COLOR_TYPE_RGBA, pixels);
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_img_load_image(benchmark::State& state) {
  Fixture& f = fixture();
  bool same = false;
  for (auto _ : state) {
    ImageRecord record = {nullptr, 0, 0, 0, 0};
    img_load_image(&record, f.base.c_str());
    benchmark::DoNotOptimize(record.pixels);
    // The compare and the free lie inside the timed loop in both benchmarks, so both times carry
    // them.
    same = record.pixels && record.width == WIDTH && record.height == HEIGHT &&
           std::equal(f.pixels.begin(), f.pixels.end(), record.pixels);
    std::free(record.pixels);
  }
  if (!same) state.SkipWithError("decoded pixels differ");
}

void BM_libpng_read(benchmark::State& state) {
  Fixture& f = fixture();
  bool same = false;
  for (auto _ : state) {
    uint8_t* pixels = libpng_read_rgba(f.file);
    benchmark::DoNotOptimize(pixels);
    same = pixels && std::equal(f.pixels.begin(), f.pixels.end(), pixels);
    std::free(pixels);
  }
  if (!same) state.SkipWithError("decoded pixels differ");
}

BENCHMARK(BM_img_load_image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_read)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Fixture& f = fixture();
  std::printf("%d x %d RGBA picture, libpng file %ju bytes\n", WIDTH, HEIGHT,
              static_cast<uintmax_t>(std::filesystem::file_size(f.file)));
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A run that ended in an error leaves no figure, so its time reads 0 and the comparison counts
  // as not measured.
  const double ours = reporter.time("BM_img_load_image");
  const double theirs = reporter.time("BM_libpng_read");
  const bool measured =
      bench_print_ratio(ours > 0 && theirs > 0,
                        bench_text("reading a %d x %d PNG (time, lower is better)", WIDTH, HEIGHT),
                        bench_text("img_load_image %.2f ms", ours),
                        bench_text("libpng %.2f ms", theirs), ours / theirs);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
