#include "overlay/DrawingState.h"

#include <algorithm>

namespace {

std::vector<Snapshot> pushed(std::vector<Snapshot> stack, Snapshot snapshot) {
    stack.push_back(std::move(snapshot));
    return stack;
}

} // namespace

void DrawingState::saveStateForUndo() {
    // Copies references only; the strokes themselves are shared and never change.
    write(m_undoStack, pushed(undoStack(), std::make_shared<const StrokeList>(strokes())));
    trimUndoStack();
}

void DrawingState::trimUndoStack() {
    if (undoStack().size() <= maxUndoSteps)
        return;
    const auto excess = std::ptrdiff_t(undoStack().size() - maxUndoSteps);
    write(m_undoStack, std::vector<Snapshot>(undoStack().begin() + excess, undoStack().end()));
}

void DrawingState::addStroke(DrawingStroke stroke) {
    saveStateForUndo();
    StrokeList list = strokes();
    list.push_back(std::make_shared<const DrawingStroke>(std::move(stroke)));
    write(m_strokes, std::move(list));
    emptyRedoStack();
    trimUndoStack();
}

void DrawingState::removeStroke(const QUuid &id) {
    const auto matches = [&id](const StrokePtr &s) { return s->id == id; };
    // A removal that finds nothing (the stroke was undone, cleared or erased
    // meanwhile) must not cost the user the redo history.
    if (std::none_of(strokes().begin(), strokes().end(), matches))
        return;
    saveStateForUndo();
    StrokeList list = strokes();
    list.removeIf(matches);
    write(m_strokes, std::move(list));
    emptyRedoStack();
    trimUndoStack();
}

void DrawingState::clearAll() {
    saveStateForUndo();
    write(m_strokes, {});
    emptyRedoStack();
    trimUndoStack();
}

// Saves the current list on `destination`, then returns to the newest snapshot of `source`.
void DrawingState::stepBack(Published<std::vector<Snapshot>> &source,
                            Published<std::vector<Snapshot>> &destination) {
    if (source.get().empty())
        return;
    const Snapshot restored = source.get().back();
    write(destination, pushed(destination.get(), std::make_shared<const StrokeList>(strokes())));
    write(source, std::vector<Snapshot>(source.get().begin(), source.get().end() - 1));
    write(m_strokes, StrokeList(*restored));
}

void DrawingState::undo() {
    stepBack(m_undoStack, m_redoStack);
}

void DrawingState::redo() {
    stepBack(m_redoStack, m_undoStack);
}

void DrawingState::cancelCurrentStroke() {
    write(m_currentStroke, {});
}

void DrawingState::setStrokes(StrokeList list) {
    write(m_strokes, std::move(list));
}

void DrawingState::setCurrentStroke(std::optional<DrawingStroke> stroke) {
    write(m_currentStroke, std::move(stroke));
}
