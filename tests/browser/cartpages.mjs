// Adds products to the cart from the published listing and detail pages, served
// from 127.0.0.1 as a web host would:
//     node cartpages.mjs <site folder> [de|fr <checkout script address>]
// "de" ("fr"): the site was published on a German (French) desktop whose cart
// checks out to a script at the address given (the browser answers for it
// here). Its pages and its cart show amounts as a reader there writes them
// (17,25; 1.234,56 or 1 234,56 with a narrow no-break space) while the cart's
// fields and the order it posts hold the point form, and the cart totals the
// prices added to the cent.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { launch, newTab, until } from './chromium.mjs';

const [site, desktop, checkoutScript] = process.argv.slice(2);
// The desktop's grouping mark; its decimal mark is a comma in both.
const groupMark = { de: '.', fr: '\u202f' }[desktop];
const localised = groupMark !== undefined;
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
// On a German or French desktop, the detail page of the product priced in the thousands
// (a second product, with a grouped price).
const details = pages('product_page').filter((p) => /^product_page\/dc/i.test(p));
const detail = (localised && details.find((p) => /name='PRICE' value='?1234\.56/.test(fs.readFileSync(path.join(site, p), 'latin1'))))
  || details[0];
check(listing, 'no listing page carries an add-to-cart form');
check(detail, 'no detail page carries an add-to-cart form');

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zkcartpages-'));
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--no-first-run', '--disable-sync',
         `--user-data-dir=${profile}`]);
const page = await newTab(browser);
page.on('dialog', async (d) => { await d.accept(); });
page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
// The order posted to the checkout script, answered here.
const posted = [];
if (checkoutScript) {
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    if (!req.url().startsWith(checkoutScript)) { req.continue(); return; }
    posted.push(Object.fromEntries(new URLSearchParams(req.postData() || new URL(req.url()).search)));
    req.respond({ status: 200, contentType: 'text/html', body: '<html><body>recorded</body></html>' });
  });
}

// A point-form amount ("1234.56") as a reader of the desktop writes it ("1.234,56").
const localForm = (point) => {
  const [whole, cents] = Number(point).toFixed(2).split('.');
  return `${whole.replace(/\B(?=(\d{3})+$)/g, groupMark)},${cents}`;
};
const cents = (point) => Math.round(Number(point) * 100);
const pointText = (c) => `${Math.floor(c / 100)}.${String(c % 100).padStart(2, '0')}`;

// Adds the first product of the page; gives the PRICE field it posted.
async function addFrom(relative) {
  await page.goto(base + relative, { waitUntil: 'load' });
  // The button belongs to its form through the parser's form pointer (the
  // form stands in a table), so it is found on its own.
  const buttons = await page.$$('input[type=image][src*="addtocart"]');
  check(buttons.length > 0, `${relative}: no add-to-cart button`);
  if (!buttons.length) return null;
  const fields = await buttons[0].evaluate((b) => ({
    price: b.form && b.form.elements.PRICE ? b.form.elements.PRICE.value : null,
    shipping: b.form && b.form.elements.SHIPPING ? b.form.elements.SHIPPING.value : null,
  }));
  if (localised) {
    const shown = await page.evaluate(() => document.body.innerText);
    const all = await page.$$eval('input[name=PRICE], input[name=SHIPPING]', (ins) => ins.map((i) => i.value));
    for (const v of all) check(/^(\d*\.\d+|\d+)$/.test(v), `${relative}: a cart field holds ${v}, not the point form`);
    check(/^\d*\.\d\d$/.test(fields.price || ''), `${relative}: the cart price is ${fields.price}`);
    check(shown.includes(localForm(fields.price)), `${relative}: the page does not show ${localForm(fields.price)}`);
    check(!shown.includes(Number(fields.price).toFixed(2)), `${relative}: the page shows ${fields.price} in the point form`);
  }
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), buttons[0].click()]);
  check(page.url().includes('managecart.html'), `${relative}: adding did not open the cart (${page.url()})`);
  return fields;
}

const added = [];
if (listing) added.push(await addFrom(listing));
if (detail) added.push(await addFrom(detail));
const items = await page.evaluate(() => document.body.innerText);
check(/Cdc\d/.test(items), `the cart page lists no product code: ${items.slice(0, 200)}`);
if (localised) {
  const prices = added.filter(Boolean).map((f) => f.price);
  check(prices.includes('17.25'), `no page added the price 17.25: ${prices}`);
  const shipping = added.filter(Boolean).map((f) => f.shipping);
  check(shipping.includes('2.5'), `the shipping field of a page is not 2.5: ${shipping}`);
  // The cart shows every amount as the pages do: 17,25 and 1.234,56.
  const symbol = await page.evaluate(() => MonetarySymbol);
  const money = (point) => symbol + localForm(point);
  const shownPrices = await page.$$eval('td.zkprice', (tds) => tds.map((t) => t.innerText));
  check(JSON.stringify(shownPrices) === JSON.stringify(prices.map(money)),
        `the cart shows the prices ${shownPrices}, not ${prices.map(money)}`);
  const sum = prices.reduce((total, p) => total + cents(p), 0);
  const subtotal = await page.$eval('#zksubtotal', (e) => e.innerText).catch(() => '');
  check(subtotal === money(pointText(sum)), `the cart totals ${subtotal}, not ${money(pointText(sum))}`);

  // Checkout: the same German total, and the order posted in the point form.
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click("input[type=image][src='checkout.gif']")]);
  check(page.url().includes('checkout.html'), `the cart did not reach checkout (${page.url()})`);
  const total = await page.$eval('#zktotal', (e) => e.innerText).catch(() => '');
  const fields = await page.$$eval('form input[type=hidden]', (ins) => Object.fromEntries(ins.map((i) => [i.name, i.value])));
  const expectedTotal = sum + cents(fields.SHIPPING || 0) + cents(fields.TAX || 0);
  check(total === money(pointText(expectedTotal)), `checkout shows the total ${total}, not ${money(pointText(expectedTotal))}`);
  await page.click('input[type=submit]');
  await until(() => posted.length > 0);
  const order = posted[0] || {};
  check(order.PRICE_1 === prices[0] && order.PRICE_2 === prices[1], `posted prices: ${JSON.stringify(order)}`);
  check(order.SUBTOTAL === pointText(sum) && order.TOTAL === pointText(expectedTotal),
        `posted totals: ${JSON.stringify(order)}`);
  for (const [name, value] of Object.entries(order))
    if (/^(PRICE_|SHIPPING|SUBTOTAL|TAX|TOTAL)/.test(name))
      check(/^-?\d+\.\d\d$/.test(value), `posted ${name} is ${value}, not the point form`);
}

await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
server.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log('cart from published pages: ok');
