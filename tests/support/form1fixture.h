// The window as a player must meet it (tests/fixture/form1.json), for the Qt tests. Written by
// hand and read as it stands: no expected value of a test comes from design/.
#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kuzmerka::testing::fixture {

struct FixtureFont {
    QString family; // empty: the window's default font
    double points = 0;
    bool bold = false;
};

struct FixtureControl {
    QString name;
    int index = -1; // -1: not a member of an array
    QString kind;   // command, option, label, patch, shape, text, image
    QRect twips;
    QString caption;
    bool hasCaption = false; // false where the caption is the implementer's (the credit line)
    QString text;            // a text box's text
    bool hasText = false;
    int tabIndex = -1;
    FixtureFont font;
    QString foreColour; // "&H000000FF" or a system colour "&H80000012"
    QString alignment;  // left, centre
    QString shape;      // circle, rectangle
    int borderWidth = 0;
    QString borderColour;

    QRect pixels() const; // at 96 dpi: twips / 15, which divides every value exactly
    QString key() const;  // "Command1", "Option1(3)"
};

const QJsonObject& root();
const QList<FixtureControl>& controls();
// The control of that name and index; fails the running test (and returns a blank one) if the
// fixture has none.
FixtureControl control(const QString& name, int index = -1);
FixtureControl byKey(const QString& key);
QStringList stackingFrontToBack();
QStringList childWindowsInFront(); // in front of every item of stackingFrontToBack()
QStringList tabOrder();

// The window as Load leaves it: "enabled", "disabled", "shown", "hidden", "checked".
QStringList ready(const char* key);
QJsonValue readyValue(const char* key); // "Label1", "Image1Width", "focus"

QString formCaption();
QSize clientPixels();

QString text(const char* key); // from "texts": rule, right, wrong, max, errorText, …
QString code(const char* key); // from "texts.codes": hidePatches, showBoxes, showAll
QJsonObject game();
int columns();
int maxScore();
int answerLimit();       // the input box's longest answer, in UTF-16 units
int pixelsPerPoint();    // how much more of the picture a point shows
int picturePixelWidth(); // the whole picture's width, 20 points' worth

// The spoken words, {n} replaced by the column counted from 1. Empty where the fixture gives
// none.
QString spokenName(const QString& name, int index = -1);
QString spokenDescription(const QString& name, int index = -1);
QString shownScore(int score);                   // "MAX" at the maximum, else the number
QString resultDescription(int score);            // "Body: 3"
QString liveRegionResult(bool right, int score); // "SPRÁVNĚ. Body: 3"
QString cheatSaid(const char* key); // patchesShown, patchesHidden, wholePicture, boxesShown
QString cheatJoiner();              // between two changes one cheat made

// Codes typed one after another from the window as Load leaves it, and what each said.
struct CheatSequence {
    QStringList codes;
    QStringList said; // one entry for each code that changed the display, in order
};
QList<CheatSequence> cheatSequences();

// An &H00BBGGRR value as a colour; invalid for a system colour.
QColor colour(const QString& value);
// Any colour value, a system colour taken from the palette by the fixture's name of it; fails
// the running test (and returns an invalid colour) for a system colour it cannot name.
QColor colour(const QString& value, const QPalette& palette);
// The value as the 32-bit number the game holds.
quint32 colourValue(const QString& value);

} // namespace kuzmerka::testing::fixture
