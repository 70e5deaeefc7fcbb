// Makes the page's own files in the site folder from host/web:
//
//     node make_page.mjs SOURCE_DIR SITE_DIR [--minify OPTIMIZER] SCRIPT...
//
// index.html with page.css and page_head.js inside it, so that the page
// is drawn from its first response, with no other file to wait for, and their
// hashes in its content security policy, the one way it lets them run; and
// page.js, the page's scripts (SCRIPT..., in that order) as one file, so that
// the browser asks for everything the page needs at once. With --minify, the
// style loses its comments and page.js its comments and spaces, through
// OPTIMIZER (emscripten's JavaScript optimiser, which does the same to
// kavalorium.js): the first visit is the download on a slow phone.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [source, site, ...rest] = process.argv.slice(2);
const optimizer = rest[0] === '--minify' ? rest[1] : null;
const scripts = optimizer ? rest.slice(2) : rest;
const read = (name) => fs.readFileSync(path.join(source, name), 'utf8');
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const style = optimizer
    ? read('page.css')
          .replace(/\/\*[\s\S]*?\*\//g, '')
          .replace(/\n\s*\n/g, '\n')
    : read('page.css');
const head = read('page_head.js');
const filled = {
    '@PAGE_STYLE@': style,
    '@HEAD_SCRIPT@': head,
    '@STYLE_HASH@': hash(style),
    '@SCRIPT_HASH@': hash(head),
};
let page = read('index.html');
for (const [mark, text] of Object.entries(filled)) {
    if (page.split(mark).length !== 2) throw new Error(`index.html has not one ${mark}`);
    page = page.split(mark).join(text);
}
fs.mkdirSync(site, { recursive: true });
const write = (name, text) => {
    const file = path.join(site, name);
    if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
};
write('index.html', page);
const script = scripts.map(read).join('\n');
if (optimizer) {
    const joined = path.join(site, 'page.joined.js');
    fs.writeFileSync(joined, script);
    try {
        write('page.js', execFileSync(process.execPath, [optimizer, joined, 'minifyWhitespace'], { encoding: 'utf8' }));
    } finally {
        fs.rmSync(joined);
    }
} else {
    write('page.js', script);
}
