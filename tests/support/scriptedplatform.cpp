#include "scriptedplatform.h"

namespace kuzmerka::testing {

float ScriptedPlatform::random()
{
    if (randoms.empty())
        return QtPlatform::random();
    const float next = randoms.front();
    randoms.pop_front();
    return next;
}

std::string ScriptedPlatform::inputBox(const std::string& prompt, const std::string& title)
{
    prompts.emplace_back(prompt, title);
    if (realDialogs)
        return QtPlatform::inputBox(prompt, title);
    if (answers.empty())
        return {}; // as if Cancel were pressed
    std::string next = std::move(answers.front());
    answers.pop_front();
    return next;
}

void ScriptedPlatform::criticalBox(const std::string& prompt, const std::string& title)
{
    criticalBoxes.emplace_back(prompt, title);
    if (realDialogs)
        QtPlatform::criticalBox(prompt, title);
}

void ScriptedPlatform::end()
{
    ++ends;
    QtPlatform::end();
}

} // namespace kuzmerka::testing
