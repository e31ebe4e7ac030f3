// The toolkit's floor: an empty Qt Widgets window of the game's client size and title, which
// bench/run starts beside the game. With --text it also shows one word-wrapped label in the
// default font: the floor of any window that draws text, font configuration included. With
// --captions it shows, as plain labels, every caption the game shows at start, in the game's
// faces and at its places: the floor of the game's own text, without its controls.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstring>

namespace {

// The game's fixed client area in pixels (8025 × 6465 twips).
constexpr int clientWidth = 535;
constexpr int clientHeight = 431;
// Where the game shows its rule text, Label9.
constexpr QRect textRect{8, 16, 121, 49};
constexpr const char* ruleText = "Cílem hry je označit pozici kuličky po stisku tlačítka stop.";

// The faces the game resolves its design's fonts to, in pixels.
struct Face {
    const char* family;
    int pixelSize;
    bool bold;
};
constexpr Face windowFace{"Liberation Sans", 11, false};
constexpr Face scoreFace{"Liberation Sans", 23, true};
constexpr Face serifFace{"Liberation Serif", 21, true};

// The captions visible when the game has started (labels, then the buttons' captions), with
// their rectangles in pixels; the result labels are hidden then.
struct Caption {
    const char* text;
    QRect rect;
    const Face* face;
    bool centred;
};
const Caption captions[] = {
    {ruleText, textRect, &windowFace, false},
    {"Body:", {168, 48, 57, 33}, &serifFace, false},
    {"© 2026", {8, 408, 57, 17}, &windowFace, false},
    {"0", {224, 48, 57, 33}, &scoreFace, true},
    {"Start", {152, 16, 57, 25}, &windowFace, true},
    {"Stop", {216, 16, 57, 25}, &windowFace, true},
    {"Konec", {448, 384, 73, 33}, &windowFace, true},
    {"Vyhodnoť", {296, 16, 73, 41}, &windowFace, true},
    {"Cheat", {72, 408, 41, 17}, &windowFace, true},
    {"?", {424, 392, 17, 17}, &windowFace, true},
};

QFont toQFont(const Face& face)
{
    QFont font(QString::fromLatin1(face.family));
    font.setPixelSize(face.pixelSize);
    font.setBold(face.bold);
    return font;
}

void addCaptions(QWidget& window)
{
    QApplication::setFont(toQFont(windowFace));
    for (const Caption& caption : captions) {
        auto* label = new QLabel(QString::fromUtf8(caption.text), &window);
        label->setFont(toQFont(*caption.face));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop | (caption.centred ? Qt::AlignHCenter : Qt::AlignLeft));
        label->setGeometry(caption.rect);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    const bool withCaptions = argc > 1 && std::strcmp(argv[1], "--captions") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kuzmerka"));
    window.setFixedSize(clientWidth, clientHeight);
    if (withText) {
        auto* label = new QLabel(QString::fromUtf8(ruleText), &window);
        label->setWordWrap(true);
        label->setGeometry(textRect);
    }
    if (withCaptions)
        addCaptions(window);
    window.show();
    return QApplication::exec();
}
