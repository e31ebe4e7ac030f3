/*
 * Counts a cheat box as open while the platform's call runs, even if it throws, and calls the
 * answer callback only once the input box no longer counts.
 */
#include "boxwatch.h"

#include <QScopedValueRollback>

namespace kuzmerka {

std::string BoxWatch::inputBox(const std::string& prompt, const std::string& title)
{
    std::string answer;
    {
        const QScopedValueRollback open(openBoxes_, openBoxes_ + 1);
        answer = platform_.inputBox(prompt, title);
    }
    if (answered_)
        answered_();
    return answer;
}

void BoxWatch::criticalBox(const std::string& prompt, const std::string& title)
{
    const QScopedValueRollback open(openBoxes_, openBoxes_ + 1);
    platform_.criticalBox(prompt, title);
}

} // namespace kuzmerka
