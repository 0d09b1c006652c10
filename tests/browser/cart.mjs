// Walks a published cart in headless Chromium from disk:
//     node cart.mjs <cart_sample program> <folder>
// Adds products from a listing, edits and removes them, checks totals, the
// minimum order, the mail form's item fields and CheckForm, and posts the
// script and payment-gateway checkouts to a local server that records them.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { launch, newTab, until } from './chromium.mjs';

const [sample, folder] = process.argv.slice(2);
const problems = [];
const check = (ok, msg) => { if (!ok) problems.push(msg); };

const posts = [];
const server = http.createServer((req, res) => {
  let body = '';
  req.on('data', (c) => { body += c; });
  req.on('end', () => {
    posts.push({ url: req.url, fields: Object.fromEntries(new URLSearchParams(body)) });
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<html><body>recorded</body></html>');
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const port = server.address().port;
fs.rmSync(folder, { recursive: true, force: true });
execFileSync(sample, [folder, String(port)], { stdio: 'inherit' });

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zkcart-'));
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', '--disable-sync', '--allow-file-access-from-files',
         `--user-data-dir=${profile}`]);

const hostile = '<script>alert(1)</script>';
const obrien = 'O\'Brien "x" & y';

async function openPage() {
  const page = await newTab(browser);
  page.dialogs = [];
  page.on('dialog', async (d) => { page.dialogs.push(d.message()); await d.accept(); });
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  return page;
}

async function go(page, file) {
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
}

async function add(page, site, id) {
  await go(page, path.join(site, 'product_page', 'listing.htm'));
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click(`#add-${id}`)]);
}

async function toCheckout(page) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click("input[type=image][src='checkout.gif']")]);
}

// ---- Mail checkout ------------------------------------------------------------
{
  const site = path.join(folder, 'mailto');
  const page = await openPage();
  await go(page, path.join(site, 'product_page', 'listing.htm'));
  await page.evaluate(() => localStorage.clear());

  // Under the minimum order (2.00): refused with the prompt, the page stays.
  await add(page, site, 'dc2');
  check(page.url().includes('managecart.html'), 'the add-to-cart form does not open the manage-cart page');
  page.dialogs.length = 0;
  await page.click("input[type=image][src='checkout.gif']");
  await until(() => page.dialogs.some((m) => m.includes('2.00')));
  check(page.url().includes('managecart.html'), 'an order under the minimum went on to checkout');
  check(page.dialogs.some((m) => m.includes('2.00')), `no minimum-order refusal: ${page.dialogs}`);

  // Two products, one with a style; a bad quantity is refused; one removed.
  await page.select("select[name='ADDITIONALINFO']", 'Red').catch(() => {});
  await add(page, site, 'dc1');
  const rows = await page.$$eval('tr.nopentry', (trs) => trs.map((t) => t.innerText));
  check(rows.length === 2, `manage cart shows ${rows.length} rows, not 2`);
  check(rows.some((r) => r.includes(hostile)), 'the hostile name does not show as text in the cart');
  check(rows.some((r) => r.includes(obrien)), 'the quoted name does not show as text in the cart');
  const errQty = await page.evaluate(() => strErrQty);
  page.dialogs.length = 0;
  const line = rows.findIndex((r) => r.includes(hostile));
  await page.$eval(`input[name=zkqty${line}]`, (el) => { el.value = 'abc'; el.dispatchEvent(new Event('change')); });
  check(page.dialogs.includes(errQty), `"abc" is not answered with the quantity message: ${page.dialogs}`);
  check(await page.$eval(`input[name=zkqty${line}]`, (el) => el.value) === '1', 'a refused quantity is kept');
  await page.$eval(`input[name=zkqty${line}]`, (el) => { el.value = '3'; el.dispatchEvent(new Event('change')); });
  const other = line === 0 ? 1 : 0;
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }),
                     page.$$eval('a.nopbutton', (as, i) => as[i].click(), other)]);
  // The typed quantity is applied when the form is sent.
  const left = await page.$$eval('tr.nopentry', (trs) => trs.length);
  check(left === 1, `after a removal ${left} rows remain`);
  await page.$eval('input[name=zkqty0]', (el) => { el.value = '3'; });
  await toCheckout(page);
  check(page.url().includes('checkout.html'), 'the cart did not reach checkout');
  const total = await page.$eval('#zktotal', (e) => e.innerText);
  const tax = await page.$eval('#zktax', (e) => e.innerText);
  // 3 x 12.50 = 37.50; tax 7.25 % = 2.72; shipping 3 x 1.00 = 3.00; total 43.22.
  check(tax === '€2.72', `tax shows ${tax}, not €2.72`);
  check(total === '€43.22', `total shows ${total}, not €43.22`);
  const fields = await page.$$eval('form input[type=hidden]', (ins) => Object.fromEntries(ins.map((i) => [i.name, i.value])));
  check(fields.ID_1 === 'C1' && fields.QUANTITY_1 === '3' && fields.PRICE_1 === '12.50' && fields.NAME_1 === hostile
        && fields.SHIPPING_1 === '1.00' && fields.ADDTLINFO_1 === 'Red',
        `mail form item fields: ${JSON.stringify(fields)}`);
  check(await page.$eval('form', (f) => f.getAttribute('action')) === 'mailto:orders@example.com', 'mail form address');
  page.dialogs.length = 0;
  await page.click("input[type=submit]");
  await until(() => page.dialogs.length > 0);
  check(page.dialogs.length === 1 && page.dialogs[0].includes('Billing: First') && page.dialogs[0].includes('Billing: '),
        `CheckForm does not name the missing fields: ${page.dialogs}`);
  await page.close();
}

// ---- Script and gateway checkouts --------------------------------------------
for (const mode of ['cgi', 'pp']) {
  const site = path.join(folder, mode);
  const page = await openPage();
  await go(page, path.join(site, 'product_page', 'listing.htm'));
  await page.evaluate(() => localStorage.clear());
  await add(page, site, 'dc2');
  await add(page, site, 'dc1');
  await page.$$eval('input[name^=zkqty]', (ins) => ins.forEach((i) => { i.value = '2'; }));
  await toCheckout(page);
  const before = posts.length;
  if (mode === 'cgi') {
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click("input[type=submit]")]);
  } else {
    const opened = new Promise((r) => browser.once('targetcreated', r));
    await page.click("input[type=image][src='paypal.gif']");
    await opened;
  }
  await until(() => posts.length !== before);
  const post = posts[before];
  if (!post) { problems.push(`${mode}: nothing was posted`); continue; }
  const f = post.fields;
  if (mode === 'cgi') {
    check(post.url === '/order', `cgi posted to ${post.url}`);
    check(f.NAME_1 === obrien && f.ID_1 === "O'B2" && f.QUANTITY_1 === '2' && f.NAME_2 === hostile
          && f.SUBTOTAL === '27.00' && f.TOTAL && f.TAX === '1.96',
          `cgi fields: ${JSON.stringify(f)}`);
  } else {
    check(post.url === '/pp', `pp posted to ${post.url}`);
    check(f.cmd === '_cart' && f.business === 'seller@example.com' && f.item_name_1 === obrien
          && f.amount_1 === '1.00' && f.quantity_1 === '2' && f.item_name_2 === `${hostile} - Red` && f.amount_2 === '12.50',
          `pp fields: ${JSON.stringify(f)}`);
  }
  await page.close();
}

await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
server.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log('cart walk: ok');
