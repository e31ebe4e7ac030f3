// Reads tests/fixture/form1.json once; a fixture that cannot be read ends the test run loudly.
#include "form1fixture.h"

#include <QColor>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace kuzmerka::testing::fixture {

namespace {

// Aborts the whole run rather than failing one test, since no expectation can be trusted once the
// fixture is bad. Being noreturn, it lets callers go on to use the value they have just checked
// without an else branch.
[[noreturn]] void unusable(const QString& why)
{
    std::fprintf(stderr, "the test fixture %s: %s\n", KUZMERKA_FORM1_FIXTURE, qPrintable(why));
    std::abort();
}

QJsonObject load()
{
    QFile file(QStringLiteral(KUZMERKA_FORM1_FIXTURE));
    if (!file.open(QIODevice::ReadOnly))
        unusable(file.errorString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error leaves the document null. The second test turns away a file whose top level is
    // an array, because root() hands out an object.
    if (document.isNull() || !document.isObject())
        unusable(error.errorString());
    return document.object();
}

// Only the rectangle is compulsory. Other absent fields fall back to blank, zero or false, and to
// -1 for index and tabIndex, so a row lists just what applies to its control.
FixtureControl fromJson(const QJsonObject& row)
{
    FixtureControl c;
    c.name = row.value("name").toString();
    c.index = row.value("index").toInt(-1);
    c.kind = row.value("kind").toString();
    const QJsonArray rect = row.value("rect").toArray();
    if (rect.size() != 4)
        unusable(c.name + " has no rectangle of four numbers");
    // The four numbers are left, top, width and height, not two corners.
    c.twips = QRect(rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt());
    // An absent caption and an empty one both read as an empty string, so the flag is what tells
    // them apart. The same holds for hasText below.
    c.hasCaption = row.value("caption").isString();
    c.caption = row.value("caption").toString();
    c.hasText = row.value("text").isString();
    c.text = row.value("text").toString();
    c.tabIndex = row.value("tabIndex").toInt(-1);
    const QJsonObject font = row.value("font").toObject();
    c.font = {font.value("family").toString(), font.value("points").toDouble(),
        font.value("bold").toBool()};
    c.foreColour = row.value("foreColour").toString();
    c.alignment = row.value("alignment").toString();
    c.shape = row.value("shape").toString();
    c.borderWidth = row.value("borderWidth").toInt();
    c.borderColour = row.value("borderColour").toString();
    return c;
}

// The format is taken by value because replace() edits in place. Indexes count from 0 and spoken
// columns from 1, so index 2 turns "{n}" into "3".
QString withColumn(QString format, int index)
{
    return format.replace(QLatin1String("{n}"), QString::number(index + 1));
}

} // namespace

QRect FixtureControl::pixels() const
{
    const int perPixel = root().value("twipsPerPixel").toInt();
    // The remainder is tested first because integer division would round silently. At 15 twips a
    // pixel, 300 gives 20 pixels, while 310 leaves 10 over and ends the run.
    for (int value : {twips.left(), twips.top(), twips.width(), twips.height()})
        if (value % perPixel != 0)
            unusable(key() + " has a value that is no whole number of pixels");
    return {twips.left() / perPixel, twips.top() / perPixel, twips.width() / perPixel,
        twips.height() / perPixel};
}

// The inverse of byKey(): a negative index gives the bare name, any other the form "Option1(3)".
QString FixtureControl::key() const
{
    return index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
}

const QJsonObject& root()
{
    // A local static, so the file is read on the first call and the returned reference stays good
    // for the rest of the run.
    static const QJsonObject object = load();
    return object;
}

const QList<FixtureControl>& controls()
{
    // Built once from root(), in the order of the fixture's rows. A bad row ends the run at the
    // first call.
    static const QList<FixtureControl> list = [] {
        QList<FixtureControl> result;
        for (const auto& row : root().value("controls").toArray())
            result << fromJson(row.toObject());
        return result;
    }();
    return list;
}

FixtureControl control(const QString& name, int index)
{
    // Name and index must both match, so asking for a member of an array without its index finds
    // nothing.
    for (const auto& c : controls())
        if (c.name == name && c.index == index)
            return c;
    // qFail records the failure but does not leave the function, so a blank control still has to
    // be returned and the caller runs on with it.
    QTest::qFail(
        qPrintable("the fixture has no control " + name + "(" + QString::number(index) + ")"),
        __FILE__, __LINE__);
    return {};
}

FixtureControl byKey(const QString& key)
{
    const auto open = key.indexOf('(');
    if (open < 0)
        return control(key);
    // For "Option1(3)" the bracket is at 7: left(7) is "Option1", mid(8) is "3)", and chopping the
    // last character leaves 3. The key must therefore end with its closing bracket.
    return control(key.left(open), key.mid(open + 1).chopped(1).toInt());
}

namespace {

// A missing key gives an empty list here, whereas ready() ends the run.
QStringList strings(const char* key)
{
    QStringList result;
    for (const auto& value : root().value(QLatin1String(key)).toArray())
        result << value.toString();
    return result;
}

} // namespace

QStringList stackingFrontToBack()
{
    return strings("stackingFrontToBack");
}

QStringList childWindowsInFront()
{
    return strings("childWindowsInFront");
}

QStringList tabOrder()
{
    return strings("tabOrder");
}

QStringList ready(const char* key)
{
    const QJsonValue value = root().value("ready").toObject().value(QLatin1String(key));
    // An empty list is a valid answer, so only a key that is absent or holds something else is
    // refused.
    if (!value.isArray())
        unusable(QStringLiteral("no list ready.") + key);
    QStringList result;
    for (const auto& entry : value.toArray())
        result << entry.toString();
    return result;
}

QJsonValue readyValue(const char* key)
{
    QJsonValue value = root().value("ready").toObject().value(QLatin1String(key));
    // Only an absent key is refused; the type is left to the caller to check or convert.
    if (value.isUndefined())
        unusable(QStringLiteral("no value ready.") + key);
    return value;
}

QString formCaption()
{
    return root().value("form").toObject().value("caption").toString();
}

QSize clientPixels()
{
    const QJsonArray size = root().value("form").toObject().value("clientPixels").toArray();
    if (size.size() != 2)
        unusable(QStringLiteral("form.clientPixels is not two numbers"));
    return {size[0].toInt(), size[1].toInt()};
}

QString text(const char* key)
{
    const QJsonValue value = root().value("texts").toObject().value(QLatin1String(key));
    if (!value.isString())
        unusable(QStringLiteral("no text ") + key);
    return value.toString();
}

QString code(const char* key)
{
    // The codes are nested inside "texts", so text() cannot reach them by key.
    const QJsonValue value
        = root().value("texts").toObject().value("codes").toObject().value(QLatin1String(key));
    if (!value.isString())
        unusable(QStringLiteral("no code ") + key);
    return value.toString();
}

QJsonObject game()
{
    // A missing object reads as an empty one, and the numbers taken from it as 0.
    return root().value("game").toObject();
}

int columns()
{
    return game().value("columns").toInt();
}

int maxScore()
{
    return game().value("maxScore").toInt();
}

int answerLimit()
{
    return root().value("inputBox").toObject().value("answerLimit").toInt();
}

int pixelsPerPoint()
{
    return game().value("pixelsPerPoint").toInt();
}

int picturePixelWidth()
{
    return game().value("picturePixels").toArray().at(0).toInt();
}

// Looked up by name alone, so the members of an array share one format and differ only in the
// column filled in.
QString spokenName(const QString& name, int index)
{
    const QJsonValue value
        = root().value("spoken").toObject().value("names").toObject().value(name);
    return value.isString() ? withColumn(value.toString(), index) : QString();
}

QString spokenDescription(const QString& name, int index)
{
    const QJsonValue value
        = root().value("spoken").toObject().value("descriptions").toObject().value(name);
    return value.isString() ? withColumn(value.toString(), index) : QString();
}

QString shownScore(int score)
{
    // Only the exact maximum becomes the word; any other score is shown as its number.
    return score == maxScore() ? text("max") : QString::number(score);
}

QString resultDescription(int score)
{
    return root()
        .value("spoken")
        .toObject()
        .value("result")
        .toObject()
        .value("description")
        .toString()
        .replace(QLatin1String("{score}"), shownScore(score));
}

QString liveRegionResult(bool right, int score)
{
    // The result is filled in before the score, so a "{score}" within the right or wrong text
    // would be replaced as well.
    return root()
        .value("spoken")
        .toObject()
        .value("result")
        .toObject()
        .value("liveRegion")
        .toString()
        .replace(QLatin1String("{result}"), text(right ? "right" : "wrong"))
        .replace(QLatin1String("{score}"), shownScore(score));
}

QString cheatSaid(const char* key)
{
    const QJsonValue value
        = root().value("spoken").toObject().value("cheat").toObject().value(QLatin1String(key));
    if (!value.isString())
        unusable(QStringLiteral("no cheat announcement ") + key);
    return value.toString();
}

QString cheatJoiner()
{
    return root().value("spoken").toObject().value("cheat").toObject().value("joiner").toString();
}

QList<CheatSequence> cheatSequences()
{
    QList<CheatSequence> result;
    const auto list = [](const QJsonValue& value) {
        QStringList strings;
        for (const auto& entry : value.toArray())
            strings << entry.toString();
        return strings;
    };
    for (const auto& entry : root().value("spoken").toObject().value("cheatSequences").toArray()) {
        const QJsonObject sequence = entry.toObject();
        result.append({list(sequence.value("codes")), list(sequence.value("said"))});
    }
    // Without this, a test looping over the sequences would pass having checked none.
    if (result.isEmpty())
        unusable(QStringLiteral("no spoken.cheatSequences"));
    return result;
}

quint32 colourValue(const QString& value)
{
    bool ok = false;
    // "&H000000FF" loses its prefix and reads as 255. System colours pass too, high bit kept, and
    // ok turns false for bad digits or more than 32 bits.
    const uint number = value.mid(2).toUInt(&ok, 16);
    if (!value.startsWith(QLatin1String("&H")) || !ok)
        unusable(QStringLiteral("no colour value: ") + value);
    return number;
}

QColor colour(const QString& value, const QPalette& palette)
{
    // Plain values are settled first. Whatever the other overload returns as invalid is looked up
    // by its exact text in "colours", and the name found there picks the palette role.
    const QColor plain = colour(value);
    if (plain.isValid())
        return plain;
    const QString name = root().value("colours").toObject().value(value).toString();
    if (name == QLatin1String("button face"))
        return palette.color(QPalette::Button);
    if (name == QLatin1String("button text"))
        return palette.color(QPalette::ButtonText);
    if (name == QLatin1String("window text"))
        return palette.color(QPalette::WindowText);
    QTest::qFail(qPrintable("the fixture names no system colour " + value), __FILE__, __LINE__);
    return {};
}

QColor colour(const QString& value)
{
    bool ok = false;
    const uint number = value.mid(2).toUInt(&ok, 16);
    // The high bit marks a system colour, which has no red, green and blue of its own, so it comes
    // back invalid like a malformed value.
    if (!value.startsWith(QLatin1String("&H")) || !ok || (number & 0x80000000U) != 0)
        return {};
    // Red is the lowest byte, the reverse of the usual RRGGBB: "&H000000FF" is pure red and
    // "&H00FF0000" pure blue.
    return {int(number & 0xFFU), int((number >> 8) & 0xFFU), int((number >> 16) & 0xFFU)};
}

} // namespace kuzmerka::testing::fixture
