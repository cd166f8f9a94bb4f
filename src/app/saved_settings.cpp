/*
 * Reads and writes one group of a QSettings store owned by the caller. The constructor enters the
 * group and the destructor leaves it, so the store must outlive the object.
 */
#include "app/saved_settings.h"

namespace inkveil::app {

SavedControls::SavedControls(QSettings& store) : store_(store) {
    store_.beginGroup(QStringLiteral("Controls"));
}

SavedControls::~SavedControls() {
    store_.endGroup();
}

std::optional<int> SavedControls::Number(const QString& key) const {
    bool ok = false;
    // Parsing the trimmed text accepts " 12 " as 12, while "1.5" or a missing key leaves ok false.
    const int number = store_.value(key).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

QString SavedControls::Text(const QString& key, const QString& fallback) const {
    const QVariant value = store_.value(key);
    return value.isValid() ? value.toString() : fallback;
}

void SavedControls::Write(const QString& key, int number) {
    store_.setValue(key, QString::number(number));
}

void SavedControls::Write(const QString& key, const QString& text) {
    store_.setValue(key, text);
}

}  // namespace inkveil::app
