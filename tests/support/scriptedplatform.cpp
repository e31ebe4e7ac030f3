#include "scriptedplatform.h"

#include <QTest>

#include <algorithm>

namespace kuzmerka::testing {

float ScriptedPlatform::random()
{
    if (realGenerator)
        return QtPlatform::random();
    if (randoms.empty()) {
        fault("unscripted random number: the test scripted too few ticks");
        return 0; // the first column, so the game stays in range
    }
    const float next = randoms.front();
    randoms.pop_front();
    return next;
}

std::string ScriptedPlatform::inputBox(const std::string& prompt, const std::string& title)
{
    prompts.emplace_back(prompt, title);
    if (realDialogs)
        return QtPlatform::inputBox(prompt, title);
    if (answers.empty()) {
        fault("unscripted cheat answer: the test scripted too few input box answers");
        return {}; // as if Cancel were pressed
    }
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

// The call comes from inside an event handler (a tick, a click), where QFAIL cannot return
// from the test function; qFail marks the running test function failed all the same. A timer
// would repeat the fault every tick, so each cause is reported once.
void ScriptedPlatform::fault(const std::string& cause)
{
    if (std::find(faults.begin(), faults.end(), cause) != faults.end())
        return;
    faults.push_back(cause);
    QTest::qFail(cause.c_str(), __FILE__, __LINE__);
}

} // namespace kuzmerka::testing
