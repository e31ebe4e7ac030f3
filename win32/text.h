// The game speaks UTF-8; Windows' wide functions take UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace kuzmerka::win32 {

std::wstring toWide(std::string_view text);
std::string toUtf8(std::wstring_view text);

} // namespace kuzmerka::win32
