#include "webplatform.h"

#include "answer.h"
#include "dom.h"

namespace kuzmerka::web {

namespace {

constexpr float randomRange
    = 16777216.0F; // 2^24: every 24-bit count is a float, the largest below 1

} // namespace

float WebPlatform::random()
{
    return static_cast<float>(kuzmerka_dom_random24() & 0xFFFFFFU) / randomRange;
}

std::string WebPlatform::inputBox(const std::string& prompt, const std::string& title)
{
    const int length = kuzmerka_dom_input_box(prompt.c_str(), title.c_str(), design::answerLimit);
    std::string answer(static_cast<std::size_t>(length), '\0');
    // The string's own terminating zero takes the copy's.
    kuzmerka_dom_answer(answer.data(), length + 1);
    return answer;
}

void WebPlatform::criticalBox(const std::string& prompt, const std::string& title)
{
    kuzmerka_dom_critical_box(prompt.c_str(), title.c_str());
}

void WebPlatform::end()
{
    kuzmerka_dom_end();
}

} // namespace kuzmerka::web
