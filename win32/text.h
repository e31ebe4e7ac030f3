// The game speaks UTF-8; Windows' wide functions take UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace kuzmerka::win32 {

std::wstring toWide(std::string_view view);
std::string toUtf8(std::wstring_view view);

} // namespace kuzmerka::win32
