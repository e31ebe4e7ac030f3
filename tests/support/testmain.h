// The main of a Qt Test executable, with the application prepared as the program prepares it.
#pragma once

#include "application.h"

#include <QApplication>
#include <QTest>

#define KUZMERKA_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        QApplication application(argc, argv);                                                      \
        kuzmerka::prepareApplication(application);                                                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
