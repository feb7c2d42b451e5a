/*
 * Tests the undo and redo history of DrawingState and the signals it sends. Each recorded edit
 * (add, remove, clear) pushes the list it replaces onto undoStack as a Snapshot, and undo and redo
 * move whole lists between the two stacks. The stacks together hold at most maxUndoSteps
 * snapshots, and the oldest are dropped first. The tests also fix when objectWillChange and
 * strokesWillChange fire and in what order the stacks and strokes are published. Helpers turn
 * lists and stacks into ids so that expectations compare identities rather than contents.
 */
#include "overlay/DrawingState.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>

namespace {

// A two-point red pen stroke, shifted right by x so that strokes made by addStrokes differ in
// position.
DrawingStroke stroke(double x = 0) {
    return DrawingStroke(Color::named(NamedColor::red), 3, DrawingTool::pen, {{x, 0}, {x + 10, 10}});
}

std::vector<QUuid> ids(const StrokeList &list) {
    std::vector<QUuid> out;
    for (const StrokePtr &s : list)
        out.push_back(s->id);
    return out;
}

// One id list per snapshot, in stack order; the tests below show the oldest snapshot first.
std::vector<std::vector<QUuid>> ids(const std::vector<Snapshot> &stack) {
    std::vector<std::vector<QUuid>> out;
    for (const Snapshot &s : stack)
        out.push_back(ids(*s));
    return out;
}

// Counts objectWillChange emissions from its construction on; the lambda captures this, so the
// counter must not be moved while the state can emit.
struct WillChangeCounter {
    explicit WillChangeCounter(DrawingState &state) {
        QObject::connect(&state, &DrawingState::objectWillChange, [this] { ++count; });
    }
    int count = 0;
};

// Adds `n` strokes and returns their ids in order.
std::vector<QUuid> addStrokes(DrawingState &state, int n) {
    std::vector<QUuid> added;
    for (int i = 0; i < n; ++i) {
        DrawingStroke s = stroke(i);
        added.push_back(s.id);
        // Each add records one snapshot of the list before it.
        state.addStroke(s);
    }
    return added;
}

} // namespace

TEST(DrawingState, NewStoreHasNothingToUndoOrRedoAndPublishesNothing) {
    DrawingState state;
    WillChangeCounter changes(state);
    EXPECT_FALSE(state.canUndo());
    EXPECT_FALSE(state.canRedo());
    // With empty histories undo and redo do nothing and emit nothing.
    state.undo();
    state.redo();
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(state.strokes().empty());
}

TEST(DrawingState, UndoAndRedoWalkThroughWholeListSnapshots) {
    DrawingState state;
    const auto ab = addStrokes(state, 2);
    const QUuid a = ab[0], b = ab[1];
    using Ids = std::vector<QUuid>;
    EXPECT_EQ(ids(state.strokes()), (Ids{a, b}));
    // One snapshot per add, each the list before that add: empty, then {a}, newest last.
    EXPECT_EQ(ids(state.undoStack()), (std::vector<Ids>{{}, {a}}));
    EXPECT_TRUE(state.redoStack().empty());

    state.undo();
    EXPECT_EQ(ids(state.strokes()), (Ids{a}));
    EXPECT_EQ(ids(state.undoStack()), (std::vector<Ids>{{}}));
    // Undo moves the current list onto redo and restores the newest undo snapshot.
    EXPECT_EQ(ids(state.redoStack()), (std::vector<Ids>{{a, b}}));

    state.undo();
    EXPECT_EQ(ids(state.strokes()), Ids{});
    // Redo's newest snapshot is last as well: {a} was pushed after {a, b}.
    EXPECT_EQ(ids(state.redoStack()), (std::vector<Ids>{{a, b}, {a}}));
    EXPECT_FALSE(state.canUndo());

    state.redo();
    EXPECT_EQ(ids(state.strokes()), (Ids{a}));
    state.redo();
    EXPECT_EQ(ids(state.strokes()), (Ids{a, b}));
    EXPECT_FALSE(state.canRedo());
}

TEST(DrawingState, AddingAfterUndoDropsTheRedoHistory) {
    DrawingState state;
    addStrokes(state, 2);
    state.undo();
    ASSERT_TRUE(state.canRedo());
    // A new edit after undo empties the redo stack.
    state.addStroke(stroke());
    EXPECT_FALSE(state.canRedo());
}

