// Firefox ESR for browser.py, driven by puppeteer-core over WebDriver BiDi: Debian has no
// geckodriver, and Firefox speaks BiDi itself. One JSON object a line on stdin is a command
// ({id, op, ...}); one a line on stdout answers it ({id, value} or {id, error}). Input is
// BiDi's input actions (real events in the page), never a script's element.click().
import puppeteer from 'puppeteer-core';
import readline from 'node:readline';

const FIREFOX = '/usr/bin/firefox-esr';
let browser = null;
let page = null;
// What went wrong, gathered from every page until browser.py reads it.
const consoleErrors = [];
const network = [];
// Pages by a handle of their own, for the windows a page opens.
const pages = new Map();
let lastHandle = 0;
let recorder = '';

function answer(message) {
    process.stdout.write(JSON.stringify(message) + '\n');
}

function handleOf(p) {
    for (const [handle, known] of pages) if (known === p) return handle;
    const handle = 'page' + ++lastHandle;
    pages.set(handle, p);
    return handle;
}

const watched = new WeakSet();

async function watch(p) {
    if (watched.has(p)) return;
    watched.add(p);
    handleOf(p);
    p.setDefaultTimeout(20000);
    p.on('console', m => {
        if (m.type() === 'error') consoleErrors.push('console error: ' + m.text());
    });
    p.on('pageerror', e => consoleErrors.push('uncaught: ' + (e && (e.message || e))));
    p.on('requestfailed', r => network.push('load failed: ' + r.url() + ' ('
        + ((r.failure() && r.failure().errorText) || 'no reason') + ')'));
    p.on('response', r => {
        if (r.status() >= 400) network.push('HTTP ' + r.status() + ': ' + r.url());
    });
    p.on('close', () => {
        for (const [handle, known] of pages) if (known === p) pages.delete(handle);
    });
    await p.evaluateOnNewDocument(recorder);
}

// A Selenium-style body (arguments, return) run in the page; the async one ends by calling
// its last argument.
function wrap(body, args, isAsync) {
    const list = JSON.stringify(args);
    if (!isAsync) return `(function () {\n${body}\n}).apply(window, ${list})`;
    return `new Promise((resolve, reject) => { try { (function () {\n${body}\n}).apply(window, `
        + `[...${list}, resolve]); } catch (e) { reject(e); } })`;
}

async function point(x, y) {
    // A click lands in the page as in the window in front.
    if (!(await page.evaluate('document.hasFocus()'))) await refocus();
    await page.mouse.move(x, y, {steps: 2});
}

// A Tab past the page's last control leaves the focus in the browser's own controls: keys
// would then reach the page as a window in the background, and its Tab go elsewhere. The
// player comes back by another tab and this one again; the focus is where it was.
async function refocus() {
    await page.evaluate('window.__bridgeActive = document.activeElement');
    const other = await browser.newPage();
    await other.bringToFront();
    await page.bringToFront();
    await other.close();
    const back = await page.evaluate(`(() => {
        const active = window.__bridgeActive;
        delete window.__bridgeActive;
        if (active && active !== document.body && active.focus) active.focus();
        return document.hasFocus();
    })()`);
    if (!back) throw new Error('the page lost the focus to the browser, and a return to its '
                               + 'tab did not give it back');
}

// A phone's screen, which Firefox takes from its preferences at its start: BiDi's touch
// override it does not have. Touch points, and a coarse pointer with no hover.
const TOUCH_SCREEN = {'dom.maxtouchpoints.testing.value': 5, 'dom.w3c_touch_events.enabled': 1,
                      'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1};
let touchScreen = false;

const ops = {
    async launch({profile, width, height, ratio, touch, script}) {
        recorder = script;
        browser = await puppeteer.launch({
            browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: profile,
            protocolTimeout: 30000, handleSIGINT: false, handleSIGTERM: false,
            handleSIGHUP: false, extraPrefsFirefox: {'browser.shell.checkDefaultBrowser': false,
                                                     ...(touch ? TOUCH_SCREEN : {})},
        });
        touchScreen = !!touch;
        // The first tab has no focus: a tab of our own has.
        const first = (await browser.pages())[0];
        page = await browser.newPage();
        if (first) await first.close();
        // A first entry in the tab's history, as ChromeDriver's tab has: a tab with one entry
        // is one a script may close.
        await page.goto('data:text/html,');
        browser.on('targetcreated', async target => {
            const opened = await target.page().catch(() => null);
            if (opened) await watch(opened).catch(() => {});
        });
        await watch(page);
        await ops.viewport({width, height, ratio, touch});
        return browser.process().pid;
    },
    async viewport({width, height, ratio, touch}) {
        if (!!touch !== touchScreen)
            throw new Error('Firefox has a touch screen or none from its start: this one '
                            + (touchScreen ? 'has' : 'has none'));
        await page.setViewport({width, height, deviceScaleFactor: ratio, hasTouch: !!touch,
                                isMobile: !!touch});
    },
    async goto({url}) {
        await page.goto(url, {waitUntil: 'domcontentloaded'});
    },
    async reload() {
        await page.reload({waitUntil: 'domcontentloaded'});
    },
    async title() {
        return page.title();
    },
    async url() {
        return page.url();
    },
    async eval({script, args, isAsync}) {
        const value = await page.evaluate(wrap(script, args, isAsync));
        return value === undefined ? null : value;
    },
    async click({x, y}) {
        await point(x, y);
        await page.mouse.click(x, y);
    },
    async drag({start, end}) {
        await point(...start);
        await page.mouse.down();
        await page.mouse.move(...end, {steps: 4});
        await page.mouse.up();
    },
    async tap({x, y}) {
        if (!(await page.evaluate('document.hasFocus()'))) await refocus();
        await page.touchscreen.tap(x, y);
    },
    async keys({keys}) {
        if (!(await page.evaluate('document.hasFocus()'))) await refocus();
        for (const key of keys) {
            if (key.press) await page.keyboard.press(key.press);
            else if (key.down) await page.keyboard.down(key.down);
            else if (key.up) await page.keyboard.up(key.up);
            else await page.keyboard.type(key.text);
        }
    },
    async screenshot({x, y, width, height}) {
        return page.screenshot({type: 'png', encoding: 'base64',
                                clip: {x, y, width, height}});
    },
    async logs() {
        const found = {console: consoleErrors.splice(0), network: network.splice(0)};
        return found;
    },
    async handles() {
        const open = await browser.pages();
        for (const p of open) await watch(p);
        return open.filter(p => !p.isClosed()).map(handleOf);
    },
    async current() {
        return handleOf(page);
    },
    async switch({handle}) {
        if (!pages.has(handle)) throw new Error('no page ' + handle);
        page = pages.get(handle);
        await page.bringToFront();
    },
    async quit() {
        if (browser) await browser.close();
        browser = null;
        return null;
    },
};

const lines = readline.createInterface({input: process.stdin});
lines.on('line', async line => {
    let request;
    try {
        request = JSON.parse(line);
        const op = ops[request.op];
        if (!op) throw new Error('no operation ' + request.op);
        answer({id: request.id, value: (await op(request)) ?? null});
    } catch (error) {
        answer({id: request && request.id, error: String((error && error.message) || error)});
    }
});
// browser.py gone: the browser goes too.
lines.on('close', async () => {
    try {
        if (browser) await browser.close();
    } finally {
        process.exit(0);
    }
});
