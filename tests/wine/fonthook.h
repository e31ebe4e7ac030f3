// What the probe and its hook library (fonthook.cpp) share: the library's file beside the
// probe, its hook, the messages that ask for the fonts and for the system cursors and the class
// of the probe's window that takes the answer.
#pragma once

namespace kuzmerka::probe {

inline constexpr const wchar_t* fontHookLibrary = L"kuzmerka_fonthook.dll";
inline constexpr const char* fontHookProcedure = "fontHook";
inline constexpr const wchar_t* fontsRequest = L"KuzmerkaProbeFontsRequest";
inline constexpr const wchar_t* cursorsRequest = L"KuzmerkaProbeCursorsRequest";
inline constexpr const wchar_t* fontsAnswerClass = L"KuzmerkaProbeFontsAnswer";

} // namespace kuzmerka::probe
