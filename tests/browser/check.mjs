// Checks a published presentation folder:
//   node check.mjs <folder> web|cd [kind]
// 1. Link checker: every relative href, src, action and background of every
//    page resolves to a file of the folder (names compared exactly, as a web
//    server would); external addresses (mailto:, http(s):) are only listed.
// 2. Every page loads in headless Chromium with no failed request, no script
//    error and no dialog; texts that look like markup show as text.
// 3. Paging and links reach every listing and detail page from the start page;
//    the larger view opens its pop-up with the picture at the given size, the
//    zoom controls change the picture's size, dragging the magnifier frame
//    moves the enlarged clip.
// 4. The run's own files: t_files, the log, and for CD builds the launcher and
//    autorun.inf; web builds carry neither.
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { pathToFileURL } from 'node:url';
import { launch, newTab, WAIT_MS } from './chromium.mjs';

const [folder, build, kindArg] = process.argv.slice(2);
const kind = Number(kindArg || 1);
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
  // Script text is code, not links: only the script tags themselves are read.
  const html = fs.readFileSync(page, 'utf8').replace(/(<script\b[^>]*>)[\s\S]*?(<\/script>)/gi, '$1$2');
  for (const m of html.matchAll(attr)) {
    let value = m[3] ?? m[4] ?? m[5] ?? '';
    value = value.trim();
    if (value === '' || value.startsWith('#')) continue;
    if (/^(mailto:|https?:)/i.test(value)) { external.add(value); continue; }
    if (/^[a-z][a-z0-9+.-]*:/i.test(value)) { fail(`${path.relative(folder, page)}: unexpected address ${value}`); continue; }
    const target = path.resolve(path.dirname(page), decodeURI(value.split('#')[0].split('?')[0]));
    if (!existsExact(target)) fail(`${path.relative(folder, page)}: broken link ${value}`);
  }
  // Pages opened by script: windowOpner('...') and jkpopimage('...').
  for (const m of html.matchAll(/(?:windowOpner|jkpopimage)\('([^']+)'/g)) {
    if (/^https?:/i.test(m[1])) { external.add(m[1]); continue; }
    const target = path.resolve(path.dirname(page), decodeURI(m[1]));
    if (!existsExact(target)) fail(`${path.relative(folder, page)}: broken script link ${m[1]}`);
  }
  if (/\\/.test(html.match(/(?:href|src)=["']?[^"'\s>]*\\/) ?? '')) fail(`${path.relative(folder, page)}: backslash in a link`);
}
for (const f of files) {
  const rel = path.relative(folder, f);
  if (path.dirname(rel) !== path.dirname(rel).toLowerCase()) fail(`folder name not in lower case: ${rel}`);
}

// Reachability from the start page through links and script-opened pages.
const rootPages = pages.filter((p) => path.dirname(p) === path.resolve(folder));
const reached = new Set();
const queue = [...rootPages];
while (queue.length) {
  const page = queue.pop();
  if (reached.has(page)) continue;
  reached.add(page);
  const html = fs.readFileSync(page, 'utf8');
  const targets = [...html.matchAll(attr)].map((m) => (m[3] ?? m[4] ?? m[5] ?? '').trim())
    .concat([...html.matchAll(/windowOpner\('([^']+)'/g)].map((m) => m[1]));
  for (const v of targets) {
    if (!v || v.startsWith('#') || /^[a-z][a-z0-9+.-]*:/i.test(v)) continue;
    const t = path.resolve(path.dirname(page), decodeURI(v.split('#')[0].split('?')[0]));
    if (/\.html?$/i.test(t) && fs.existsSync(t) && !reached.has(t)) queue.push(t);
  }
}
for (const p of pages) {
  const rel = path.relative(folder, p);
  if (/^(product_page\/shoppingcart|product_page\/zoom\/zoom\.html|t_files)/.test(rel)) continue;
  if (!reached.has(p)) fail(`${rel}: not reachable from the start page`);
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
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', `--user-data-dir=${profile}`]);
try {
  for (const page of pages) {
    const rel = path.relative(folder, page);
    const tab = await newTab(browser);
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
    const expected = path.dirname(rel) === '.' || rel === 'product_page/cata.htm'
      ? ['<script>alert(1)</script>', 'O\'Brien "x" & y']
      : rel === 'product_page/dc1.htm' ? ['<script>alert(1)</script>'] : [];
    for (const t of expected)
      if (!text.includes(t)) fail(`${rel}: "${t}" is not shown as text`);
    await tab.close();
  }

  // The larger view: a pop-up with the picture at the size the link gives.
  const detail = path.join(folder, 'product_page', 'dc1.htm');
  {
    const tab = await newTab(browser);
    await tab.goto(pathToFileURL(detail).href, { waitUntil: 'load' });
    const call = await tab.$eval('a[onclick*="jkpopimage"]', (a) => a.getAttribute('onclick')).catch(() => null);
    if (!call) fail('dc1.htm: no larger-view link');
    else {
      const [, w, h] = call.match(/jkpopimage\('[^']+',(\d+),(\d+)/);
      const popupP = new Promise((r) => browser.once('targetcreated', (t) => r(t.page())));
      await tab.click('a[onclick*="jkpopimage"]');
      const popup = await popupP;
      await popup.waitForFunction(() => document.images.length && document.images[0].complete, { timeout: WAIT_MS });
      const size = await popup.evaluate(() => [document.images[0].naturalWidth, document.images[0].naturalHeight,
                                               document.title]);
      if (size[0] + 20 !== Number(w) || size[1] + 30 !== Number(h)) fail(`larger view: picture ${size} for ${w}x${h}`);
      if (size[2] !== 'Larger View') fail(`larger view: title ${size[2]}`);
      await popup.close();
    }
    await tab.close();
  }
  // The zoom controls change the picture's size.
  {
    const tab = await newTab(browser);
    await tab.goto(pathToFileURL(path.join(folder, 'product_page', 'zoom', 'dc1.htm')).href, { waitUntil: 'load' });
    const width = () => tab.evaluate(() => document.querySelector('body img').getBoundingClientRect().width);
    const w0 = await width();
    await tab.click('#zoomIn');
    const w1 = await width();
    await tab.click('#zoomOut');
    await tab.click('#zoomOut');
    const w2 = await width();
    if (!(w1 > w0 && w2 < w1)) fail(`zoom: widths ${w0}, ${w1}, ${w2}`);
    await tab.close();
  }
  // Dragging the magnifier frame moves the clip.
  {
    const tab = await newTab(browser);
    await tab.goto(pathToFileURL(path.join(folder, 'product_page', 'mappig', 'map1.htm')).href, { waitUntil: 'load' });
    await tab.waitForFunction(() => document.getElementById('large').style.visibility === 'visible', { timeout: WAIT_MS });
    const clip = () => tab.evaluate(() => document.images['largepic'].style.left + ' ' + document.images['largepic'].style.top);
    const c0 = await clip();
    const box = await (await tab.$('#dragimg')).boundingBox();
    await tab.mouse.move(box.x + 3, box.y + 3);
    await tab.mouse.down();
    await tab.mouse.move(box.x + 60, box.y + 40, { steps: 5 });
    await tab.mouse.up();
    const c1 = await clip();
    if (c0 === c1) fail(`magnifier: the clip did not move (${c0})`);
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
