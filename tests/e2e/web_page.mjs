// The built web page in Debian's headless Chromium, for the end-to-end test
// and the measurements: the site folder is served from this process on a free
// port of 127.0.0.1, the browser is started with a new empty profile and
// talks to this process through a pipe, so it ends with it however it ends.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export function findProgram(name) {
    for (const dir of (process.env.PATH || '/usr/bin:/bin').split(':')) {
        const candidate = path.join(dir, name);
        try {
            fs.accessSync(candidate, fs.constants.X_OK);
            return candidate;
        } catch {
            // not in this folder
        }
    }
    return null;
}

/// Every file of the built page.
export const siteFiles = [
    'icon-192.png',
    'icon-512.png',
    'icon-maskable-512.png',
    'index.html',
    'kavalorium.js',
    'kavalorium.wasm',
    'manifest.webmanifest',
    'page.js',
    'service-worker.js',
    'speaker.js',
];

/// The built page's folder (KAV_WEB_SITE), checked to hold the page's files
/// and nothing else.
export function siteFolder() {
    const built = process.env.KAV_WEB_SITE;
    if (!built || !fs.existsSync(path.join(built, 'index.html')))
        throw new Error(`KAV_WEB_SITE (${built}) holds no built page: run ./web --build`);
    const folder = path.resolve(built);
    const files = fs.readdirSync(folder).sort();
    if (files.join() !== siteFiles.join())
        throw new Error(`the page's folder holds ${files.join(', ')}, not ${siteFiles.join(', ')}`);
    return folder;
}

/// The content type of each kind of file the site holds.
export const types = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.css': 'text/css',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};

/// The folder of the test server the page is served from: a folder of its
/// own, as on a static host, where nothing else is.
export const sitePath = '/games/kavalorium/';

/// A static server for `folder` at `sitePath` on 127.0.0.1, on a port the
/// system picks; everything else is not found. `hold`, where given, is
/// awaited with each file's name before that file is answered.
export async function serve(folder, prefix = sitePath, hold = null) {
    const server = http.createServer(async (request, response) => {
        const pathname = new URL(request.url, 'http://127.0.0.1').pathname;
        if (!pathname.startsWith(prefix)) {
            response.writeHead(404).end();
            return;
        }
        const name = '/' + (pathname.slice(prefix.length) || 'index.html');
        const file = path.join(folder, path.normalize(name));
        if (!file.startsWith(folder + path.sep) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        if (hold) await hold(path.basename(file));
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return server;
}

/// Opens the page of `folder` in a new headless Chromium, with `helpers` run
/// in the page before its own scripts. `errors` collects the page's uncaught
/// errors, `requests` the address of every request it makes; `close` ends
/// the browser and the server. With `hostName` the page is loaded from that
/// name (resolved to 127.0.0.1 by the browser), which makes it a page from
/// elsewhere, as on a plain http host, rather than one of this machine.
/// `site` is the address of the page's folder; `server` the server, which a
/// test may stop to take the network away.
/// `helpers` is one function or a list of them; with `go` false the page is
/// not loaded yet; `hold` is the server's (see serve).
export async function openPage(
    folder,
    helpers,
    { viewport = { width: 800, height: 660 }, hostName, go = true, firefox = false, hold = null } = {},
) {
    const program = firefox ? findProgram('firefox-esr') || findProgram('firefox') : findProgram('chromium');
    if (!program) throw new Error(`${firefox ? 'firefox-esr' : 'chromium'} is not installed`);
    const server = await serve(folder, sitePath, hold);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-web-'));
    let args = [
        '--headless=new',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    if (hostName) args.push(`--host-resolver-rules=MAP ${hostName} 127.0.0.1`);
    // Firefox through WebDriver BiDi, with the preferences of a quiet test
    // profile that puppeteer writes.
    if (firefox) args = [];
    let browser = null;
    const close = async () => {
        if (browser) await browser.close().catch(() => {});
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    try {
        browser = await puppeteer.launch(
            firefox
                ? {
                      browser: 'firefox',
                      executablePath: program,
                      userDataDir: profile,
                      headless: true,
                      args,
                      defaultViewport: viewport,
                  }
                : { executablePath: program, userDataDir: profile, args, pipe: true, defaultViewport: viewport },
        );
        const page = await browser.newPage();
        const errors = [];
        const requests = [];
        page.on('pageerror', (error) => errors.push(error.message));
        page.on('request', (request) => requests.push(request.url()));
        for (const helper of [helpers || []].flat()) await page.evaluateOnNewDocument(helper);
        const origin = `http://${hostName || '127.0.0.1'}:${server.address().port}`;
        const site = origin + sitePath;
        if (go) await page.goto(site);
        return { page, browser, errors, requests, origin, site, server, close };
    } catch (error) {
        await close();
        throw error;
    }
}

/// Waits for the loaded page's start button and presses it (a click, or
/// `how`: 'Enter', 'Space' or 'tap'): the press is the user's gesture that
/// lets the page sound.
export async function clickToStart(page, errors = [], how = 'click') {
    try {
        await page.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 30_000 });
    } catch {
        const text = await page.evaluate(() => document.getElementById('cover-text').textContent);
        throw new Error(
            `the page never offered to start: it shows "${text}"` +
                (errors.length ? `; page errors: ${errors.join('; ')}` : ''),
        );
    }
    if (how === 'click') await page.click('#start');
    else if (how === 'tap') await page.tap('#start');
    else await page.keyboard.press(how);
}

/// Every process of the browser whose process id is `pid` (itself and all
/// below it), with whether it is a tab's renderer: for the measurements.
export function browserProcesses(pid) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(entry));
        } catch {
            // gone meanwhile
        }
    }
    const found = [];
    const walk = (p) => {
        found.push(p);
        for (const c of children.get(p) || []) walk(c);
    };
    walk(pid);
    return found.map((p) => {
        let command = '';
        try {
            command = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
        } catch {
            // gone meanwhile
        }
        // Chromium's renderers; Firefox's content processes of tabs (whose
        // arguments its fork server gives as one line, ending in "tab").
        const renderer =
            command.includes('--type=renderer') || (command.includes('-contentproc') && /[\s\0]tab\0*$/.test(command));
        return { pid: p, renderer };
    });
}
