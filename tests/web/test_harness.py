"""The harness itself, in the engine it is given: a session with nothing wrong ends clean, and
each fault a page can have fails its session with a message that names it: an error thrown
by a script, a promise rejected with no one to catch it, a console error, a file that is not
there, a click that misses its control, a control that is not there. Each fault is put in by
this test's own script; the game is left as it is."""

import browser
from browser import check


def thrown(session):
    session.js("setTimeout(() => { throw new Error('harness-thrown'); })")


def rejected(session):
    session.js("Promise.reject(new Error('harness-rejected'))")


def logged(session):
    session.js("console.error('harness-logged')")


def missing(session):
    session.js("const i = new Image(); i.src = 'harness-missing.png'; document.body.append(i);")


def missed(session):
    # Far from every control: the form stands at the page's top left.
    width, height = session.js("return [innerWidth, innerHeight]")
    session.start(by=lambda _: session.click_at(width - 4, height - 4))


def absent(session):
    session.click("NoSuchControl")


# What is done to the page, and what the failure must say of it.
FAULTS = [("an error thrown by a script", thrown, "harness-thrown"),
          ("a promise rejected unhandled", rejected, "harness-rejected"),
          ("a console error", logged, "harness-logged"),
          ("a file that is not there", missing, "harness-missing.png"),
          ("a click that misses Start", missed, "waited 10 s for the ball to hop after Start"),
          ("a click on a control that is not there", absent, "no element with id 'NoSuchControl'")]


def test(context):
    with context.session() as session:
        session.frames()
    print("%s: a session with nothing wrong ends clean" % context.engine)
    for what, fault, message in FAULTS:
        try:
            with context.session() as session:
                fault(session)
                session.frames()
                # A fault the page reports later than the frame after it still counts.
                session.js_async("setTimeout(arguments[arguments.length - 1], 200)")
        except browser.Failure as failure:
            text = str(failure)
            check(message in text, "%s in %s failed the session, but not naming it (%r): %s"
                  % (what, context.engine, message, text))
            print("%s, %s: %s" % (context.engine, what, " ".join(
                line.strip() for line in text.splitlines()[:2])))
            continue
        raise browser.Failure("%s in %s failed nothing: the session ended clean"
                              % (what, context.engine))


if __name__ == "__main__":
    browser.main(test)
