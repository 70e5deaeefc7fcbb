// The built web page as a screen reader meets it, read through the browser's
// accessibility tree (the devtools protocol): the start control and the
// canvas named and reachable, and a polite live region that carries the
// game's lines during a game, the race told in words.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_reading_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openPage } from './web_page.mjs';

const site = process.env.KAV_WEB_SITE;

/// The page's accessibility tree as the browser gives it to a screen
/// reader: the live region's lines, and each node worth naming.
async function accessibility(client) {
    const { nodes } = await client.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const property = (node, name) => (node.properties || []).find((p) => p.name === name)?.value?.value;
    const text = (node) => {
        if (!node || node.ignored) return '';
        if (node.role?.value === 'StaticText') return node.name?.value || '';
        return (node.childIds || []).map((id) => text(byId.get(id))).join('');
    };
    const region = nodes.find((node) => !node.ignored && property(node, 'live') === 'polite');
    // (The tree gives a text without its trailing blanks.)
    const lines = region ? (region.childIds || []).map((id) => text(byId.get(id)).trim()) : [];
    const named = (role) =>
        nodes
            .filter((node) => !node.ignored && node.role?.value === role)
            .map((node) => ({
                name: node.name?.value,
                focusable: property(node, 'focusable') === true,
                disabled: property(node, 'disabled') === true,
            }));
    return { region, lines, named };
}

test(
    'a screen reader in the browser reads the game as the terminal mode writes it',
    {
        timeout: 200_000,
    },
    async (t) => {
        assert.ok(site, 'KAV_WEB_SITE is not set: run ./web --build');
        const { page, errors, close } = await openPage(path.resolve(site), () => {});
        t.after(close);
        const client = await page.target().createCDPSession();
        await client.send('Accessibility.enable');

        const linesUntil = async (what, predicate, timeout = 60_000) => {
            const until = Date.now() + timeout;
            let tree = null;
            while (Date.now() < until) {
                tree = await accessibility(client);
                if (predicate(tree.lines)) return tree.lines;
                await new Promise((resolve) => setTimeout(resolve, 100));
            }
            assert.fail(
                `${what}: the live region holds ${JSON.stringify(tree && tree.lines)}` +
                    (errors.length ? `; page errors: ${errors.join('; ')}` : ''),
            );
        };
        const has = (line) => (lines) => lines.includes(line);
        const keys = async (...names) => {
            for (const name of names) await page.keyboard.press(name, { delay: 20 });
        };

        // The start control is a named button that has the focus once the page
        // has loaded: Enter starts the game, no pointer needed. Every button the
        // page shows is named and can take the focus.
        await page.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 30_000 });
        let tree = await accessibility(client);
        const buttons = tree.named('button');
        assert.ok(
            buttons.some((b) => b.name === 'Start' && b.focusable),
            JSON.stringify(buttons),
        );
        for (const button of buttons) assert.ok(button.name && button.focusable, JSON.stringify(buttons));
        assert.ok(tree.region, 'no polite live region');
        assert.equal(tree.region.name?.value, "The game's lines");
        assert.equal(await page.evaluate(() => document.activeElement.id), 'start');
        await keys('Enter');

        // The canvas, named, has the focus while the game runs, and the title's
        // text is read, its banner of blocks left out.
        await linesUntil('title', has('Premi un tasto per iniziare.'));
        tree = await accessibility(client);
        assert.ok(
            tree.named('application').some((node) => node.name === "Kavalorium, the game's screen" && node.focusable),
            JSON.stringify(tree.named('application')),
        );
        assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');

        await keys('Space');
        await linesUntil('menu', has('F2 > per giocare.'));
        await keys('F2');
        await linesUntil('registration', has('Quanti giocatori (1-4)?'));
        await page.keyboard.type('1', { delay: 40 });
        // What the player types grows the question's line.
        await linesUntil('typed answer', has('Quanti giocatori (1-4)? 1'));
        await keys('Enter');
        await linesUntil('name', has('COME TI CHIAMI GIOC. 1 ?'));
        await page.keyboard.type('Anna', { delay: 40 });
        await keys('Enter');
        await linesUntil('betting', has('Anna,su che cavallo punti (batti il numero)?'));
        await page.keyboard.type('2', { delay: 40 });
        await keys('Enter');
        await linesUntil('stake', has('Anna,quanto punti su Turbine ?'));
        await page.keyboard.type('10', { delay: 40 });
        await keys('Enter');
        // The start line's two sentences, each on a line.
        await linesUntil('start line', has('Premi un tasto per farli partire.'));
        await keys('Space');

        // The race in words: the start, the lead, the finish, the winner and
        // the payout, in this order, each once.
        const lines = await linesUntil(
            'result',
            (lines) => lines.some((line) => /^Nessuno ha puntato|^Anna vince/.test(line)),
            90_000,
        );
        const from = lines.indexOf('Pronti ...');
        assert.ok(from >= 0, JSON.stringify(lines));
        const race = lines.slice(from);
        assert.equal(race[1], 'Via !!!!!!');
        // Each horse by its number and its name; a lead held long told again.
        const lead = /^(In testa il [1-5] \S|Ai [1-9]00 ancora il [1-5]$|Ancora in testa il [1-5]$)/;
        assert.match(race[2], /^In testa il [1-5] \S/);
        const finish = race.findIndex((line) => line.startsWith('Arrivo: primo il '));
        assert.ok(finish > 2, JSON.stringify(race));
        assert.ok(
            race.slice(2, finish).every((line) => lead.test(line)),
            JSON.stringify(race),
        );
        const winner = parseInt(race[finish].slice('Arrivo: primo il '.length), 10);
        const name = race[finish].slice(`Arrivo: primo il ${winner} `.length);
        assert.equal(race[finish + 1], `Ha vinto ${name}`);
        assert.equal(race[finish + 2], winner === 2 ? 'Anna vince 60 $' : `Nessuno ha puntato sul ${winner} ${name}`);
        for (let i = 1; i < lines.length; ++i) assert.notEqual(lines[i], lines[i - 1], `line ${i} twice`);
        assert.deepEqual(errors, []);
    },
);
