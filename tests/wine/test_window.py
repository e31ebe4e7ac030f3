"""The window under Wine as Windows tools and a player see it, held to form1.json: title, fixed
client size, every child control at its place with its caption and state after Load, the cups
drawn round their places, no ball, the red "0" centred in its label, the help text; through the
form's IAccessible every captioned label at its place with its whole caption, shown or hidden
as after Load, the picture 0 px wide, and the picture's and the score's spoken words; the exe's
version and icon resources; and a click sent by code to a disabled option button refused."""

import os
import time

import winedriver
from winedriver import (CAPTIONS, COLUMNS, HELP, SCORE, ball, check, count, cup, dark, form1,
                        rect, red, region)

# The captioned labels a screen reader reads, each at its place with its caption, shown or
# hidden as after Load.
LABELS = [(row["name"], row["name"] in form1.READY["shown"]) for row in form1.CONTROLS
          if row["kind"] == "label" and row["caption"] is not None]


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        state = session.probe()
        check(state["client"] == [0, 0, *form1.FORM["clientPixels"]],
              "client area %s" % state["client"])
        check(not state["sizable"] and not state["maximizable"],
              "the window can be resized or maximised: %s" % state)

        for number, caption in CAPTIONS.items():
            button = session.command(state, number)
            check(button["class"].lower() == "button" and button["text"] == caption,
                  "Command%d: %s" % (number, button))
            check(button["visible"], "Command%d hidden" % number)
            check(button["enabled"] == ("Command%d" % number in form1.READY["enabled"]),
                  "Command%d enabled=%s after Load" % (number, button["enabled"]))
        check(session.command(state, 1)["focused"], "Start does not have the focus")
        for column in range(COLUMNS):
            option = session.option_button(state, column)
            check(option["text"] == "" and not option["enabled"] and option["checked"] == 0,
                  "option %d after Load: %s" % (column, option))
        for number in (1, 2):
            box = session.text_box(state, number)
            check(box["class"].lower() == "edit" and not box["visible"],
                  "Text%d after Load: %s" % (number, box))
        check(len(state["children"]) == 15, "%d child windows" % len(state["children"]))

        image = session.grab()
        for column in range(COLUMNS):
            outline = count(image, rect(cup(column)), dark)
            check(outline > 150, "cup %d: %d outline pixels" % (column, outline))
            x, y, width, _ = rect(ball(column))
            # The top of the ball's circle lies in the cup's empty middle.
            top = (x + width // 2 - 2, y, 5, 3)
            check(count(image, top, dark) == 0, "a ball shows in column %d" % column)
        score = rect(SCORE)
        reds = [(x, y) for y in range(score[3]) for x in range(score[2])
                if red(region(image, score).getpixel((x, y)))]
        check(len(reds) > 30, "the score's \"0\" is not red: %d red pixels" % len(reds))
        middle = (min(x for x, _ in reds) + max(x for x, _ in reds)) / 2
        check(abs(middle - score[2] / 2) <= 3, "the \"0\" is not centred: %.1f" % middle)
        check(count(image, rect(HELP), dark) > 200, "no help text drawn")

        tree = session.accessible()
        check(tree["self"]["name"] == form1.FORM["caption"], "the form's name: %s" % tree["self"])
        for name, shown in LABELS:
            item = winedriver.item_at(tree, state, form1.twips(name))
            check(item["name"] == form1.caption(name) and winedriver.shown(item) == shown,
                  "%s's accessible object: %s; expected %r, %s" % (
                      name, item, form1.caption(name), "shown" if shown else "hidden"))
        picture = winedriver.item_at(tree, state, form1.twips("Image1")[:2] + (0,)
                                     + form1.twips("Image1")[3:])
        check(not winedriver.shown(picture), "the picture shows after Load: %s" % picture)
        # The words a screen reader is given for the items that have them.
        for name, item in (("Image1", picture),
                           ("Label1", winedriver.item_at(tree, state, SCORE))):
            wanted = (form1.spoken_name(name) or form1.caption(name),
                      form1.spoken_description(name))
            check((item["name"], item["description"]) == wanted,
                  "%s is told as %r, not %r" % (name, (item["name"], item["description"]),
                                                 wanted))

        resources = session.probe("resources", session.windows_path(exe))
        check(resources.get("ProductName") == "Kuzmerka"
              and resources.get("ProductVersion") == os.environ["KUZMERKA_VERSION"]
              and resources.get("FileDescription") and resources.get("LegalCopyright"),
              "version resource: %s" % resources)
        check(sorted(resources.get("icons", [])) == [16, 32, 48, 64, 128, 256],
              "icon sizes: %s" % resources.get("icons"))

        # A click sent by code to a disabled option button is no pick.
        session.probe("post-click", str(session.option_button(state, 3)["id"]))
        time.sleep(0.5)
        state = session.probe()
        check(session.option_button(state, 3)["checked"] == 0
              and not session.command(state, 4)["enabled"]
              and session.text_box(state, 1)["text"] == "",
              "a disabled option took a click sent by code: %s" % state["children"])

        session.probe("close")
        check(session.wait_exit() == 0, "the window's close did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
