// Checks an e-mail campaign page in headless Chromium:
//     node campaign.mjs <campaign_sample program> <folder>
// The page loads without a script error or dialog, a product's link opens its
// address in a new window, and markup in product and category texts shows as
// text.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { launch, newTab, WAIT_MS } from './chromium.mjs';

const [sample, folder] = process.argv.slice(2);
const problems = [];
const check = (ok, msg) => { if (!ok) problems.push(msg); };
fs.rmSync(folder, { recursive: true, force: true });
execFileSync(sample, [folder], { stdio: 'inherit' });
const file = path.join(folder, 'salescampaign.htm');
check(fs.existsSync(file), 'salescampaign.htm was not written');
const html = fs.readFileSync(file, 'utf8');
check(!/javascript:/i.test(html), 'a script address reached the page');

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-campaign-'));
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', '--allow-file-access-from-files',
         `--user-data-dir=${profile}`]);
try {
  const page = await newTab(browser);
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  page.on('dialog', async (d) => { problems.push(`dialog "${d.message()}"`); await d.dismiss(); });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const text = await page.evaluate(() => document.body.innerText);
  for (const t of ['<b>10</b> & "20"', '[ Write Sales Pitch ]', '[ Write Conclusion Note ]'])
    check(text.includes(t), `"${t}" is not shown as text`);
  check(await page.evaluate(() => document.querySelectorAll('b, i').length) === 0, 'product markup became elements');
  const alt = await page.evaluate(() => document.querySelector('img').getAttribute('alt'));
  check(alt === 'Cups i&i Mugs - OBrien cup' || alt === "Cups i&i Mugs - O'Brien cup", `alt text is ${alt}`);
  const links = await page.$$('a[onclick]');
  check(links.length === 1, `expected one product link, found ${links.length}`);
  if (links.length) {
    const popup = new Promise((resolve) => browser.once('targetcreated', (t) => resolve(t)));
    await links[0].click();
    let timer;
    const target = await Promise.race([popup, new Promise((r) => { timer = setTimeout(() => r(null), WAIT_MS); })]);
    clearTimeout(timer);   // a pending timer would hold the script open
    check(target && target.url().endsWith('/detail1.htm'), `the product link opened ${target ? target.url() : 'nothing'}`);
  }
  await new Promise((r) => setTimeout(r, 500));   // the status-bar scroller runs
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (problems.length) {
  for (const p of problems) console.error(`PROBLEM: ${p}`);
  process.exit(1);
}
console.log('campaign page: no problems');