TEST(DrawingState, UndoHistoryKeepsTheNewestFiftySnapshots) {
    DrawingState state;
    const auto added = addStrokes(state, 51);
    // 51 adds make 51 snapshots; the oldest, the empty list, is dropped to keep 50.
    ASSERT_EQ(state.undoStack().size(), 50u);
    for (int i = 0; i < 50; ++i)
        state.undo();
    // Fifty undos reach the list of one stroke, because the empty drawing was the snapshot
    // dropped.
    EXPECT_EQ(ids(state.strokes()), std::vector<QUuid>{added.front()}); // the empty drawing was dropped
    WillChangeCounter changes(state);
    // Undo with nothing left neither emits nor changes the strokes.
    state.undo();
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(state.strokes().size(), 1u);
}

TEST(DrawingState, FiftyUndosAndFiftyRedosRestoreEverything) {
    DrawingState state;
    const auto added = addStrokes(state, 60);
    for (int i = 0; i < 50; ++i)
        state.undo();
    // Of the 60 adds only the last 50 can be undone, leaving 10 strokes.
    EXPECT_EQ(state.strokes().size(), 10u);
    for (int i = 0; i < 50; ++i)
        state.redo();
    EXPECT_EQ(ids(state.strokes()), added);
    EXPECT_FALSE(state.canRedo());
}

TEST(DrawingState, HistoriesTogetherNeverHoldMoreThanFiftySnapshots) {
    DrawingState state;
    std::mt19937 rng(3);
    // 2000 seeded random steps; the cap on both stacks together is checked after every step, with
    // its number printed on failure.
    for (int step = 0; step < 2000; ++step) {
        switch (rng() % 5) {
        case 0:
            state.addStroke(stroke());
            break;
        case 1:
            state.clearAll();
            break;
        case 2:
            // removeStroke needs an id in the list, so a random existing stroke is chosen.
            if (!state.strokes().empty())
                state.removeStroke(state.strokes()[rng() % state.strokes().size()]->id);
            break;
        case 3:
            state.undo();
            break;
        default:
            state.redo();
        }
        ASSERT_LE(state.undoStack().size() + state.redoStack().size(), DrawingState::maxUndoSteps) << step;
    }
}

TEST(DrawingState, RemovingAPresentStrokeCanBeUndoneToItsPlace) {
    DrawingState state;
    const auto added = addStrokes(state, 3);
    state.removeStroke(added[1]);
    EXPECT_EQ(ids(state.strokes()), (std::vector<QUuid>{added[0], added[2]}));
    // The removal is a recorded edit, so the redo stack is empty after it.
    EXPECT_FALSE(state.canRedo());
    state.undo();
    EXPECT_EQ(ids(state.strokes()), added);
}

TEST(DrawingState, RemovingAnAbsentStrokeChangesNothingAndKeepsRedo) {
    DrawingState state;
    const auto added = addStrokes(state, 2);
    state.undo(); // the second stroke is gone, but can be redone
    const auto undoBefore = ids(state.undoStack());
    const auto redoBefore = ids(state.redoStack());
    WillChangeCounter changes(state);

    // The id is only in a redo snapshot; removing an absent id is a no-op that emits nothing and
    // keeps both stacks.
    state.removeStroke(added[1]);

    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(ids(state.undoStack()), undoBefore);
    EXPECT_EQ(ids(state.redoStack()), redoBefore);
    state.redo();
    EXPECT_EQ(ids(state.strokes()), added);
}

TEST(DrawingState, ClearingAnEmptyDrawingStillRecordsASnapshot) {
    DrawingState state;
    // clearAll records a snapshot even when the list was already empty.
    state.clearAll();
    EXPECT_TRUE(state.canUndo());
    ASSERT_EQ(state.undoStack().size(), 1u);
    EXPECT_TRUE(state.undoStack().front()->empty());
}

TEST(DrawingState, DirectWritesLeaveTheHistoriesAlone) {
    DrawingState state;
    const auto added = addStrokes(state, 2);
    const auto undoBefore = ids(state.undoStack());
    // setStrokes writes the list without recording a snapshot, so undo still restores the list
    // from before the second add.
    state.setStrokes({});
    EXPECT_EQ(ids(state.undoStack()), undoBefore);
    EXPECT_TRUE(state.redoStack().empty());
    state.undo(); // back to before the last add: the erased first stroke returns
    EXPECT_EQ(ids(state.strokes()), std::vector<QUuid>{added[0]});
}

