// The window as a player must meet it (tests/fixture/form1.json), for the Qt tests. Written by
// hand and read as it stands: no expected value of a test comes from design/.
#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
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
const FixtureControl& control(const QString& name, int index = -1);
const FixtureControl& byKey(const QString& key);
QStringList stackingFrontToBack();
QStringList tabOrder();

QString text(const char* key); // from "texts": rule, right, wrong, max, errorText, …
QJsonObject game();
int columns();
int maxScore();

// The spoken words, {n} replaced by the column counted from 1. Empty where the fixture gives
// none.
QString spokenName(const QString& name, int index = -1);
QString spokenDescription(const QString& name, int index = -1);
QString shownScore(int score);                   // "MAX" at the maximum, else the number
QString resultDescription(int score);            // "Body: 3"
QString liveRegionResult(bool right, int score); // "SPRÁVNĚ. Body: 3"
QString cheatSaid(const char* key); // patchesShown, patchesHidden, wholePicture, boxesShown

// An &H00BBGGRR value as a colour; invalid for a system colour.
QColor colour(const QString& value);

} // namespace kuzmerka::testing::fixture
