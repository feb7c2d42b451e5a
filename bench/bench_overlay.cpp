// Costs of the overlay's drawing: repainting during a drag, recording undo
// snapshots, and erasing, each on large drawings.
#include "overlay/DrawingCanvasView.h"
#include "overlay/DrawingState.h"
#include "overlay/Eraser.h"
#include "support/ReferenceEraser.h"

#include "support/BenchScale.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

namespace {

constexpr QSize canvasSize(1920, 1080);

// A wandering 100-point pen stroke somewhere on the canvas.
DrawingStroke randomStroke(std::mt19937 &rng, int pointCount = 100) {
    std::uniform_real_distribution<double> x(0, canvasSize.width()), y(0, canvasSize.height()), step(-6, 6);
    std::vector<QPointF> points;
    QPointF p(x(rng), y(rng));
    for (int i = 0; i < pointCount; ++i) {
        points.push_back(p);
        p += QPointF(step(rng), step(rng));
    }
    return DrawingStroke(Color::named(NamedColor::red), 3, DrawingTool::pen, points);
}

StrokeList randomDrawing(int strokeCount, unsigned seed = 7) {
    std::mt19937 rng(seed);
    StrokeList list;
    for (int i = 0; i < strokeCount; ++i)
        list.push_back(std::make_shared<const DrawingStroke>(randomStroke(rng)));
    return list;
}

void sendMouse(QWidget &w, QEvent::Type type, const QPointF &at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Paints whatever the canvas asked to repaint, now.
void flushRepaints(QWidget &w) {
    QApplication::sendPostedEvents(&w, QEvent::UpdateRequest);
}

// One drag event on a canvas over N committed strokes: the point is appended
// to the stroke in progress and the changed part of the canvas is repainted.
void BM_DragRepaint(benchmark::State &state) {
    DrawingState drawing;
    drawing.setStrokes(randomDrawing(int(state.range(0))));
    CanvasInputs inputs;
    inputs.onStrokeCompleted = [](const DrawingStroke &) {}; // the drawing stays as it is
    DrawingCanvasView canvas(drawing, inputs);
    canvas.resize(canvasSize);
    canvas.show();
    QApplication::processEvents();
    flushRepaints(canvas);

    int paints = 0;
    struct PaintCounter : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &paints;
    canvas.installEventFilter(&counter);

    const QPointF centre(canvasSize.width() / 2.0, canvasSize.height() / 2.0);
    int step = 0;
    sendMouse(canvas, QEvent::MouseButtonPress, centre);
    for (auto _ : state) {
        const double a = step * 0.05;
        const QPointF at = centre + QPointF(300 * std::cos(a), 200 * std::sin(2 * a));
        sendMouse(canvas, QEvent::MouseMove, at);
        flushRepaints(canvas);
        if (++step % 200 == 0) {
            // A fresh stroke now and then, so each one stays the same length.
            state.PauseTiming();
            sendMouse(canvas, QEvent::MouseButtonRelease, at);
            sendMouse(canvas, QEvent::MouseButtonPress, centre);
            flushRepaints(canvas);
            state.ResumeTiming();
        }
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragRepaint)
    ->Arg(0)
    ->Arg(bench::size(10000))
    ->Unit(benchmark::kMicrosecond)
    ->Apply(bench::finish);

// Adding a stroke to a drawing of N strokes, undo snapshot included.
void BM_AddStroke(benchmark::State &state) {
    DrawingState drawing;
    drawing.setStrokes(randomDrawing(int(state.range(0))));
    std::mt19937 rng(11);
    const DrawingStroke stroke = randomStroke(rng);
    for (auto _ : state) {
        drawing.addStroke(stroke);
        state.PauseTiming();
        drawing.undo(); // back to N strokes
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddStroke)->Arg(bench::size(10000))->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

// Copying a drawing of N strokes with all their points: what a snapshot
// would cost if strokes were not shared.
void BM_DeepCopyDrawing(benchmark::State &state) {
    const StrokeList drawing = randomDrawing(int(state.range(0)));
    for (auto _ : state) {
        std::vector<DrawingStroke> copy;
        copy.reserve(drawing.size());
        for (const StrokePtr &s : drawing)
            copy.push_back(*s);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DeepCopyDrawing)->Arg(bench::size(10000))->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

// A 200-point eraser of width 20 crossing the drawing from left to right.
DrawingStroke crossingEraser() {
    std::vector<QPointF> points;
    for (int i = 0; i < 200; ++i)
        points.emplace_back(i * canvasSize.width() / 199.0,
                            canvasSize.height() / 2.0 + 80 * std::sin(i * 0.1));
    return DrawingStroke(Color::named(NamedColor::white).withAlpha(0.5), 20, DrawingTool::eraser, points);
}

template <void (*Pass)(const DrawingStroke &, StrokeList &)> void eraserPass(benchmark::State &state) {
    const StrokeList drawing = randomDrawing(int(state.range(0)));
    const DrawingStroke eraser = crossingEraser();
    std::size_t left = 0;
    for (auto _ : state) {
        StrokeList strokes = drawing;
        Pass(eraser, strokes);
        left = strokes.size();
        benchmark::DoNotOptimize(strokes.size());
    }
    state.counters["strokesLeft"] = double(left);
}

void BM_EraserPass(benchmark::State &state) {
    eraserPass<Eraser::processEraser>(state);
}
void BM_EraserPassAllPairs(benchmark::State &state) {
    eraserPass<ReferenceEraser::processEraser>(state);
}
BENCHMARK(BM_EraserPass)->Arg(bench::size(10000))->Unit(benchmark::kMicrosecond)->Apply(bench::finish);
BENCHMARK(BM_EraserPassAllPairs)
    ->Arg(bench::size(10000))
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::finish);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
