"""A tap before the game's code has started is never lost: a script put into the page just
before the game's code clicks controls of the form, as a player's taps arrive while the code
is still on its way. Each click is answered at once: the button reads "Načítám…" and is
aria-busy, and the page's live region says "Načítám…"; no option is checked. The first click
is done once the game is ready, and the others are not: Start tapped twice and then Konec
starts one game that plays on; Konec tapped first ends the game. Once ready, every caption
is the window's again, nothing is busy, and the live region no longer says "Načítám…"."""

import os
import shutil
import tempfile

import browser
from browser import form1

LOADING = "Načítám…"

# Clicks the controls, in order, before the game's code, and records what each showed.
PROBE = """<script>
window.kuzmerkaEarly = %s.map(function (id) {
  var control = document.getElementById(id);
  control.click();
  return {id: id, text: control.textContent, busy: control.getAttribute('aria-busy'),
          said: document.getElementById('status').textContent,
          checked: !!document.querySelector('#Form1 input[type=radio]:checked')};
});
</script>
"""

CASES = [
    # name, the controls clicked before the code, what the first click does once ready
    ("Start twice, then Konec", ["Command1", "Command1", "Command3"], "starts"),
    ("Konec, then Start", ["Command3", "Command1"], "ends"),
]


def probed_site(site, work, clicks):
    """A copy of the site whose page clicks before its code."""
    folder = os.path.join(work, "site")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(site, folder)
    path = os.path.join(folder, "index.html")
    with open(path, encoding="utf-8") as f:
        page = f.read()
    code = '<script type="module">'
    browser.check(page.count(code) == 1, "the page has %d module scripts, not one"
                  % page.count(code))
    probe = PROBE % ("[%s]" % ", ".join("'%s'" % c for c in clicks))
    with open(path, "w", encoding="utf-8") as f:
        f.write(page.replace(code, probe + code))
    return folder


def check_case(context, work, name, clicks, outcome):
    folder = probed_site(context.site, work, clicks)
    with context.session(load=False) as session:
        session.server.stop()
        session.server = browser.Server(folder, session.recorder())
        session.open(session.server.url)
        seen = session.js("return window.kuzmerkaEarly")
        session.expect(isinstance(seen, list) and len(seen) == len(clicks),
                       "the clicks before the code recorded %r" % (seen,))
        for click in seen:
            session.expect(click["busy"] == "true" and click["text"].strip() == LOADING,
                           "%s clicked before the code showed %r, aria-busy %r, not %r and busy"
                           % (click["id"], click["text"], click["busy"], LOADING))
            session.expect(click["said"] == LOADING, "after %s was clicked the live region "
                           "said %r, not %r" % (click["id"], click["said"], LOADING))
            session.expect(not click["checked"], "a click before the code checked an option")
        busy = session.js("return [...document.querySelectorAll('[aria-busy]')].map(e => e.id)")
        session.expect(busy == [], "once ready, %s are still busy" % busy)
        for control in ("Command1", "Command3"):
            text = session.text(control)
            session.expect(text == form1.caption(control), "once ready, %s reads %r, not %r"
                           % (control, text, form1.caption(control)))
        said = session.js("return document.getElementById('status').textContent")
        session.expect(said != LOADING, "once ready, the live region still says %r" % said)
        if outcome == "ends":
            session.wait("the game to end, as Konec clicked before the code",
                         lambda: session.js("return document.documentElement.dataset.ended")
                         == "1")
            return
        session.wait("one game to start, as Start clicked before the code",
                     lambda: session.intervals() == 1)
        session.watch_balls()
        session.wait("ten hops", lambda: len(session.ball_log()) > 10)
        state = session.state()
        session.expect(not state.get("ended") and "Command2" not in state["disabled"].split(),
                       "after the clicks before the code the game is not hopping with Stop "
                       "enabled: %s" % state)
        session.expect(session.intervals() == 1, "%d intervals run, not one"
                       % session.intervals())


def test(context):
    work = tempfile.mkdtemp(prefix="kuzmerka-early-")
    try:
        for name, clicks, outcome in CASES:
            try:
                check_case(context, work, name, clicks, outcome)
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    browser.main(test)
