#include "platform/Defaults.h"

#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QStandardPaths>
#include <cmath>

Defaults &Defaults::standard() {
    static Defaults defaults(standardFilePath());
    return defaults;
}

QString Defaults::standardFilePath() {
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("Quorrivel/Quorrivel.conf"));
}

namespace {

// QSettings writes its file on the next turn of the event loop after every
// change; here the write follows the database's own timer instead.
class LazySettings final : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent *event) override {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

} // namespace

Defaults::Defaults(const QString &filePath, std::chrono::milliseconds writeDelay,
                   std::chrono::milliseconds longestWait)
    : m_settings(std::make_unique<LazySettings>(filePath, QSettings::IniFormat)), m_longestWait(longestWait) {
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(writeDelay);
    QObject::connect(&m_writeTimer, &QTimer::timeout, [this] { synchronize(); });
}

Defaults::~Defaults() {
    synchronize();
}

void Defaults::changed() {
    if (!m_unwritten) {
        m_unwritten = true;
        m_unwrittenSince.start();
    }
    // Each change moves the write back, unless changes have kept it waiting long enough.
    if (!m_writeTimer.isActive() || m_unwrittenSince.elapsed() < m_longestWait.count())
        m_writeTimer.start();
}

bool Defaults::synchronize() {
    m_writeTimer.stop();
    if (m_unwritten) {
        m_settings->sync();
        ++m_fileWrites;
        // A failed write stays unwritten: the next change or synchronize() tries again.
        m_unwritten = m_settings->status() != QSettings::NoError;
    }
    return !m_unwritten;
}

void Defaults::setBool(const QString &key, bool value) {
    m_settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    changed();
}

void Defaults::setDouble(const QString &key, double value) {
    m_settings->setValue(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
    changed();
}

void Defaults::setString(const QString &key, const QString &value) {
    m_settings->setValue(key, value);
    changed();
}

void Defaults::setData(const QString &key, const QByteArray &value) {
    m_settings->setValue(key, value);
    changed();
}

void Defaults::remove(const QString &key) {
    m_settings->remove(key);
    changed();
}

std::optional<QVariant> Defaults::object(const QString &key) const {
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

std::optional<QString> Defaults::string(const QString &key) const {
    const auto value = object(key);
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

std::optional<bool> Defaults::boolValue(const QString &key) const {
    const auto text = string(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> Defaults::doubleValue(const QString &key) const {
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text->trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QByteArray> Defaults::data(const QString &key) const {
    const auto value = object(key);
    if (!value || value->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value->toByteArray();
}

QStringList Defaults::allKeys() const {
    return m_settings->allKeys();
}

QString Defaults::filePath() const {
    return m_settings->fileName();
}
