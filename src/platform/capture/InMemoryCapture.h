#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QObject>
#include <map>

namespace capture {

class InMemoryStream;

// Capture without a display, steered by tests: chosen displays, failing
// queries and starts, completions held back until released, frames and
// stream errors delivered by hand.
class InMemoryBackend final : public Backend {
public:
    InMemoryBackend();
    ~InMemoryBackend() override;

    void getShareableContent(std::function<void(ContentResult)> completion) override;
    std::optional<std::uint32_t> displayIDForScreenName(const QString &screenName) override;
    int activeDisplayList(std::vector<std::uint32_t> &ids, int maxDisplays) override;
    QRect displayBounds(std::uint32_t displayID) override;
    std::shared_ptr<Stream> makeStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                       std::shared_ptr<StreamDelegate> delegate) override;

    // Puts everything back: one 1920x1080 display "test-0" with id 1, no failures, nothing held.
    void reset();

    std::vector<Display> displays;
    // Screen names the display server knows, and their displays.
    std::map<QString, std::uint32_t> displayIDsByScreenName;
    std::optional<CaptureError> queryError;
    int activeDisplayListError = 0;
    std::optional<CaptureError> addOutputError;
    std::optional<CaptureError> startError;
    std::optional<CaptureError> stopError;

    // While held, completions wait until released (in the order they were
    // asked for, or starts the other way round, as a slower display answers later).
    bool holdQueries = false;
    bool holdStarts = false;
    enum class Order { oldestFirst, newestFirst };
    void releaseQueries();
    void releaseStarts(Order order = Order::oldestFirst);
    std::size_t pendingQueries() const { return m_pendingQueries.size(); }
    std::size_t pendingStarts() const { return m_pendingStarts.size(); }

    std::size_t queryCount() const { return m_queryCount; }
    // Every stream made so far (the ones still alive), oldest first.
    std::vector<std::shared_ptr<InMemoryStream>> streams() const;
    std::size_t runningStreamCount() const;

private:
    friend class InMemoryStream;
    std::unique_ptr<QObject> m_context; // drops pending completions with the backend
    std::vector<std::function<void()>> m_pendingQueries;
    std::vector<std::function<void()>> m_pendingStarts;
    std::vector<std::weak_ptr<InMemoryStream>> m_streams;
    std::size_t m_queryCount = 0;
};

class InMemoryStream final : public Stream, public std::enable_shared_from_this<InMemoryStream> {
public:
    InMemoryStream(InMemoryBackend &backend, ContentFilter filter, StreamConfiguration configuration,
                   std::shared_ptr<StreamDelegate> delegate);

    std::optional<CaptureError> addStreamOutput(std::weak_ptr<StreamOutput> output) override;
    void startCapture(Completion completion) override;
    void stopCapture(Completion completion) override;
    bool isRunning() const override { return m_running; }

    // Hands `image` to the outputs if the stream runs; returns whether it did.
    bool deliverFrame(const QImage &image);
    // Hands a sample without an image to the outputs.
    bool deliverEmptySample();
    // Stops the running stream and tells its delegate.
    void failWithError(const CaptureError &error);

    int startCount() const { return m_startCount; }
    int stopCount() const { return m_stopCount; }
    std::size_t outputCount() const { return m_outputs.size(); }

private:
    InMemoryBackend *m_backend;
    bool m_running = false;
    int m_startCount = 0;
    int m_stopCount = 0;
};

} // namespace capture
