// The object model of the fake "Word.Application", shared by its in-process server
// (fake_word.dll) and its local server (fake_word_server.exe).
#pragma once

#include <string>

#include "platform/win32/windows_api.h"
// After <windows.h>, on which they build.
#include <objbase.h>
#include <oleauto.h>

namespace fake_word {

// The classes registered as "Word.Application": the in-process one and the local server.
extern const CLSID kInProcessClassId;
extern const wchar_t* const kInProcessClassIdText;
extern const CLSID kLocalServerClassId;
extern const wchar_t* const kLocalServerClassIdText;

// Makes application objects; a static object.
IClassFactory* ClassFactory();

void Reset();
void FailCall(const std::wstring& member, int occurrence, const std::wstring& description,
              bool withDescription, HRESULT status);
void SetApplication(const std::wstring& version, const std::wstring& startupPath,
                    const std::wstring& path);
void SetCount(const std::wstring& collection, int count);
const std::string& Journal();
long LiveObjects();

// Called when the last object of the model has been released (the local server then ends).
void OnLastObjectReleased(void (*handler)());

}  // namespace fake_word
