// The texts for screen readers, kept in one table.
#include "spoken.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kuzmerka::design {

namespace {

// Rows are matched by name alone, so one row serves a whole control array; an empty field reaches
// the caller as an empty string.
struct SpokenText {
    std::string_view control;
    std::string_view name;
    std::string_view description;
};

// "%1" stands for the control's column counted from 1.
constexpr std::array spokenTexts{
    SpokenText{"Option1", "Pozice %1", "Tip, že kulička je pod %1. kelímkem zleva"},
    SpokenText{"Shape1", "Kelímek %1", ""},
    SpokenText{"Shape2", "Kulička pod kelímkem %1", ""},
    SpokenText{"Image1", "Obrázek odměny", "Body ho odkrývají; kliknutí na něj ukončí hru"},
    SpokenText{"Command6", "Nápověda", "Znovu ukáže pravidla hry"},
    SpokenText{"Label1", "", "Body"},
    SpokenText{"Text1", "Zvolená pozice", "Číslo zvoleného kelímku, počítáno od nuly"},
    SpokenText{"Text2", "Pozice kuličky", "Číslo kelímku s kuličkou, počítáno od nuly"},
};

// Only the first "%1" is replaced, and a text without it comes back unchanged: index 2 turns
// "Pozice %1" into "Pozice 3".
std::string withColumn(std::string_view format, const Control& control)
{
    std::string result(format);
    const auto at = result.find("%1");
    if (at != std::string::npos)
        result.replace(at, 2, std::to_string(control.index + 1));
    return result;
}

} // namespace

std::optional<Spoken> spokenFor(const Control& control)
{
    const auto it = std::find_if(spokenTexts.begin(), spokenTexts.end(),
        [&](const SpokenText& text) { return text.control == control.name; });
    if (it == spokenTexts.end())
        return std::nullopt;
    return Spoken{withColumn(it->name, control), withColumn(it->description, control)};
}

// Joins Label5's design caption and Label1's current one with a space, so at the top score the
// text ends in "MAX".
std::string resultDescription(const Form1Controls& controls)
{
    const Control* scoreCaption = find("Label5");
    return std::string(scoreCaption ? scoreCaption->caption : "") + " " + controls.Label1.Caption;
}

// Compares the two states group by group and joins what differs with ". ". At score 5 with no
// earlier cheat, the whole-picture code yields two sentences: two more patches appear, and the
// width goes from 1275 to 5100.
std::string cheatAnnouncement(const Form1Controls& before, const Form1Controls& after)
{
    std::string said;
    const auto say = [&said](std::string_view change) {
        if (!said.empty())
            said += ". ";
        said += change;
    };
    const auto patches = [](const Form1Controls& c) {
        return std::array{c.Label6.Visible, c.Label7.Visible, c.Label8.Visible};
    };
    // A change in one patch is enough to speak; "skryty" is said only when none of the three is
    // left showing.
    if (patches(before) != patches(after)) {
        const auto shown = patches(after);
        say(std::find(shown.begin(), shown.end(), true) == shown.end()
                ? "Záplaty na obrázku skryty"
                : "Záplaty na obrázku ukázány");
    }
    // Stays silent when the picture already had its full width.
    if (after.Image1.Width != before.Image1.Width && after.Image1.Width >= pictureWidth)
        say("Obrázek odměny odkryt celý");
    if ((after.Text1.Visible && !before.Text1.Visible)
        || (after.Text2.Visible && !before.Text2.Visible))
        say("Ukázána pozice kuličky a zvolená pozice");
    return said;
}

} // namespace kuzmerka::design
