// Loads the pages of a sample customer offer in headless Chromium:
//     node offers.mjs <offer_sample program> <folder>
// Both sheet styles and the picture page: no script of the data runs, texts
// with markup show as text, the item rows and totals are right and every
// picture loads; the sheet of an offer without items totals 0.00.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { launch, newTab } from './chromium.mjs';

const [sample, folder] = process.argv.slice(2);
const problems = [];
const check = (ok, msg) => { if (!ok) problems.push(msg); };
fs.rmSync(folder, { recursive: true, force: true });
execFileSync(sample, [folder], { stdio: 'inherit' });

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zkoffer-'));
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', '--disable-sync', '--allow-file-access-from-files',
         `--user-data-dir=${profile}`]);

async function load(kind, name) {
  const file = path.join(folder, kind, name, `${name}.html`);
  check(fs.existsSync(file), `${kind}: page missing`);
  const page = await newTab(browser);
  const dialogs = [];
  page.on('dialog', async (d) => { dialogs.push(d.message()); await d.accept(); });
  page.on('pageerror', (e) => problems.push(`${kind}: script error ${e.message}`));
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const facts = await page.evaluate(() => ({
    pwned: window.pwned,
    scripts: document.scripts.length,
    rows: document.querySelectorAll('tr.item').length,
    total: document.querySelector('.total')?.textContent.trim(),
    text: document.body.innerText,
    images: [...document.images].map((i) => ({ src: i.getAttribute('src'), ok: i.complete && i.naturalWidth > 0 })),
    links: [...document.links].map((a) => a.getAttribute('href')),
    title: document.title,
  }));
  check(dialogs.length === 0, `${kind}: dialogs ${dialogs}`);
  check(facts.pwned === undefined, `${kind}: a script of the data ran`);
  check(facts.scripts === 0, `${kind}: ${facts.scripts} script elements`);
  for (const img of facts.images) check(img.ok, `${kind}: picture ${img.src} did not load`);
  for (const href of facts.links) check(!/^javascript:/i.test(href), `${kind}: script address ${href}`);
  await page.close();
  return facts;
}

const style1 = await load('style1', 'q-1');
check(style1.rows === 2, `style1: ${style1.rows} item rows`);
check(style1.total === '1,234.50', `style1: total ${style1.total}`);
check(style1.text.includes('<script>window.pwned=1</script>'), 'style1: markup of a code not shown as text');
check(style1.text.includes('Κούπα "big"'), 'style1: Greek name with quotes lost');
check(style1.text.includes("it's <b>fine</b>"), 'style1: comment not shown as typed');
check(style1.text.includes('05-Mar-24'), 'style1: date not in the medium form');
check(style1.title === 'Κεραμική & Co <i>', `style1: title ${style1.title}`);

const style2 = await load('style2', 'q-1');
check(style2.rows === 2, `style2: ${style2.rows} item rows`);
check(style2.total === '1,234.50', `style2: total ${style2.total}`);
check(style2.images.length === 2, `style2: ${style2.images.length} pictures`);
check(style2.text.includes('door') && !style2.text.includes('Πειραιάς'), 'style2: the loading row shows the place of delivery');
check(style2.text.includes('2.5Kg'), 'style2: weight with unit missing');
check(style2.text.includes('0.3600'), 'style2: volume missing');
check(style2.text.includes('Αθήνα'), 'style2: address missing');

const pictures = await load('pictures', 'q-1');
check(pictures.images.length === 2, `pictures: ${pictures.images.length} pictures`);
check(pictures.text.includes('J&2'), 'pictures: code missing');

const empty = await load('empty', 'e');
check(empty.rows === 0, `empty: ${empty.rows} item rows`);
check(empty.total === '0.00', `empty: total ${empty.total}`);

await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log('offer pages ok');
