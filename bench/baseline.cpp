// The toolkit's floor: an empty Qt Widgets window of the game's client size and title, which
// bench/run starts beside the game. With --text it also shows one word-wrapped label in the
// default font: the floor of any window that draws text, font configuration included.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

namespace {

// The game's fixed client area in pixels (8025 × 6465 twips).
constexpr int clientWidth = 535;
constexpr int clientHeight = 431;
// Where the game shows its rule text, Label9.
constexpr QRect textRect{8, 16, 121, 49};

} // namespace

int main(int argc, char* argv[])
{
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kuzmerka"));
    window.setFixedSize(clientWidth, clientHeight);
    if (withText) {
        auto* label = new QLabel(
            QStringLiteral("Cílem hry je označit pozici kuličky po stisku tlačítka stop."),
            &window);
        label->setWordWrap(true);
        label->setGeometry(textRect);
    }
    window.show();
    return QApplication::exec();
}
