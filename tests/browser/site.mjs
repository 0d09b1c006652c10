// A presentation as a new user publishes it, served over HTTP by a plain
// server whose text/html answers name no charset (as common web servers do):
//   node site.mjs <site_sample> <folder> <theme> <kind>
// 1. Link checker: every relative href, src, action and background, and every
//    page opened by script, resolves to a file of the site (exact names).
// 2. Every page loads over HTTP as UTF-8, with no failed request, no script
//    error and no dialog; accented category and product names read back
//    exactly; the "All Products" link reaches its page.
// 3. Kinds with the search page: the search finds an accented word.
// 4. Kinds with the cart: the add-to-cart notice, the manage-cart totals
//    following a changed quantity, and a tampered stored cart (hostile
//    quantity, null line, NaN and huge prices, hex quantity, half-cent price)
//    shown safely, with the amounts shown equal to the amounts sent.
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import { launch, newTab, until } from './chromium.mjs';

const [sample, out, theme, kindArg] = process.argv.slice(2);
const kind = Number(kindArg);
if (!sample || !out || !theme || !kind) {
  console.error('usage: node site.mjs <site_sample> <folder> <theme> <kind>');
  process.exit(2);
}
fs.rmSync(out, { recursive: true, force: true });
execFileSync(sample, [out, theme, String(kind)], { stdio: 'inherit' });
const folder = path.join(out, 'site');

const problems = [];
const fail = (msg) => problems.push(msg);

function walk(dir) {
  const files = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) files.push(...walk(p));
    else files.push(p);
  }
  return files;
}

function existsExact(p) {
  const rel = path.relative(folder, p);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return false;
  let cur = folder;
  for (const part of rel.split(path.sep)) {
    if (!fs.existsSync(cur) || !fs.readdirSync(cur).includes(part)) return false;
    cur = path.join(cur, part);
  }
  return true;
}

