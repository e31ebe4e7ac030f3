"""Lighthouse, the web's usual audit, on the page as a phone meets it: Lighthouse 12.2.3 as
package-lock.json pins it, in Debian's Chromium, with its mobile preset (its default form
factor: a mid-range phone's screen and throttling), for the accessibility category and SEO's
font-size audit. The accessibility score is 100, and no audit fails, target-size, font-size
and color-contrast least of all, unless the design forces it (DESIGN_FORCES). The report must be
for the page's own URL, served by the tests' server, and finished without a runtime error: a
Lighthouse that could not load the page scores nothing and fails the test, saying so."""

import json
import os
import shutil
import signal
import subprocess
import tempfile

import browser
from browser import check

HERE = os.path.dirname(os.path.abspath(__file__))
LIGHTHOUSE = os.path.join(HERE, "node_modules", "lighthouse", "cli", "index.js")
VERSION = "12.2.3"  # 13 needs Node 22
# The whole browser: Lighthouse drives it over CDP with --headless=new, which the headless
# shell does not take.
CHROME = "/usr/lib/chromium/chromium"
# Nothing of Chromium's own may reach for the network: this machine has none outside.
CHROME_FLAGS = ("--headless=new", "--disable-background-networking",
                "--disable-component-update", "--no-first-run", "--disable-sync",
                "--disable-gpu")
RUN_TIMEOUT = 180  # seconds; a run takes about 12 on an idle machine
# The audits the issue names; each must have run and passed, not merely be absent.
REQUIRED = ("target-size", "font-size", "color-contrast")
# Audits the design itself fails, each with why; the lead decides what goes here.
DESIGN_FORCES = {
}


def run_lighthouse(url, work):
    """Runs Lighthouse on url with a fresh profile in work; returns its report."""
    node = shutil.which("node") or shutil.which("nodejs")
    check(node, "no node on PATH: Lighthouse runs in Node.js")
    check(os.path.isfile(LIGHTHOUSE), "no Lighthouse at %s: scripts/setup.sh installs the "
          "tests' node_modules from package-lock.json" % os.path.relpath(LIGHTHOUSE))
    check(os.path.exists(CHROME), "no browser at %s (Debian's chromium)" % CHROME)
    profile = os.path.join(work, "profile")
    report = os.path.join(work, "report.json")
    flags = list(CHROME_FLAGS) + ["--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    command = [node, LIGHTHOUSE, url, "--form-factor=mobile", "--only-categories=accessibility",
               "--only-audits=font-size", "--output=json", "--output-path=" + report,
               "--chrome-flags=" + " ".join(flags), "--quiet"]
    # chrome-launcher keeps its logs and Chromium's pid in the temporary folder: here, in work.
    environment = {**os.environ, "CHROME_PATH": CHROME, "TMPDIR": work}
    process = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise browser.Failure("Lighthouse did not finish in %d s; it wrote: %s"
                              % (RUN_TIMEOUT, tail(end(process))))
    except BaseException:  # ended by CTest's SIGTERM, or ^C
        end(process)
        raise
    output = output.decode("utf-8", "replace")
    check(os.path.isfile(report), "Lighthouse wrote no report (exit status %d): %s"
          % (process.returncode, tail(output)))
    with open(report, encoding="utf-8") as file:
        try:
            found = json.load(file)
        except ValueError as error:
            raise browser.Failure("Lighthouse's report is not JSON: %s" % error)
    check(process.returncode == 0 or found.get("runtimeError"),
          "Lighthouse ended with status %d: %s" % (process.returncode, tail(output)))
    check(os.path.isdir(profile) and os.listdir(profile),
          "Chromium did not use the fresh profile %s" % profile)
    return found


def end(process):
    """Ends Lighthouse; returns what it wrote. SIGTERM first, which lets chrome-launcher end
    the Chromium it started in a process group of its own."""
    process.send_signal(signal.SIGTERM)
    try:
        return process.communicate(timeout=15)[0]
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        return process.communicate()[0]


def tail(output, lines=12):
    if isinstance(output, bytes):
        output = output.decode("utf-8", "replace")
    return " | ".join((output or "").strip().splitlines()[-lines:]) or "(nothing)"


