// The values kept between starts, in the per-user settings store: application "Inkveil",
// section "Controls", every value a text.
#pragma once

#include <QSettings>
#include <QString>
#include <optional>

namespace inkveil::app {

namespace settings_keys {
inline const QString kOperation = QStringLiteral("CMD");
inline const QString kWatermarkText = QStringLiteral("CmbText");
inline const QString kFontIndex = QStringLiteral("CmbFont");
inline const QString kDeleteWidth = QStringLiteral("txtWidth");
inline const QString kDeleteHeight = QStringLiteral("txtHeight");
inline const QString kScaleIndex = QStringLiteral("CmbScale");
}  // namespace settings_keys

// The operation codes of "CMD".
inline constexpr int kCodeNoWatermark = 0;
inline constexpr int kCodePictureWatermark = 1;
inline constexpr int kCodeTextWatermark = 2;
inline constexpr int kCodeDeletePictures = 3;

// The section "Controls" of a settings store.
class SavedControls {
  public:
    explicit SavedControls(QSettings& store);
    ~SavedControls();

    // A stored whole number; nothing when the key is missing or does not hold one.
    std::optional<int> Number(const QString& key) const;
    QString Text(const QString& key, const QString& fallback) const;

    // Numbers are written as plain decimal text.
    void Write(const QString& key, int number);
    void Write(const QString& key, const QString& text);

  private:
    QSettings& store_;
};

}  // namespace inkveil::app
