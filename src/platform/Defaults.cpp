#include "platform/Defaults.h"

#include <QDir>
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

Defaults::Defaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

Defaults::~Defaults() = default;

void Defaults::flush() {
    m_settings->sync();
}

void Defaults::setBool(const QString &key, bool value) {
    m_settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    flush();
}

void Defaults::setDouble(const QString &key, double value) {
    m_settings->setValue(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
    flush();
}

void Defaults::setString(const QString &key, const QString &value) {
    m_settings->setValue(key, value);
    flush();
}

void Defaults::setData(const QString &key, const QByteArray &value) {
    m_settings->setValue(key, value);
    flush();
}

void Defaults::remove(const QString &key) {
    m_settings->remove(key);
    flush();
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
