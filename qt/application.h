// What the application needs before Form1 is built: Czech standard dialogs, the fonts the
// design names, the program's icon and its desktop identity.
#pragma once

class QApplication;

namespace kuzmerka {

inline constexpr const char* applicationId = "cz.kuzmerka.Kuzmerka";

void prepareApplication(QApplication& application);

} // namespace kuzmerka