// ---- 1. Link checker ---------------------------------------------------------
const files = walk(folder);
const pages = files.filter((f) => /\.html?$/i.test(f));
const attr = /\b(href|src|action|background)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+))/gi;
const decodeEntities = (s) => s.replace(/&amp;/g, '&').replace(/&#39;/g, "'").replace(/&quot;/g, '"');
for (const page of pages) {
  const rel = path.relative(folder, page);
  const raw = fs.readFileSync(page, 'utf8');
  if (!/^(\s*<!DOCTYPE[^>]*>)?\s*<html[^>]*>\s*(<head[^>]*>)?\s*<meta charset="utf-8">/i.test(raw))
    fail(`${rel}: the page does not declare UTF-8 first in its head`);
  const html = raw.replace(/(<script\b[^>]*>)[\s\S]*?(<\/script>)/gi, '$1$2');
  const targets = [...html.matchAll(attr)].map((m) => m[3] ?? m[4] ?? m[5] ?? '')
    .concat([...raw.matchAll(/(?:windowOpner|jkpopimage)\('([^']+)'/g)].map((m) => m[1]));
  for (let value of targets) {
    value = decodeEntities(value.trim());
    if (value === '' || value.startsWith('#') || /^(mailto:|https?:)/i.test(value)) continue;
    if (/^[a-z][a-z0-9+.-]*:/i.test(value)) { fail(`${rel}: unexpected address ${value}`); continue; }
    let file;
    try {
      file = decodeURI(value.split('#')[0].split('?')[0]);
    } catch (e) {
      fail(`${rel}: undecodable link ${value}`);
      continue;
    }
    if (!existsExact(path.resolve(path.dirname(page), file))) fail(`${rel}: broken link ${value}`);
  }
}
for (const f of files.filter((f) => /\.js$/i.test(f))) {
  if (/[^\x00-\x7f]/.test(fs.readFileSync(f, 'latin1')))
    fail(`${path.relative(folder, f)}: the script holds characters outside 7-bit ASCII`);
}
if (files.some((f) => f.endsWith('.part'))) fail('a part file stayed behind');

// ---- The plain server ----------------------------------------------------------
const types = { '.htm': 'text/html', '.html': 'text/html', '.js': 'application/javascript', '.css': 'text/css',
                '.jpg': 'image/jpeg', '.gif': 'image/gif', '.png': 'image/png', '.txt': 'text/plain' };
const server = http.createServer((req, res) => {
  let rel;
  try {
    rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch (e) {
    res.writeHead(400).end();
    return;
  }
  const file = path.join(folder, rel);
  if (!existsExact(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream' });
  res.end(fs.readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;
const urlOf = (file) => base + path.relative(folder, file).split(path.sep).map(encodeURIComponent).join('/');

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-chromium-'));
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', `--user-data-dir=${profile}`]);

async function open(url, label, { dialogs = [] } = {}) {
  const tab = await newTab(browser);
  tab.on('pageerror', (e) => fail(`${label}: script error ${e.message}`));
  tab.on('dialog', async (d) => {
    dialogs.push(d.message());
    if (!dialogs.expected) fail(`${label}: dialog "${d.message()}"`);
    await d.accept();
  });
  tab.on('response', (r) => {
    if (r.url().startsWith(base) && !r.url().endsWith('/favicon.ico') && r.status() >= 400) fail(`${label}: ${r.status()} ${decodeURI(r.url())}`);
  });
  await tab.setRequestInterception(true);
  tab.on('request', (r) => (r.url().startsWith(base) || r.url().startsWith('data:') || r.url() === 'about:blank'
    ? r.continue() : r.abort()));
  await tab.goto(url, { waitUntil: 'load' });
  return tab;
}

const categories = ['Natur Grün', 'Dünen & Meer', 'Café'];
const products = ['Stuhl Müller', 'Dünen-Vase', 'Crème Lampe', 'Tisch Öland', 'Señor Teppich', 'Kaffee Äthiopien',
                  'Große Schale', 'Bücherregal', 'Façade Bild'];
try {
  // ---- 2. Every page over HTTP ------------------------------------------------
  const seen = new Set();
  for (const page of pages) {
    const rel = path.relative(folder, page);
    const tab = await open(urlOf(page), rel);
    const charset = await tab.evaluate(() => document.characterSet);
    if (charset !== 'UTF-8') fail(`${rel}: read as ${charset}`);
    const text = await tab.evaluate(() => (document.body ? document.body.innerText : ''));
    for (const n of [...categories, ...products, 'Müller & Söhne']) if (text.includes(n)) seen.add(n);
    if (/Ã|Â/.test(text)) fail(`${rel}: garbled text`);
    await tab.close();
  }
  for (const n of products) if (!seen.has(n)) fail(`the product name "${n}" is not read back exactly on any page`);
  if (kind !== 1)
    for (const n of categories) if (!seen.has(n)) fail(`the category name "${n}" is not read back exactly on any page`);

  // The "All Products" link from the start page reaches its page.
  const start = pages.find((p) => path.dirname(p) === folder && /^(icatalog|ealbum|store|catalog)\.htm$/.test(path.basename(p)));
  if (!start) fail('no start page');
  else {
    const tab = await open(urlOf(start), 'start page');
    const link = await tab.$$eval('a', (as) => as.filter((a) => a.innerText.trim() === 'All Products').map((a) => a.href));
    // Kind 1 lists all products under the entire-catalogue caption; the
    // other kinds list by category by default.
    if (!link.length && kind === 1) fail('the start page has no "All Products" link');
    for (const href of link) {
      const res = await fetch(href);
      if (res.status !== 200) fail(`"All Products" leads to ${res.status} ${decodeURI(href)}`);
    }
    await tab.close();
  }

  // ---- 3. Search --------------------------------------------------------------
  const results = path.join(folder, 'product_page', 'results.html');
  if (fs.existsSync(results)) {
    const tab = await open(`${urlOf(results)}?d=${encodeURIComponent('Dünen')}`, 'search');
    // Results show the product's search key: its name in lower case without punctuation.
    const text = await tab.evaluate(() => document.body.innerText);
    const found = await tab.$$eval('a[href$="p2.htm"]', (as) => as.map((a) => a.innerText));
    if (!text.includes('1 product(s) found') || !found.some((t) => t.startsWith('dünenvase')))
      fail(`the search for "Dünen" does not find Dünen-Vase: ${text.slice(0, 300)}`);
    await tab.close();
  } else if (kind !== 1) {
    fail('no search page');
  }

  // ---- 4. Cart ------------------------------------------------------------------
  const manage = path.join(folder, 'product_page', 'shoppingcart', 'managecart.html');
  const checkout = path.join(folder, 'product_page', 'shoppingcart', 'checkout.html');
  if (fs.existsSync(manage)) {
    // Add to cart from a detail page: one space between name and caption.
    const detail = pages.find((p) => /product_page[\\/]p2\.htm$/.test(p));
    const dialogs = [];
    dialogs.expected = true;
    const tab = await open(urlOf(detail), 'add to cart', { dialogs });
    await tab.evaluate(() => localStorage.clear());
    const added = await tab.evaluate(() => {
      const f = [...document.forms].find((x) => x.elements.ID_NUM);
      if (!f) return false;
      AddToCart(f);
      return true;
    });
    if (!added) fail('the detail page has no add-to-cart form');
    else await until(() => dialogs.length > 0);
    if (!dialogs.some((m) => /^Dünen-Vase \S/.test(m) && !/^Dünen-Vase {2}/.test(m)))
      fail(`the add-to-cart notice: ${JSON.stringify(dialogs)}`);
    await tab.goto(urlOf(manage), { waitUntil: 'load' });
    const before = await tab.$eval('#zktotal', (c) => c.textContent);
    await tab.$eval('input[name=zkqty0]', (f) => { f.value = '3'; f.dispatchEvent(new Event('change')); });
    const after = await tab.$eval('#zktotal', (c) => c.textContent);
    if (before === after || !/63\.00/.test(after)) fail(`the manage-cart total does not follow the quantity: ${before} -> ${after}`);
    await tab.close();

    // A tampered stored cart.
    const hostile = JSON.stringify({
      items: [
        null,
        { id: 'h1', name: 'Quantity', quantity: '"><img src=x onerror=alert(1)>', price: 100, shipping: 0, info: '' },
        { id: 'h2', name: 'NaN', quantity: 1, price: 'NaN', shipping: 0, info: '' },
        { id: 'h3', name: 'Huge', quantity: 1, price: 1e300, shipping: 0, info: '' },
        { id: 'h4', name: 'Hex', quantity: '0x10', price: 100, shipping: 0, info: '' },
        { id: 'h5', name: 'Half cent', quantity: 3, price: 0.5, shipping: 0, info: '' },
        { id: '<b>ok</b>', name: '<img src=x onerror=alert(2)>', quantity: 2, price: 250, shipping: 0, info: '<i>x</i>' },
      ],
      taxable: true,
    });
    for (const page of [manage, checkout]) {
      const label = `tampered cart (${path.basename(page)})`;
      const t = await open(urlOf(page), label);
      await t.evaluate((v) => localStorage.setItem('zkcart', v), hostile);
      await t.reload({ waitUntil: 'load' });
      const rows = await t.$$eval('#zkcart tr.nopentry', (trs) => trs.map((tr) => tr.innerText));
      if (rows.length !== 1 || !rows[0].includes('<img src=x onerror=alert(2)>') || !rows[0].includes('<b>ok</b>'))
        fail(`${label}: rows ${JSON.stringify(rows)}`);
      const images = await t.$$eval('#zkcart img', (x) => x.length);
      if (images) fail(`${label}: stored text became markup`);
      const subtotal = await t.$eval('#zksubtotal', (c) => c.textContent);
      if (!/5\.00$/.test(subtotal)) fail(`${label}: subtotal ${subtotal}`);
      if (page === checkout) {
        const sent = await t.$$eval('input[type=hidden]', (xs) => Object.fromEntries(xs.map((x) => [x.name, x.value])));
        const amount = Object.entries(sent).filter(([k]) => /^(PRICE_|amount_)/.test(k)).map(([, v]) => v);
        if (amount.join() !== '2.50') fail(`${label}: sent ${JSON.stringify(sent)}`);
      }
      await t.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

if (problems.length) {
  for (const p of problems) console.error(`PROBLEM: ${p}`);
  process.exit(1);
}
console.log(`${theme} kind ${kind}: ${pages.length} pages, ${files.length} files served over HTTP: no problems`);
