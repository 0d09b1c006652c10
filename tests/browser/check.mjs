// Checks a published presentation folder:
//   node check.mjs <folder> web|cd
// 1. Link checker: every relative href, src, action and background of every
//    page resolves to a file of the folder (names compared exactly, as a web
//    server would); external addresses (mailto:, http(s):) are only listed.
// 2. Every page loads in headless Chromium with no failed request, no script
//    error and no dialog; texts that look like markup show as text.
// 3. The run's own files: t_files, the log, and for CD builds the launcher and
//    autorun.inf; web builds carry neither.
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [folder, build] = process.argv.slice(2);
if (!folder || !build) {
  console.error('usage: node check.mjs <folder> web|cd');
  process.exit(2);
}
const problems = [];
const external = new Set();
const fail = (msg) => problems.push(msg);

function walk(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...walk(p));
    else out.push(p);
  }
  return out;
}

// Exact-case existence test (the disk may be case-insensitive elsewhere).
function existsExact(p) {
  const rel = path.relative(folder, p);
  if (rel.startsWith('..')) return false;
  let cur = folder;
  for (const part of rel.split(path.sep)) {
    if (!fs.existsSync(cur) || !fs.readdirSync(cur).includes(part)) return false;
    cur = path.join(cur, part);
  }
  return true;
}

const files = walk(folder);
const pages = files.filter((f) => /\.html?$/i.test(f));
const attr = /\b(href|src|action|background)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+))/gi;
for (const page of pages) {
  const html = fs.readFileSync(page, 'utf8');
  for (const m of html.matchAll(attr)) {
    let value = m[3] ?? m[4] ?? m[5] ?? '';
    value = value.trim();
    if (value === '' || value.startsWith('#')) continue;
    if (/^(mailto:|https?:)/i.test(value)) { external.add(value); continue; }
    if (/^[a-z][a-z0-9+.-]*:/i.test(value)) { fail(`${path.relative(folder, page)}: unexpected address ${value}`); continue; }
    const target = path.resolve(path.dirname(page), decodeURI(value.split('#')[0].split('?')[0]));
    if (!existsExact(target)) fail(`${path.relative(folder, page)}: broken link ${value}`);
  }
  if (/\\/.test(html.match(/(?:href|src)=["']?[^"'\s>]*\\/) ?? '')) fail(`${path.relative(folder, page)}: backslash in a link`);
}
for (const f of files) {
  const rel = path.relative(folder, f);
  if (path.dirname(rel) !== path.dirname(rel).toLowerCase()) fail(`folder name not in lower case: ${rel}`);
}

// The run's own files.
if (!fs.existsSync(path.join(folder, 't_files'))) fail('t_files is missing');
const log = path.join(folder, 'logfile.txt');
if (!fs.existsSync(log) || !fs.readFileSync(log, 'utf8').includes('\r\nSample log line')) fail('logfile.txt is missing or wrong');
const autorun = path.join(folder, 'autorun.inf');
const launcher = path.join(folder, 'start.exe');
if (build === 'cd') {
  if (!fs.existsSync(autorun) || fs.readFileSync(autorun, 'latin1') !== '[autorun]\r\nopen=start.exe icatalog.htm')
    fail('autorun.inf is missing or not byte for byte');
  if (!fs.existsSync(launcher) || fs.readFileSync(launcher).subarray(0, 2).toString('latin1') !== 'MZ')
    fail('start.exe is missing or not a Windows program');
} else if (fs.existsSync(autorun) || fs.existsSync(launcher)) {
  fail('a web build carries the CD launcher');
}

// In the browser.
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-chromium-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', `--user-data-dir=${profile}`],
});
try {
  for (const page of pages) {
    const rel = path.relative(folder, page);
    const tab = await browser.newPage();
    tab.on('pageerror', (e) => fail(`${rel}: script error ${e.message}`));
    tab.on('dialog', async (d) => { fail(`${rel}: dialog "${d.message()}"`); await d.dismiss(); });
    tab.on('requestfailed', (r) => {
      const u = r.url();
      if (u.startsWith('file:')) fail(`${rel}: failed request ${u}`);
    });
    tab.on('response', (r) => {
      if (r.url().startsWith('file:') && r.status() >= 400) fail(`${rel}: ${r.status()} ${r.url()}`);
    });
    await tab.setRequestInterception(true);
    tab.on('request', (r) => (r.url().startsWith('file:') || r.url().startsWith('data:') ? r.continue() : r.abort()));
    await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
    const text = await tab.evaluate(() => document.body ? document.body.innerText : '');
    const scripts = await tab.evaluate(() => [...document.scripts].map((s) => s.textContent).join('\n'));
    if (scripts.includes('alert(1)')) fail(`${rel}: a product or category name became a script`);
    if (rel === 'icatalog.htm') {
      for (const t of ['<script>alert(1)</script>', 'O\'Brien "x" & y'])
        if (!text.includes(t)) fail(`${rel}: "${t}" is not shown as text`);
    }
    await tab.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

for (const e of [...external].sort()) console.log(`external: ${e}`);
if (problems.length) {
  for (const p of problems) console.error(`PROBLEM: ${p}`);
  process.exit(1);
}
console.log(`checked ${pages.length} pages, ${files.length} files: no problems`);
