// Adds products to the cart from the published listing and detail pages, served
// from 127.0.0.1 as a web host would:
//     node cartpages.mjs <site folder>
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { launch, newTab } from './chromium.mjs';

const [site] = process.argv.slice(2);
const problems = [];
const check = (ok, msg) => { if (!ok) problems.push(msg); };

const types = { '.htm': 'text/html', '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.gif': 'image/gif', '.jpg': 'image/jpeg', '.png': 'image/png' };
const server = http.createServer((req, res) => {
  const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(path.resolve(site)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404); res.end(); return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

// Pages holding an add-to-cart form: listings at the top, detail pages in product_page.
const pages = (dir) => fs.readdirSync(path.join(site, dir)).filter((f) => /\.htm$/i.test(f))
  .filter((f) => /managecart\.html/.test(fs.readFileSync(path.join(site, dir, f), 'latin1')))
  .map((f) => (dir ? `${dir}/${f}` : f));
const listing = pages('').concat(pages('product_page').filter((p) => !/^product_page\/dc/i.test(p)))[0];
const detail = pages('product_page').find((p) => /^product_page\/dc/i.test(p));
check(listing, 'no listing page carries an add-to-cart form');
check(detail, 'no detail page carries an add-to-cart form');

const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--no-first-run', '--disable-sync',
         `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'zkcartpages-'))}`]);
const page = await newTab(browser);
page.on('dialog', async (d) => { await d.accept(); });
page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));

async function addFrom(relative) {
  await page.goto(base + relative, { waitUntil: 'load' });
  // The button belongs to its form through the parser's form pointer (the
  // form stands in a table), so it is found on its own.
  const buttons = await page.$$('input[type=image][src*="addtocart"]');
  check(buttons.length > 0, `${relative}: no add-to-cart button`);
  if (!buttons.length) return;
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), buttons[0].click()]);
  check(page.url().includes('managecart.html'), `${relative}: adding did not open the cart (${page.url()})`);
}

if (listing) await addFrom(listing);
if (detail) await addFrom(detail);
const items = await page.evaluate(() => document.body.innerText);
check(/Cdc\d/.test(items), `the cart page lists no product code: ${items.slice(0, 200)}`);

await browser.close();
server.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log('cart from published pages: ok');
