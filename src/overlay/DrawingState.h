#pragma once

#include "model/DrawingStroke.h"
#include "overlay/StrokeList.h"
#include "platform/Published.h"

#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

// A whole-list snapshot of the undo or redo history.
using Snapshot = std::shared_ptr<const StrokeList>;

// The overlay's drawing: committed strokes, the stroke in progress and an undo
// history of whole-list snapshots (at most 50). Every write of a property
// emits objectWillChange() first, then publishes the new value, equal or not;
// writes of anything but the stroke in progress also emit strokesWillChange().
class DrawingState : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t maxUndoSteps = 50;

    DrawingState() = default;

    const StrokeList &strokes() const { return m_strokes.get(); }
    const std::optional<DrawingStroke> &currentStroke() const { return m_currentStroke.get(); }
    const std::vector<Snapshot> &undoStack() const { return m_undoStack.get(); }
    const std::vector<Snapshot> &redoStack() const { return m_redoStack.get(); }

    bool canUndo() const { return !undoStack().empty(); }
    bool canRedo() const { return !redoStack().empty(); }

    void addStroke(DrawingStroke stroke);
    // Removes every stroke with `id`. An id that matches nothing changes
    // nothing: no snapshot, and the redo history is kept.
    void removeStroke(const QUuid &id);
    void clearAll();
    void undo();
    void redo();
    void cancelCurrentStroke();

    // Direct writes, as the canvas and the eraser make them: no snapshot, the
    // histories stay as they are.
    void setStrokes(StrokeList strokes);
    void setCurrentStroke(std::optional<DrawingStroke> stroke);

    // Change publishers: the callback hears the new value before it is stored.
    [[nodiscard]] Cancellable subscribeToStrokes(Published<StrokeList>::Callback callback) {
        return m_strokes.subscribeToChanges(std::move(callback));
    }
    [[nodiscard]] Cancellable
    subscribeToCurrentStroke(Published<std::optional<DrawingStroke>>::Callback callback) {
        return m_currentStroke.subscribeToChanges(std::move(callback));
    }

signals:
    void objectWillChange();
    // Before a write of the stroke list or of a history: what views that do
    // not show the stroke in progress listen to, as it changes with every
    // pointer move of a drag.
    void strokesWillChange();

private:
    template <typename T> void write(Published<T> &property, T value) {
        emit objectWillChange();
        if (static_cast<const void *>(&property) != static_cast<const void *>(&m_currentStroke))
            emit strokesWillChange();
        property.assign(std::move(value));
    }
    void saveStateForUndo();
    void trimUndoStack();
    void emptyRedoStack() { write(m_redoStack, {}); }
    void stepBack(Published<std::vector<Snapshot>> &source, Published<std::vector<Snapshot>> &destination);

    Published<StrokeList> m_strokes;
    Published<std::optional<DrawingStroke>> m_currentStroke;
    Published<std::vector<Snapshot>> m_undoStack;
    Published<std::vector<Snapshot>> m_redoStack;
};
