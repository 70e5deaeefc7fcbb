// The page at the window sizes players bring, the title and the race on each:
// the built page (./web --build) in headless Chromium, written as
// <folder>/page-<width>x<height>-<screen>.png. The three desktop windows (a
// maximised browser on a 1080p, a 1366 x 768 and a 1280 x 720 screen) have
// the keyboard's layout; the phone and the tablet, touch only, the pad's.
//
//   node tools/page_pictures.mjs [site-folder] [folder]
import fs from 'node:fs';
import path from 'node:path';
import { clickToStart, openPage } from '../tests/e2e/web_page.mjs';
import {
    backHorseOne,
    keyboardPlayer,
    pageHelpers,
    registerAnna,
    screens,
    titleToRegistration,
    touchPlayer,
    waitForScreen,
} from '../tests/e2e/web_game.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const folder = path.resolve(process.argv[3] || path.join(root, 'build/web/pictures'));
fs.mkdirSync(folder, { recursive: true });
const touch = { isMobile: true, hasTouch: true };
for (const viewport of [
    { width: 1920, height: 969 },
    { width: 1366, height: 768 },
    { width: 1280, height: 720 },
    { width: 390, height: 844, deviceScaleFactor: 3, ...touch },
    { width: 820, height: 1180, deviceScaleFactor: 2, ...touch },
]) {
    const { page, errors, close } = await openPage(site, pageHelpers, { viewport });
    try {
        const name = (screen) => path.join(folder, `page-${viewport.width}x${viewport.height}-${screen}.png`);
        const player = viewport.hasTouch ? touchPlayer(page) : keyboardPlayer(page);
        await clickToStart(page, errors, viewport.hasTouch ? 'tap' : 'click');
        await waitForScreen(page, errors, 'title', screens.title);
        await page.screenshot({ path: name('title') });
        await titleToRegistration(page, errors, player);
        await registerAnna(page, errors, player);
        await backHorseOne(page, errors, player);
        await player.press('Space');
        await waitForScreen(page, errors, 'race', screens.race);
        await new Promise((resolve) => setTimeout(resolve, 3000));
        await page.screenshot({ path: name('race') });
        console.log(
            `${name('title')}, ${name('race')}: the picture at ${JSON.stringify(await page.evaluate(() => kavPage.placed))}`,
        );
    } finally {
        await close();
    }
}
