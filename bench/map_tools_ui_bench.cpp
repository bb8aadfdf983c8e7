// The map editor's tools on a 6000 x 4000 photograph, each including its recomposition and
// the repaint of what changed (the view fitted to 860 x 545, as a large picture opens): a fill
// of 12 megapixels, a magic wand over 12 megapixels at tolerance 32, a polygon of about 12
// megapixels; then undo and redo of each, with 5,000 strokes in the log before them. Beside
// them a memcpy of the whole 24-bit raster, the yardstick of the goals (operation <= 4x,
// undo and redo <= 2x). Counters: the pixels changed and the bytes kept to undo them. Last, a
// worst case: a wand whose area has a million separate runs.
#include "project/compose.h"
#include "project/image_area_widget.h"
#include "project/map_editor.h"
#include "project/palette.h"
#include "project/zoom.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kViewWidth = 860, kViewHeight = 545;

// Left half noisy grey about 100, right half noisy grey about 200: the wand at tolerance 32
// from the left takes exactly the left half. The map is black on the left and colour 9 on the
// right, so a fill on the left takes 12 megapixels too.
struct Scene {
    common::Raster source{kWidth, kHeight}, map{kWidth, kHeight}, display{kWidth, kHeight};
    project::MapEditor editor;
    project::ImageArea area;
    QImage screen;
    explicit Scene(bool comb = false) {
        std::mt19937 rng(3);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* s = source.row(y);
            for (int x = 0; x < kWidth; ++x) {
                int base = x < kWidth / 2 ? 100 : 200;
                // The worst case: teeth 12 pixels wide joined by a full row every 16 rows.
                if (comb) base = (x % 24 < 12 || y % 16 == 0) ? 100 : 200;
                for (int i = 0; i < 3; ++i)
                    s[3 * x + i] = std::uint8_t(base - 12 + int(rng() % 25));
            }
            for (int x = kWidth / 2; x < kWidth; ++x)
                map.setPixel(x, y, project::paletteColors[9]);
        }
        editor.reset(map);
        // 5,000 short strokes on the right half fill the log.
        for (int s = 0; s < 5000; ++s) {
            int x = 3100 + (s * 7919) % 2800, y = (s * 104729) % kHeight;
            editor.beginStroke(1 + s % 199, 3 + s % 28, x, y);
            for (int p = 0; p < 30; ++p)
                editor.lineTo(map, x += 3, y += (p % 3) - 1);
        }
        project::composeView(source, map, display, project::View::SourceAndMask, 12,
                             source.bounds());
        area.setRaster(&display);
        area.setZoom(project::fitZoom(kWidth, kHeight, kViewWidth, kViewHeight));
        screen = QImage(area.size(), QImage::Format_RGB32);
    }
    // Recompose and repaint what changed, as the main window does.
    void show(const common::PixelRect& changed) {
        if (editor.changedRows().empty())
            project::composeView(source, map, display, project::View::SourceAndMask, 12, changed);
        for (const project::PixelSpan& row : editor.changedRows())
            project::composeView(source, map, display, project::View::SourceAndMask, 12,
                                 {row.x, row.y, row.length, 1});
        const QRect dirty = area.widgetRectOf(changed);
        area.render(&screen, dirty.topLeft(), QRegion(dirty), QWidget::DrawChildren);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// An eight-cornered house of about 12 megapixels.
const std::vector<project::PixelPoint> kHouse = {{800, 1400},  {3000, 150},  {5200, 1400},
                                                 {5200, 3900}, {3600, 3900}, {3600, 2800},
                                                 {2400, 2800}, {2400, 3900}};

common::PixelRect operate(Scene& s, int tool) {
    switch (tool) {
    case 0:
        return s.editor.fill(s.map, 12, 10, 10);
    case 1:
        return s.editor.wand(s.map, s.source, 12, 32, 10, 10);
    default:
        return s.editor.polygon(s.map, 40, kHouse);
    }
}

const char* const kNames[] = {"fill", "wand", "polygon"};

void count(benchmark::State& state, Scene& s, const common::Raster& before) {
    long long changed = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            changed += before.pixel(x, y) != s.map.pixel(x, y);
    state.counters["changed_MP"] = double(changed) / 1e6;
    state.counters["undo_KB"] = double(s.editor.lastEntryBytes()) / 1024.0;
    state.counters["old_pixels_MB"] = double(changed) * 3 / (1024.0 * 1024.0);
}

void BM_MemcpyOfTheRaster(benchmark::State& state) {
    Scene& s = scene();
    common::Raster copy(kWidth, kHeight);
    for (auto _ : state) {
        std::memcpy(copy.data(), s.map.data(), s.map.byteSize());
        benchmark::ClobberMemory();
    }
}

void BM_Operation(benchmark::State& state) {
    Scene& s = scene();
    const int tool = int(state.range(0));
    const common::Raster before = s.map;
    for (auto _ : state) {
        s.show(operate(s, tool));
        state.PauseTiming();
        s.show(s.editor.undo(s.map));
        state.ResumeTiming();
    }
    operate(s, tool);
    count(state, s, before);
    state.SetLabel(kNames[tool]);
    s.show(s.editor.undo(s.map));
}

void BM_Undo(benchmark::State& state) {
    Scene& s = scene();
    const int tool = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.show(operate(s, tool));
        state.ResumeTiming();
        s.show(s.editor.undo(s.map));
    }
    state.SetLabel(kNames[tool]);
}

void BM_Redo(benchmark::State& state) {
    Scene& s = scene();
    const int tool = int(state.range(0));
    s.show(operate(s, tool));
    s.show(s.editor.undo(s.map));
    for (auto _ : state) {
        s.show(s.editor.redo(s.map));
        state.PauseTiming();
        s.show(s.editor.undo(s.map));
        state.ResumeTiming();
    }
    state.SetLabel(kNames[tool]);
}

void BM_WandWorstCaseAMillionRuns(benchmark::State& state) {
    static Scene comb(true);
    const common::Raster before = comb.map;
    for (auto _ : state) {
        comb.show(comb.editor.wand(comb.map, comb.source, 12, 32, 0, 0));
        state.PauseTiming();
        comb.show(comb.editor.undo(comb.map));
        state.ResumeTiming();
    }
    comb.editor.wand(comb.map, comb.source, 12, 32, 0, 0);
    count(state, comb, before);
    state.SetLabel("wand, comb");
    comb.show(comb.editor.undo(comb.map));
}

} // namespace

BENCHMARK(BM_MemcpyOfTheRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Operation)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WandWorstCaseAMillionRuns)->Unit(benchmark::kMillisecond);
