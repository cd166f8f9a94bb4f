// The window's word processor on Windows where Word or WPS is installed: the built-in engine
// for .docx documents and, for legacy .doc documents, the word processor through automation.
// Without a word processor to make, a .doc fails with kLegacyNeedsWordProcessor.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "watermark/word.h"

class QSettings;
class QWidget;

namespace inkveil::app {

class DialogProvider;

inline constexpr const char* kLegacyNeedsWordProcessor =
    "处理 .doc 文档需要安装 Microsoft Word 或 WPS";

// The start-up notice where neither a word processor nor LibreOffice is installed, shown once
// per user.
inline constexpr const char* kLegacyNoticeText =
    "本机没有安装 Microsoft Word、WPS 或 LibreOffice：.docx 文档照常处理，.doc 文档需要安装"
    "其中之一才能处理。";
inline constexpr const char* kLegacyNoticeShownKey = "LegacyNoticeShown";

// Makes the word processor's factory on the calling thread; empty where none is installed.
using WordProcessorMaker = std::function<std::unique_ptr<word::ApplicationFactory>()>;
using IsLegacy = std::function<bool(const std::string&)>;

// Create("Word.Application") gives an application that opens each document with the engine
// for its kind (isLegacy: the file is a .doc), making the word processor's instance only at the
// first .doc, on the thread that opens it, and giving it the settings the application was given
// so far. Its Version is the built-in engine's (it opens .docx whatever the word processor);
// its folders are the word processor's where one is installed, so that the start-up checks
// still recognize WPS.
std::unique_ptr<word::ApplicationFactory> MakeDocumentEngines(
    std::unique_ptr<word::ApplicationFactory> builtin, WordProcessorMaker makeWordProcessor,
    IsLegacy isLegacy);

// True when the file starts as a legacy Word document (an OLE compound file).
bool IsLegacyDocument(const std::string& path);

// Shows kLegacyNoticeText unless this settings store has seen it already, then remembers it.
void NoticeLegacyDocumentsOnce(QSettings& settings, DialogProvider& dialogs, QWidget* parent);

}  // namespace inkveil::app
