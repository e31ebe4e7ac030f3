// The message filter of the window driver.
#include "windowdriver.h"

#include <QtGlobal>

#include <cstdio>

namespace kuzmerka::testing {

namespace {

// Installs a Qt message handler that drops the warnings about clicks no widget accepted and hands
// other messages to the handler that was there before.
QtMessageHandler previousHandler = nullptr;
bool installed = false;

void dropUnacceptedClicks(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Mouse event \""))
        && text.endsWith(QLatin1String("\" not accepted by receiving widget")))
        return;
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

void silenceUnacceptedClickWarnings()
{
    // Installing twice would make this filter its own previous handler, and the next message would
    // recurse without end.
    if (!installed)
        previousHandler = qInstallMessageHandler(dropUnacceptedClicks);
    installed = true;
}

} // namespace kuzmerka::testing
