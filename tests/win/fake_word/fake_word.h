// A fake "Word.Application" for the tests: an in-process automation server (fake_word.dll) with
// the object model's members that Inkveil calls. It records every call with the types and values
// of its arguments, and fails the calls a test chooses. Registered in the test's own Wine prefix
// by DllRegisterServer (HKEY_LOCAL_MACHINE\Software\Classes), removed by DllUnregisterServer.
//
// The journal has one line per event, "<instance> <Object>.<Member> <kind>(<arguments>)":
//   1 Application create
//   1 Options.SaveNormalPrompt put(BOOL:0)
//   1 Documents.Open call(BSTR:"Z:\a.doc", MISSING, MISSING, MISSING, BSTR:"")
//   2 Application.Quit call()
// where <instance> numbers the application objects in the order they were made, kind is get, put
// or call, and an argument is BOOL, I4, R4 or BSTR with its value, MISSING for an omitted one
// (VT_ERROR, DISP_E_PARAMNOTFOUND), or VT<n> for any other type.
#pragma once

#ifdef FAKE_WORD_BUILD
#define FAKE_WORD_API extern "C" __declspec(dllexport)
#else
#define FAKE_WORD_API extern "C" __declspec(dllimport)
#endif

// Registers the local server executable instead as "Word.Application"; DllUnregisterServer
// removes it. Its calls are journaled in its own process: the application's FakeJournal property
// gives them, and FakeFailCall(member, occurrence, description) chooses a failure there.
FAKE_WORD_API long FakeWordRegisterLocalServer(const char* executable);

// Back to a new state: empty journal, no failures, Microsoft Word's paths and version "16.0",
// one section with three headers, no shapes.
FAKE_WORD_API void FakeWordReset();

// The occurrence-th call (1-based, counted over all instances) of member ("Documents.Open") fails.
// With a description: DISP_E_EXCEPTION with that description in EXCEPINFO. Without one
// (nullptr): the bare status code.
FAKE_WORD_API void FakeWordFailCall(const char* member, int occurrence, const char* description,
                                    long status);

// What Application.Version, StartupPath and Path return (UTF-8).
FAKE_WORD_API void FakeWordSetApplication(const char* version, const char* startupPath,
                                          const char* path);

// How many items a collection ("Sections", "HeadersFooters", "Shapes", "InlineShapes") reports.
FAKE_WORD_API void FakeWordSetCount(const char* collection, int count);

// The journal (UTF-8); valid until the next call into the fake.
FAKE_WORD_API const char* FakeWordJournal();

// How many of the fake's objects are still referenced by someone.
FAKE_WORD_API long FakeWordLiveObjects();
