// The page on a phone, as docs/phone.png shows it: the built page (./web
// --build) in headless Chromium at 390 x 844 CSS pixels, twice as many
// device pixels, touch only, played by its on-screen keys to the race, and
// taken mid-race.
//
//   node tools/phone_screenshot.mjs [site-folder] [picture]
import path from 'node:path';
import { clickToStart, openPage } from '../tests/e2e/web_page.mjs';
import { pageHelpers, screens, touchPlayer, waitForScreen } from '../tests/e2e/web_game.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const picture = path.resolve(process.argv[3] || path.join(root, 'docs/phone.png'));
const viewport = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

const { page, errors, close } = await openPage(site, pageHelpers, { viewport });
try {
    const player = touchPlayer(page);
    await clickToStart(page, errors, 'tap');
    await waitForScreen(page, errors, 'title', screens.title);
    await player.press('Space');
    await waitForScreen(page, errors, 'menu', screens.menu);
    await player.press('F2');
    await waitForScreen(page, errors, 'registration', screens.registration);
    await player.type('2');
    await player.press('Enter');
    for (const name of ['Anna', 'Bruno']) {
        await player.type(name);
        await player.press('Enter');
    }
    await waitForScreen(page, errors, 'betting', screens.betting);
    // Each player's horse, then each player's stake.
    for (const answer of ['3', '5', '50', '20']) {
        await player.type(answer);
        await player.press('Enter');
        await new Promise((resolve) => setTimeout(resolve, 500));
    }
    await waitForScreen(page, errors, 'start line', screens.startLine);
    await player.press('Space');
    await waitForScreen(page, errors, 'race', screens.race);
    await new Promise((resolve) => setTimeout(resolve, 6000));
    await page.screenshot({ path: picture });
    console.log(`wrote ${picture}`);
} finally {
    await close();
}
