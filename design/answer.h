// The input box's answer, the same in every window: how long it may be, and where it is cut.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kuzmerka::design {

// In UTF-16 units, as the desktop fields count: the limit that Qt's QLineEdit and a Windows
// edit control each have before anyone sets one (Wine's control, unset, takes 30,000).
inline constexpr int answerLimit = 32767;

// How many of an answer's leading UTF-16 units the game is given: all of them up to the limit,
// less a last unit that is the first half of a surrogate pair, whose second half was cut off.
template <typename Unit>
constexpr std::size_t answerLength(const Unit* units, std::size_t count)
{
    constexpr auto limit = static_cast<std::size_t>(answerLimit);
    const std::size_t length = count < limit ? count : limit;
    if (length == 0)
        return 0;
    const auto last = static_cast<std::uint32_t>(units[length - 1]);
    constexpr std::uint32_t highFirst = 0xD800;
    constexpr std::uint32_t highLast = 0xDBFF;
    return last >= highFirst && last <= highLast ? length - 1 : length;
}

} // namespace kuzmerka::design
