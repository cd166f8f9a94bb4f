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
// Kept beside those: the font by its name (which wins over "CmbFont"), the custom percent, the
// colour (decimal, red in the lowest byte), the size index, the layout (0 horizontal,
// 1 diagonal), the picture path, the log path and the folder each dialog last opened in.
inline const QString kFontName = QStringLiteral("CmbFontName");
inline const QString kScalePercent = QStringLiteral("txtPercent");
inline const QString kTextColor = QStringLiteral("TextColor");
inline const QString kSizeIndex = QStringLiteral("CmbSize");
inline const QString kLayout = QStringLiteral("TxtStyle");
inline const QString kPicturePath = QStringLiteral("txtPic");
inline const QString kLogPath = QStringLiteral("txtLog");
inline const QString kPictureFolder = QStringLiteral("FolderPicture");
inline const QString kLogFolder = QStringLiteral("FolderLog");
inline const QString kFilesFolder = QStringLiteral("FolderFiles");
inline const QString kAddFolderFolder = QStringLiteral("FolderAddFolder");
// The two check boxes of the watermarks: "1" checked, "0" not.
inline const QString kReplace = QStringLiteral("ChkReplace");
inline const QString kClearAllShapes = QStringLiteral("ChkClearAllShapes");
// The options' check box "将 .doc 另存为 .docx": "1" checked, "0" not.
inline const QString kDocxFromDoc = QStringLiteral("ChkDocxFromDoc");
}  // namespace settings_keys

// The operation codes of "CMD".
inline constexpr int kCodeRemoveWatermarks = 0;
inline constexpr int kCodeAddPictureWatermark = 1;
inline constexpr int kCodeAddTextWatermark = 2;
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
