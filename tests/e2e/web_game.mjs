// What the page's tests read off the page and how they play: the canvas at
// known cells and pixels of each screen of a game, waited for, and a whole
// game played with the keyboard or with the on-screen keys alone.
import assert from 'node:assert/strict';
import { clickToStart } from './web_page.mjs';

// PC colours as the page draws them.
export const colour = {
    black: 0x000000,
    blue: 0x0000aa,
    green: 0x00aa00,
    red: 0xaa0000,
    magenta: 0xaa00aa,
    brown: 0xaa5500,
    lightGreen: 0x55ff55,
    lightCyan: 0x55ffff,
    lightRed: 0xff5555,
    yellow: 0xffff55,
    white: 0xffffff,
};
export const hex = (c) => (0x1000000 + c).toString(16).slice(1).toUpperCase();

/// Runs in the page: reads the canvas, which holds the console's own pixels
/// (the browser scales it to its place, kavPage.placed), and samples a
/// picture pixel; a picture of another width than asked reads as -1. Also
/// collects every block of samples the page hands to Web Audio, and every
/// render quantum with sound that the worklet plays, by its audio frame.
export function pageHelpers() {
    window.kavShot = function (pictureWidth) {
        const canvas = document.getElementById('screen');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const border = getComputedStyle(document.getElementById('stage')).backgroundColor.match(/\d+/g).map(Number);
        const shot = {
            pixel: (px, py) => {
                if (canvas.width !== pictureWidth) return -1;
                const i = (py * canvas.width + px) * 4;
                return (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
            },
            cell: (row, column, x = 0, y = 0) => shot.pixel((column - 1) * 8 + x, (row - 1) * 8 + y),
            cellHas: (row, column, c) => {
                for (let y = 0; y < 8; ++y)
                    for (let x = 0; x < 8; ++x) if (shot.cell(row, column, x, y) === c) return true;
                return false;
            },
            border: () => (border[0] << 16) | (border[1] << 8) | border[2],
            place: kavPage.placed,
            size: [canvas.width, canvas.height],
        };
        return shot;
    };
    window.kavAudioBlocks = [];
    window.kavAudioTap = (samples, pageMs, startsRun) =>
        window.kavAudioBlocks.push({ samples: Array.from(samples), pageMs, startsRun });
    window.kavAudioPlayed = [];
    window.kavAudioPlayedTap = (frame, samples) => window.kavAudioPlayed.push({ frame, samples: Array.from(samples) });
}

/// The screens of a game: the picture's width, what shows it, and the cells
/// reported when it does not come.
export const screens = {
    // Brown in a light green border.
    title: {
        width: 640,
        cells: [
            [2, 40],
            [24, 80],
        ],
        test: (s, c) => s.border() === c.lightGreen && s.cell(2, 40) === c.brown && s.cell(24, 80) === c.brown,
    },
    // Blue, the title line red from column 25 to 59.
    menu: {
        width: 640,
        cells: [
            [2, 2],
            [5, 25],
            [5, 59],
            [5, 60],
        ],
        test: (s, c) =>
            s.cell(2, 2) === c.blue &&
            s.cell(5, 25) === c.red &&
            s.cell(5, 59) === c.red &&
            s.cell(5, 60) === c.blue &&
            s.cell(10, 15, 7, 7) === c.red,
    },
    registration: {
        width: 640,
        cells: [
            [2, 2],
            [5, 25],
        ],
        test: (s, c) => s.cell(2, 2) === c.brown && s.cell(5, 25) === c.brown,
    },
    // Blue, the first player's entry light green on red in row 2, the horse
    // list on brown.
    betting: {
        width: 640,
        cells: [
            [4, 2],
            [2, 11],
            [9, 28],
        ],
        test: (s, c) =>
            s.cell(4, 2) === c.blue &&
            s.cell(2, 11) === c.red &&
            s.cellHas(2, 1, c.lightGreen) &&
            s.cell(9, 28) === c.brown,
    },
    startLine: { width: 640, cells: [[14, 6]], test: (s, c) => s.cell(14, 6) === c.magenta },
    // Light green, yellow finish lines, light red horses in all five lanes.
    race: {
        width: 320,
        cells: [[2, 7]],
        test: (s, c) => {
            const horse = (lane) => {
                for (let y = 40 * (lane - 1); y < 40 * (lane - 1) + 8; ++y)
                    for (let x = 0; x < 320; ++x) if (s.pixel(x, y) === c.lightRed) return true;
                return false;
            };
            return (
                s.border() === c.lightGreen &&
                s.pixel(50, 10) === c.lightGreen &&
                s.pixel(318, 30) === c.yellow &&
                s.pixel(313, 150) === c.yellow &&
                [1, 2, 3, 4, 5].every(horse)
            );
        },
    },
    // Light cyan border, rows of small white boxes on red, the caption box on
    // green around a black panel, the money box on green.
    standings: {
        width: 640,
        cells: [
            [1, 2],
            [7, 21],
            [11, 30],
            [19, 7],
        ],
        test: (s, c) =>
            s.border() === c.lightCyan &&
            s.cellHas(1, 2, c.white) &&
            s.cellHas(1, 2, c.red) &&
            s.cellHas(16, 79, c.white) &&
            s.cell(7, 21) === c.green &&
            s.cell(11, 30) === c.black &&
            s.cellHas(6, 20, c.yellow) &&
            s.cell(19, 7) === c.green &&
            s.cellHas(18, 1, c.black),
    },
};

/// Waits until `screen` shows; fails with what the canvas shows instead.
export async function waitForScreen(page, problems, what, screen, timeout = 30_000) {
    // Built here, so that the page runs it as a function of its own (the
    // page's policy allows no eval).
    const probe = new Function('w', 'c', `return kavPage.placed !== undefined && (${screen.test})(kavShot(w), c);`);
    try {
        await page.waitForFunction(probe, { timeout, polling: 50 }, screen.width, colour);
    } catch {
        const seen = await page.evaluate(
            (w, cells) => {
                const s = kavShot(w);
                return { size: s.size, place: s.place, border: s.border(), cells: cells.map(([r, c]) => s.cell(r, c)) };
            },
            screen.width,
            screen.cells,
        );
        assert.fail(
            `${what}: canvas ${seen.size.join('x')}, picture at ${JSON.stringify(seen.place)}, ` +
                `border ${hex(seen.border)}, ` +
                screen.cells.map(([r, c], i) => `cell ${r},${c} ${hex(seen.cells[i])}`).join(', ') +
                (problems.length ? `; page errors: ${problems.join('; ')}` : ''),
        );
    }
}

/// The keyboard: keys by their names, text typed. (WebDriver BiDi knows the
/// space bar by its character only.)
export function keyboardPlayer(page) {
    return {
        press: async (name) => page.keyboard.press(name === 'Space' ? ' ' : name, { delay: 20 }),
        type: async (text) => page.keyboard.type(text, { delay: 40 }),
    };
}

/// The on-screen keys alone, tapped: the game's keys on the page's pad, and
/// letters through the system's keyboard, which the pad's ABC calls up (a
/// phone's keyboard types text without key positions, as sendCharacter does).
export function touchPlayer(page) {
    const tap = async (selector) => {
        await page.tap(selector);
        await new Promise((resolve) => setTimeout(resolve, 60));
    };
    const named = { Space: 'Space', Enter: 'Enter', Escape: 'Escape', Backspace: 'Backspace', F1: 'F1', F2: 'F2' };
    return {
        press: async (name) => tap(`#pad [data-code="${named[name]}"]`),
        type: async (text) => {
            for (const character of text) {
                if (character >= '0' && character <= '9') {
                    await tap(`#pad [data-code="Digit${character}"]`);
                } else {
                    if (await page.evaluate(() => document.activeElement.id !== 'typing')) await tap('#letters');
                    await page.keyboard.sendCharacter(character);
                    await new Promise((resolve) => setTimeout(resolve, 60));
                }
            }
        },
    };
}

/// From the loaded page to the question of the number of players, with the
/// keyboard: the start button, the title, the menu, F2. Returns the player.
export async function startToRegistration(page, problems) {
    await clickToStart(page, problems);
    const player = keyboardPlayer(page);
    await waitForScreen(page, problems, 'title', screens.title);
    await player.press('Space');
    await player.press('F2');
    await waitForScreen(page, problems, 'registration', screens.registration);
    return player;
}

/// From the title: a key to the menu, F2 there, up to the registration screen.
export async function titleToRegistration(page, problems, player) {
    await waitForScreen(page, problems, 'title', screens.title);
    await player.press('Space');
    await waitForScreen(page, problems, 'menu', screens.menu);
    await player.press('F2');
    await waitForScreen(page, problems, 'registration', screens.registration);
}

/// From the registration screen: one player, Anna, up to the betting screen.
export async function registerAnna(page, problems, player) {
    await player.type('1');
    await player.press('Enter');
    await player.type('Anna');
    await player.press('Enter');
    await waitForScreen(page, problems, 'betting', screens.betting);
}

/// At the betting screen: horse 1 for 10 dollars, up to the start line
/// (`what` names it in a failure).
export async function backHorseOne(page, problems, player, what = 'start line') {
    await player.type('1');
    await player.press('Enter');
    await player.type('10');
    await player.press('Enter');
    await waitForScreen(page, problems, what, screens.startLine);
}

/// Plays one player's game from the title to the standings and back to the
/// menu, and ends the program there: the title, the menu, one player Anna,
/// horse 1 for 10 dollars, the race, 0 at the next round's question. `atStartLine`
/// runs before the key that starts the race, `afterRace` once the next round
/// shows.
export async function playGame(page, problems, player, { atStartLine, afterRace } = {}) {
    await titleToRegistration(page, problems, player);
    await registerAnna(page, problems, player);
    await backHorseOne(page, problems, player);
    if (atStartLine) await atStartLine();
    await player.press('Space');
    await waitForScreen(page, problems, 'race', screens.race);
    await waitForScreen(page, problems, 'next round', screens.betting, 90_000);
    if (afterRace) await afterRace();
    await player.type('0');
    await player.press('Enter');
    await waitForScreen(page, problems, 'standings', screens.standings);

    // A key after the pause leads to the menu (keys during the pause are
    // thrown away, so press until one counts); Esc there ends the program.
    let menu = false;
    for (let press = 0; press < 30 && !menu; ++press) {
        await player.press('Space');
        menu = await page
            .waitForFunction(
                () => {
                    const s = kavShot(640);
                    return s.cell(2, 2) === 0x0000aa && s.cell(5, 25) === 0xaa0000;
                },
                { timeout: 1000, polling: 50 },
            )
            .then(
                () => true,
                () => false,
            );
    }
    assert.ok(menu, 'the standings never gave way to the menu');
    await player.press('Escape');
    await page.waitForFunction(() => kavPage.status !== undefined && kavPage.status !== null, { timeout: 15_000 });
    assert.equal(await page.evaluate(() => kavPage.status), 0);
    assert.match(await page.evaluate(() => document.getElementById('cover-text').textContent), /ended/);
}

/// Gives the page a window of `width` x `height` CSS pixels and returns the
/// picture's room there (pictureRoom). The page places the picture on the
/// resize, before the next frame is drawn: this waits for the window at its
/// new size and two frames after it.
export async function resizedRoom(page, width, height, deviceScaleFactor = 1) {
    await page.setViewport({ width, height, deviceScaleFactor });
    await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, width, height);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return pictureRoom(page);
}

