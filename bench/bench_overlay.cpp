// Costs of the overlay's drawing: repainting during a drag, finishing a
// stroke, a frame of a fading stroke, recording undo snapshots, and erasing,
// each on large drawings.
#include "overlay/DrawingCanvasView.h"
#include "overlay/DrawingState.h"
#include "overlay/Eraser.h"
#include "platform/Compositing.h"
#include "platform/PaintedAreaShape.h"
#include "support/ReferenceEraser.h"

#include "support/BenchMain.h"
#include "support/BenchScale.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr QSize canvasSize(1920, 1080);

// A wandering 100-point pen stroke somewhere on a 1920x1080 canvas.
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

// Ends the display frame: the canvas hands on what it collected (its frame
// timer does this in the program) and the repaint happens.
void endFrame(DrawingCanvasView &canvas) {
    canvas.framePacer().flush();
    flushRepaints(canvas);
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int count = 0;
    explicit PaintCounter(QWidget &w) { w.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A canvas over a drawing, shown and painted once, as the overlay has it.
struct ShownCanvas {
    DrawingState drawing;
    CanvasInputs inputs;
    std::unique_ptr<DrawingCanvasView> canvas;

    ShownCanvas(int strokeCount, QSize size, std::function<void(const DrawingStroke &)> onCompleted) {
        drawing.setStrokes(randomDrawing(strokeCount));
        inputs.onStrokeCompleted = std::move(onCompleted);
        canvas = std::make_unique<DrawingCanvasView>(drawing, inputs);
        canvas->resize(size);
        canvas->show();
        QApplication::processEvents();
        endFrame(*canvas);
    }
};

// Pointer moves arrive 2.5 ms apart; the display shows a frame every 1000/60 ms.
constexpr double moveMs = 2.5;
constexpr double frameMs = 1000.0 / 60;

// One drag event on a canvas over N committed strokes: the point is appended
// to the stroke in progress, and at every display frame the part of the
// canvas that changed since the last one is repainted. The time per event
// includes its share of those repaints; "paints" counts them per event.
void drag(benchmark::State &state, DrawingCanvasView &canvas) {
    PaintCounter paints(canvas);

    const QPointF centre(canvasSize.width() / 2.0, canvasSize.height() / 2.0);
    int step = 0;
    double sinceFrame = 0;
    sendMouse(canvas, QEvent::MouseButtonPress, centre);
    for (auto _ : state) {
        const double a = step * 0.05;
        const QPointF at = centre + QPointF(300 * std::cos(a), 200 * std::sin(2 * a));
        sendMouse(canvas, QEvent::MouseMove, at);
        if ((sinceFrame += moveMs) >= frameMs) {
            sinceFrame -= frameMs;
            endFrame(canvas);
        }
        if (++step % 200 == 0) {
            // A fresh stroke now and then, so each one stays the same length.
            state.PauseTiming();
            endFrame(canvas);
            sendMouse(canvas, QEvent::MouseButtonRelease, at);
            sendMouse(canvas, QEvent::MouseButtonPress, centre);
            endFrame(canvas);
            state.ResumeTiming();
        }
    }
    state.counters["paints"] = benchmark::Counter(paints.count, benchmark::Counter::kAvgIterations);
}

void BM_DragRepaint(benchmark::State &state) {
    ShownCanvas shown(int(state.range(0)), canvasSize, [](const DrawingStroke &) {}); // the drawing stays
    drag(state, *shown.canvas);
}
BENCHMARK(BM_DragRepaint)
    ->Arg(0)
    ->Arg(bench::size(10000))
    ->Unit(benchmark::kMicrosecond)
    ->Apply(bench::finish);

// The same drag with a highlighter at 30 % opacity over 1000 strokes, on a
// window shown translucent (0) and on one shaped to what it paints, as
// without a compositing manager (1): there the stroke is painted opaque and
// composed twice, mixed over the strokes below and filled in behind them.
void BM_DragRepaintTranslucent(benchmark::State &state) {
    const bool shaped = state.range(0) != 0;
    Compositing::instance().setActive(!shaped);
    DrawingState drawing;
    drawing.setStrokes(randomDrawing(bench::size(1000)));
    CanvasInputs inputs;
    inputs.selectedTool = DrawingTool::highlighter;
    inputs.selectedColor = Color::named(NamedColor::yellow).withAlpha(0.3);
    inputs.lineWidth = 12;
    inputs.onStrokeCompleted = [](const DrawingStroke &) {};
    DrawingCanvasView canvas(drawing, inputs);
    PaintedAreaShape::attach(&canvas);
    canvas.resize(canvasSize);
    canvas.show();
    QApplication::processEvents();
    endFrame(canvas);
    drag(state, canvas);
    Compositing::instance().setActive(true);
}
BENCHMARK(BM_DragRepaintTranslucent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

// The screen sizes that finishing and fading are compared on: their cost must
// not grow with the screen. The drawing is the same on both.
void screenSizes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"width"});
    b->Arg(1920)->Arg(3840);
}
QSize screenOfWidth(std::int64_t width) {
    return QSize(int(width), int(width) * 9 / 16);
}

// Releasing a drag over 10,000 committed strokes: the stroke is committed to
// the drawing (undo snapshot included) and painted, up to the repaint on the screen.
void BM_FinishStroke(benchmark::State &state) {
    DrawingState *drawing = nullptr;
    ShownCanvas shown(int(bench::size(10000)), screenOfWidth(state.range(0)),
                      [&drawing](const DrawingStroke &s) { drawing->addStroke(s); });
    drawing = &shown.drawing;
    DrawingCanvasView &canvas = *shown.canvas;
    PaintCounter paints(canvas);
    const QPointF start(900, 500);
    for (auto _ : state) {
        state.PauseTiming();
        sendMouse(canvas, QEvent::MouseButtonPress, start);
        for (int i = 1; i <= 60; ++i)
            sendMouse(canvas, QEvent::MouseMove, start + QPointF(i * 3, 40 * std::sin(i * 0.2)));
        endFrame(canvas);
        paints.count = 0;
        state.ResumeTiming();

        sendMouse(canvas, QEvent::MouseButtonRelease, start + QPointF(183, 0));
        endFrame(canvas);

        state.PauseTiming();
        if (paints.count != 1)
            state.SkipWithError("finishing a stroke must cost one repaint");
        drawing->undo(); // back to 10,000 strokes
        endFrame(canvas);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinishStroke)->Apply(screenSizes)->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

// One animation frame of a stroke fading out over 10,000 committed strokes:
// the new opacity is painted and the canvas repainted.
void BM_FadeFrame(benchmark::State &state) {
    ShownCanvas shown(int(bench::size(10000)), screenOfWidth(state.range(0)), [](const DrawingStroke &) {});
    DrawingCanvasView &canvas = *shown.canvas;
    const QUuid fading = shown.drawing.strokes()[shown.drawing.strokes().size() / 2]->id;
    const int rebuildsBefore = canvas.committedLayer().fullRebuilds();
    int frame = 0;
    for (auto _ : state) {
        const double opacity = 1.0 - (frame++ % 30) / 30.0;
        canvas.setStrokeOpacities({{fading, opacity}});
        endFrame(canvas);
    }
    if (canvas.committedLayer().fullRebuilds() != rebuildsBefore)
        state.SkipWithError("a fading frame must not paint the whole drawing anew");
}
BENCHMARK(BM_FadeFrame)->Apply(screenSizes)->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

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
    return bench::runRegistered(argc, argv);
}