def items(audit):
    """Each item of an audit's table as "selector: reason"."""
    found = []
    for item in (audit.get("details") or {}).get("items", []):
        node = item.get("node") or {}
        selector = item.get("selector") or node.get("selector") or ""
        if isinstance(selector, dict):  # font-size names an element, or a rule by its selector
            selector = "%s %s" % (selector.get("selector", ""), snippet(selector))
        if "fontSize" in item:
            if item["fontSize"].startswith("\u2265"):  # the row of the legible text
                continue
            reason = "%s text, %s of the page's text" % (item["fontSize"], item.get("coverage"))
        else:
            reason = " ".join((node.get("explanation") or item.get("explanation")
                               or node.get("nodeLabel") or "").split())
        found.append("%s: %s" % (selector or "(the page)", reason))
    return found


def snippet(node, length=90):
    """An element's opening tag as Lighthouse quotes it, shortened."""
    text = node.get("snippet", "")
    return text if len(text) <= length else text[:length - 3] + "..."


def failures(report):
    """The failed audits of the accessibility category and font-size, with their items."""
    audits = report.get("audits", {})
    category = report.get("categories", {}).get("accessibility", {})
    ids = [ref["id"] for ref in category.get("auditRefs", [])] + ["font-size"]
    found = []
    for audit_id in ids:
        audit = audits.get(audit_id)
        if audit is None:
            if audit_id in REQUIRED:
                found.append("%s did not run" % audit_id)
            continue
        mode, score = audit.get("scoreDisplayMode"), audit.get("score")
        if mode == "error":
            found.append("%s could not run: %s" % (audit_id, audit.get("errorMessage")))
        elif audit_id in REQUIRED and (mode == "notApplicable" or score is None):
            found.append("%s checked nothing (%s)" % (audit_id, mode))
        elif score is not None and score < 1 and audit_id not in DESIGN_FORCES:
            found.append("%s failed (%s%s):\n        %s" % (
                audit_id, audit.get("title"),
                ", " + audit["displayValue"] if audit.get("displayValue") else "",
                "\n        ".join(items(audit)) or "(no items)"))
    return found


def test(context):
    engine = getattr(context, "engine", "chromium")
    check(engine == "chromium", "Lighthouse audits in Chromium only, not in %s" % engine)
    server = browser.Server(context.site)
    work = tempfile.mkdtemp(prefix="kuzmerka-lighthouse-")
    try:
        report = run_lighthouse(server.url, work)
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    error = report.get("runtimeError")
    check(not error, "Lighthouse could not audit the page, so it scores nothing: %s"
          % (error and "%s (%s)" % (error.get("code"), error.get("message"))))
    check(report.get("lighthouseVersion") == VERSION, "Lighthouse %s ran, not the pinned %s"
          % (report.get("lighthouseVersion"), VERSION))
    for key in ("requestedUrl", "mainDocumentUrl", "finalDisplayedUrl"):
        check(report.get(key) == server.url, "the report's %s is %r, not the page's %s"
              % (key, report.get(key), server.url))
    check(("/", 200) in server.responses, "the tests' server never answered the page: %s"
          % server.responses[:8])
    settings = report.get("configSettings", {})
    screen = settings.get("screenEmulation", {})
    check(settings.get("formFactor") == "mobile" and screen.get("mobile")
          and not screen.get("disabled"),
          "Lighthouse did not audit as a phone: %s, %s" % (settings.get("formFactor"), screen))

    problems = failures(report)
    category = report.get("categories", {}).get("accessibility", {})
    score = category.get("score")
    # Only an audit the design forces may cost points.
    costly = {ref["id"] for ref in category.get("auditRefs", []) if ref.get("weight")
              and (report["audits"].get(ref["id"], {}).get("score") or 0) < 1}
    if score != 1 and (score is None or not costly or costly - set(DESIGN_FORCES)):
        problems.insert(0, "the accessibility score is %s, not 100"
                        % ("nothing" if score is None else round(score * 100)))
    check(not problems, "Lighthouse %s, mobile, at %dx%d:\n    %s" % (
        VERSION, screen.get("width", 0), screen.get("height", 0), "\n    ".join(problems)))


if __name__ == "__main__":
    browser.main(test)
