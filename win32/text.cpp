/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way, the first to measure and
 * the second to write.
 */
#include "text.h"

#include <windows.h>

namespace kuzmerka::win32 {

std::wstring toWide(std::string_view view)
{
    // The system call rejects a length of zero, so empty text is answered here.
    if (view.empty())
        return {};
    const std::string text(view);
    const int size = static_cast<int>(text.size());
    // With the size given, no terminator is counted: "č" is 2 bytes in and 1 unit out.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), size, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view view)
{
    if (view.empty())
        return {};
    const std::wstring text(view);
    const int size = static_cast<int>(text.size());
    const int length
        = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

} // namespace kuzmerka::win32
