// Kuzmerka: the shell game's entry point.
#include "application.h"
#include "form1window.h"
#include "qtplatform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kuzmerka::prepareApplication(application);

    kuzmerka::QtPlatform platform;
    kuzmerka::Form1Window window(platform, KUZMERKA_CONTACT_ADDRESS);
    // The window needs the platform to be built, so the platform gets the window and the callback
    // that ends it afterwards, before load and show.
    platform.attach(&window, [&window] { window.end(); });
    window.load();
    window.show();
    return QApplication::exec();
}