TEST(DrawingState, CancellingWithNoStrokeInProgressStillPublishesOnce) {
    DrawingState state;
    WillChangeCounter changes(state);
    int published = 0;
    // Each publication of the current stroke must carry no stroke, since none is in progress.
    auto token = state.subscribeToCurrentStroke([&](const std::optional<DrawingStroke> &s) {
        EXPECT_FALSE(s.has_value());
        ++published;
    });
    // Cancelling with nothing in progress still emits objectWillChange once and publishes once.
    state.cancelCurrentStroke();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(state.currentStroke().has_value());
}

TEST(DrawingState, AddingPublishesUndoStackThenStrokesThenRedoStack) {
    DrawingState state;
    std::vector<std::string> order;
    auto strokesToken = state.subscribeToStrokes([&](const StrokeList &) { order.push_back("strokes"); });
    QObject::connect(&state, &DrawingState::objectWillChange, [&] { order.push_back("will"); });
    // objectWillChange precedes each of the three writes, and the strokes subscriber is called
    // between the first two emissions and the last.
    state.addStroke(stroke());
    // undoStack, strokes, redoStack: three writes, each announced first.
    EXPECT_EQ(order, (std::vector<std::string>{"will", "will", "strokes", "will"}));
}

TEST(DrawingState, SnapshotsShareStrokesButStayIndependent) {
    DrawingState state;
    // 300 adds, so the newest undo snapshot is the list of the first 299 strokes.
    addStrokes(state, 300); // more than one block of the list
    const Snapshot snapshot = state.undoStack().back();
    ASSERT_EQ(snapshot->size(), 299u);
    for (std::size_t i = 0; i < snapshot->size(); ++i)
        ASSERT_EQ((*snapshot)[i].get(), state.strokes()[i].get()) << "the stroke is shared, not copied";

    // An edit of the live list replaces a stroke; the snapshot keeps the old one.
    StrokeList live = state.strokes();
    // Copy the stroke, drop its last point, and put the copy in place 5 of a copied list, as an
    // edit would.
    DrawingStroke changed = *live[5];
    changed.points.pop_back();
    const StrokePtr original = live[5];
    live.replace(5, std::make_shared<const DrawingStroke>(changed));
    state.setStrokes(live);
    // The snapshot still holds the original pointer, and that stroke keeps its two points while
    // the live list's has one.
    EXPECT_EQ((*snapshot)[5], original);
    EXPECT_EQ(original->points.size(), 2u);
    EXPECT_EQ(state.strokes()[5]->points.size(), 1u);
}

// The root view rebuilds on strokesWillChange only; a drag writes the stroke in
// progress at every move and must not announce a change of the strokes.
TEST(DrawingState, OnlyWritesBesideTheStrokeInProgressAnnounceAChangeOfTheStrokes) {
    // Each case pairs a write with whether it should emit strokesWillChange.
    struct Case {
        const char *name;
        std::function<void(DrawingState &)> write;
        bool announces;
    };
    const std::vector<Case> cases = {
        {"set the stroke in progress", [](DrawingState &s) { s.setCurrentStroke(stroke()); }, false},
        {"cancel the stroke in progress", [](DrawingState &s) { s.cancelCurrentStroke(); }, false},
        {"add", [](DrawingState &s) { s.addStroke(stroke(5)); }, true},
        {"set the strokes", [](DrawingState &s) { s.setStrokes({}); }, true},
        {"remove", [](DrawingState &s) { s.removeStroke(s.strokes().front()->id); }, true},
        {"undo", [](DrawingState &s) { s.undo(); }, true},
        {"clear", [](DrawingState &s) { s.clearAll(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new state with two strokes per case, so remove and undo have something to act on.
        DrawingState state;
        addStrokes(state, 2);
        int announced = 0;
        QObject::connect(&state, &DrawingState::strokesWillChange, [&] { ++announced; });
        WillChangeCounter changes(state);
        c.write(state);
        // Every write, announced as a stroke change or not, emits objectWillChange.
        EXPECT_GT(changes.count, 0);
        EXPECT_EQ(announced > 0, c.announces);
    }
}