/// Where the picture is, and the room it has: the stage, above the bar of
/// the help and the page's buttons (over the border's corner, where the help
/// is folded away).
export async function pictureRoom(page) {
    return page.evaluate(() => {
        const stage = document.getElementById('stage').getBoundingClientRect();
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const folded = document.body.classList.contains('folded-help');
        return {
            ratio: window.devicePixelRatio,
            stage: { w: stage.width, h: stage.height },
            above: stage.height,
            folded,
            placed: kavPage.placed,
            shown: { x: canvas.left - stage.left, y: canvas.top - stage.top, w: canvas.width, h: canvas.height },
        };
    });
}

/// The picture fills its room: 4:3 in whole device pixels, inside the stage
/// above the bar, shown where it was placed, and the largest that fits
/// there, or a whole multiple of 640 x 480 device pixels at most 5% smaller.
export function assertFills(room, what) {
    const { ratio, placed } = room;
    const device = (v) => Math.round(v * ratio * 1000) / 1000;
    const [x, y, w, h] = [placed.x, placed.y, placed.w, placed.h].map(device);
    assert.ok([x, y, w, h].every(Number.isInteger), `${what}: ${[x, y, w, h]} device pixels`);
    assert.equal(w * 3, h * 4, `${what}: ${w} x ${h} is not 4:3`);
    assert.ok(
        placed.x >= 0 &&
            placed.y >= 0 &&
            placed.x + placed.w <= room.stage.w + 0.01 &&
            placed.y + placed.h <= room.above + 0.01,
        `${what}: ${JSON.stringify(room)}`,
    );
    for (const k of ['x', 'y', 'w', 'h'])
        assert.ok(Math.abs(room.shown[k] - placed[k]) < 0.02, `${what}: shown at ${k}`);
    const largest = Math.min(device(room.stage.w), (device(room.above) * 4) / 3);
    const step = Math.floor(largest / 640) * 640;
    assert.ok(
        w > largest - 8 || (w === step && largest <= step * 1.05),
        `${what}: ${w} device pixels wide where ${largest} fit`,
    );
}
