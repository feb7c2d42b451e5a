/*
 * A test backend that answers content queries and stream starts from fields a test sets, either
 * through the main queue or through queues the test releases. Streams are tracked weakly, and each
 * reads its failure settings from the backend when called. Frames and empty samples reach a
 * stream's outputs only while it runs.
 */
#include "platform/capture/InMemoryCapture.h"

#include "platform/MainQueue.h"

#include <algorithm>

namespace capture {

InMemoryBackend::InMemoryBackend() {
    reset();
}

InMemoryBackend::~InMemoryBackend() = default;

// Restores one 1920×1080 display with id 1 named "test-0", with no failures and no holds, and
// forgets queued answers and tracked streams.
void InMemoryBackend::reset() {
    displays = {Display{1, 1920, 1080, QRect(0, 0, 1920, 1080), QStringLiteral("test-0")}};
    displayIDsByScreenName = {{QStringLiteral("test-0"), 1}};
    queryError.reset();
    activeDisplayListError = 0;
    addOutputError.reset();
    startError.reset();
    stopError.reset();
    holdQueries = false;
    holdStarts = false;
    m_pendingQueries.clear();
    m_pendingStarts.clear();
    m_streams.clear();
    m_queryCount = 0;
    // Answers still queued for the previous user are dropped with their context.
    m_context = std::make_unique<QObject>();
}

void InMemoryBackend::getShareableContent(std::function<void(ContentResult)> completion) {
    ++m_queryCount;
    // Answered with the displays and failures as they are when the answer goes out.
    auto answer = [this, completion = std::move(completion)] {
        ContentResult result;
        if (queryError)
            result.error = queryError;
        else
            result.content = ShareableContent{displays};
        completion(result);
    };
    // A held answer waits until releaseQueries().
    if (holdQueries)
        m_pendingQueries.push_back(std::move(answer));
    else
        MainQueue::async(m_context.get(), std::move(answer));
}

std::optional<std::uint32_t> InMemoryBackend::displayIDForScreenName(const QString &screenName) {
    const auto found = displayIDsByScreenName.find(screenName);
    if (found == displayIDsByScreenName.end())
        return std::nullopt;
    return found->second;
}

// A nonzero activeDisplayListError is returned with an empty list. Otherwise the result is up to
// maxDisplays ids in display order and 0; for example, three displays with maxDisplays 2 give the
// first two.
int InMemoryBackend::activeDisplayList(std::vector<std::uint32_t> &ids, int maxDisplays) {
    ids.clear();
    if (activeDisplayListError != 0)
        return activeDisplayListError;
    for (const Display &display : displays)
        if (int(ids.size()) < maxDisplays)
            ids.push_back(display.displayID);
    return 0;
}

QRect InMemoryBackend::displayBounds(std::uint32_t displayID) {
    for (const Display &display : displays)
        if (display.displayID == displayID)
            return display.bounds;
    return {};
}

std::shared_ptr<Stream> InMemoryBackend::makeStream(const ContentFilter &filter,
                                                    const StreamConfiguration &configuration,
                                                    std::shared_ptr<StreamDelegate> delegate) {
    auto stream = std::make_shared<InMemoryStream>(*this, filter, configuration, std::move(delegate));
    // Only a weak reference is kept, so the caller's pointer decides how long the stream lives.
    m_streams.push_back(stream);
    return stream;
}

namespace {
// The list is moved out and cleared before anything runs, so a task that queues another adds to
// the emptied list and waits for the next release. clear() makes the moved-from vector empty,
// which a move alone does not promise.
void runAll(std::vector<std::function<void()>> &pending, bool newestFirst = false) {
    auto tasks = std::move(pending);
    pending.clear();
    if (newestFirst)
        std::reverse(tasks.begin(), tasks.end());
    for (auto &task : tasks)
        task();
}
} // namespace

void InMemoryBackend::releaseQueries() {
    runAll(m_pendingQueries);
}

void InMemoryBackend::releaseStarts(Order order) {
    runAll(m_pendingStarts, order == Order::newestFirst);
}

std::vector<std::shared_ptr<InMemoryStream>> InMemoryBackend::streams() const {
    std::vector<std::shared_ptr<InMemoryStream>> alive;
    for (const auto &weak : m_streams)
        if (auto stream = weak.lock())
            alive.push_back(stream);
    return alive;
}

std::size_t InMemoryBackend::runningStreamCount() const {
    std::size_t count = 0;
    for (const auto &stream : streams())
        count += stream->isRunning() ? 1 : 0;
    return count;
}

InMemoryStream::InMemoryStream(InMemoryBackend &backend, ContentFilter filter,
                               StreamConfiguration configuration, std::shared_ptr<StreamDelegate> delegate)
    : Stream(std::move(filter), configuration, std::move(delegate)), m_backend(&backend) {}

std::optional<CaptureError> InMemoryStream::addStreamOutput(std::weak_ptr<StreamOutput> output) {
    // With addOutputError set, the output is refused and not kept; accepted outputs are held
    // weakly.
    if (m_backend->addOutputError)
        return m_backend->addOutputError;
    m_outputs.push_back(std::move(output));
    return std::nullopt;
}

void InMemoryStream::startCapture(Completion completion) {
    // The failure is taken when the start is requested, not when the answer runs, so changing
    // startError later does not affect a held start.
    const auto error = m_backend->startError;
    ++m_startCount;
    // The stream counts as running from the moment the start succeeds, as a real one does.
    auto answer = [weak = weak_from_this(), completion = std::move(completion), error] {
        if (auto self = weak.lock(); self && !error)
            self->m_running = true;
        completion(error);
    };
    if (m_backend->holdStarts)
        m_backend->m_pendingStarts.push_back(std::move(answer));
    else
        MainQueue::async(m_backend->m_context.get(), std::move(answer));
}

void InMemoryStream::stopCapture(Completion completion) {
    const auto error = m_backend->stopError;
    ++m_stopCount;
    // Unlike a start, a stop takes effect at once, and its answer is never held.
    if (!error)
        m_running = false;
    MainQueue::async(m_backend->m_context.get(),
                     [completion = std::move(completion), error] { completion(error); });
}

bool InMemoryStream::deliverFrame(const QImage &image) {
    if (!m_running)
        return false;
    // Like the X11 stream, read only the region of interest when there is one.
    Frame frame{image, QPoint(), image.size()};
    // Example: a 1920×1080 image with region (100, 50, 200, 100) delivers a 200×100 copy at origin
    // (100, 50), and the frame size stays 1920×1080; a region outside the image delivers the whole
    // image.
    if (m_regionOfInterest) {
        if (const auto region = m_regionOfInterest(image.size())) {
            const QRect part = region->intersected(image.rect());
            if (!part.isEmpty()) {
                frame.image = image.copy(part);
                frame.origin = part.topLeft();
            }
        }
    }
    deliver(&frame);
    return true;
}

bool InMemoryStream::deliverEmptySample() {
    if (!m_running)
        return false;
    // A null frame is delivered: a sample without pixels.
    deliver(nullptr);
    return true;
}

void InMemoryStream::failWithError(const CaptureError &error) {
    // Cleared before reportStop(), so anything reportStop() reaches sees the stream stopped, and
    // later frames are refused.
    m_running = false;
    reportStop(error);
}

} // namespace capture
