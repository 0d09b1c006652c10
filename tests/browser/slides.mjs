// Drives the slide shows, the search, the viewer pages and the magnifier in
// headless Chromium:
//   node slides.mjs <slides_sample> <folder>
// Each slide show kind must advance, pause where it has a pause, show every
// picture and follow a slide's link; the search must give the expected
// counts in the expected order; hostile names stay text and no page may raise
// a script error or a dialog.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { launch, newTab, until, WAIT_MS } from './chromium.mjs';

const [sample, folder] = process.argv.slice(2);
if (!sample || !folder) {
  console.error('usage: node slides.mjs <slides_sample> <folder>');
  process.exit(2);
}
execFileSync(sample, [folder], { stdio: 'inherit' });

const problems = [];
const fail = (m) => problems.push(m);
const expect = (ok, m) => { if (!ok) fail(m); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const pictures = ['dc1.jpg', 'dc2.jpg', 'dc3.jpg', 'dc4.jpg', 'dc5.jpg'];
const base = (u) => (u || '').split('/').pop();

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-chromium-'));
const browser = await launch(['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--no-first-run', '--allow-file-access-from-files',
         '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`]);

async function open(file, name) {
  const tab = await newTab(browser);
  await tab.setViewport({ width: 1200, height: 900 });
  tab.on('pageerror', (e) => fail(`${name}: script error ${e.message}`));
  tab.on('dialog', async (d) => { fail(`${name}: dialog "${d.message()}"`); await d.dismiss(); });
  tab.on('requestfailed', (r) => {
    // A picture replaced before it finished loading is aborted, not missing.
    if (r.url().startsWith('file:') && r.failure()?.errorText !== 'net::ERR_ABORTED')
      fail(`${name}: failed request ${r.url()}`);
  });
  await tab.goto(pathToFileURL(file).href + (file.includes('?') ? '' : ''), { waitUntil: 'load' });
  return tab;
}

async function openUrl(url, name) {
  const tab = await newTab(browser);
  tab.on('pageerror', (e) => fail(`${name}: script error ${e.message}`));
  tab.on('dialog', async (d) => { fail(`${name}: dialog "${d.message()}"`); await d.dismiss(); });
  await tab.goto(url, { waitUntil: 'load' });
  return tab;
}

const slidePage = (k) => path.join(folder, `kind${k}`, 'product_page', 'slide.htm');

// Clicks a slide until the page goes to its link. A slide show replaces its
// slides on a timer: on a loaded machine the node clicked may be taken out
// between being found and being clicked, or the click may land after it
// moved; the click is then given again, for up to WAIT_MS in all.
async function followed(tab, name, click) {
  const from = tab.url();
  await until(async () => {
    if (tab.url() !== from) return true;
    const nav = tab.waitForNavigation({ timeout: 10000 }).catch(() => null);
    let clicked = true;
    try {
      await click();
    } catch {
      clicked = false;   // the node went as it was clicked (or the page as it followed the link)
    }
    await (clicked ? nav : Promise.race([nav, sleep(1000)]));
    return tab.url() !== from;
  });
  await tab.waitForSelector('#detail', { timeout: 10000 }).catch(() => null);
  const id = await tab.evaluate(() => document.getElementById('detail')?.textContent || '');
  expect(/^dc\d$/.test(id), `${name}: a slide's link did not open its detail page (${tab.url()})`);
}

// Moves the pointer onto one of the pictures `selector` finds (the first,
// a placeholder, left out) until the page has it over one of them: a picture
// that moves or narrows may have left the point aimed at by the time the
// pointer gets there. (Headless Chromium keeps no :hover state, so the page
// notes the pointer's comings and goings itself.)
async function pointAtOne(tab, selector) {
  await tab.evaluate((s) => {
    if (window.zkPointedAt !== undefined) return;
    window.zkPointedAt = null;
    const pictures = () => [...document.querySelectorAll(s)].slice(1);
    document.addEventListener('mouseover', (e) => { window.zkPointedAt = pictures().includes(e.target) ? e.target : null; }, true);
    document.addEventListener('mouseout', (e) => { if (e.target === window.zkPointedAt) window.zkPointedAt = null; }, true);
  }, selector);
  return until(async () => {
    for (const picture of (await tab.$$(selector)).slice(1)) {
      try { await picture.hover(); } catch { continue; /* turned out of view */ }
      if (await tab.evaluate(() => window.zkPointedAt !== null)) return true;
    }
    return false;
  });
}

async function shot(tab, name) {
  await tab.screenshot({ path: path.join(folder, `${name}.png`) });
}

try {
  // ---- 0 interactive -------------------------------------------------------
  {
    const name = 'interactive';
    const tab = await open(slidePage(0), name);
    const state = () => tab.evaluate(() => ({
      x: document.getElementById('_Ath_Img_X').textContent,
      n: document.getElementById('_Ath_Img_N').textContent,
      src: document.getElementById('_Ath_Slide').src,
      caption: document.getElementById('_Ath_FileName').innerHTML,
      text: document.body.innerText,
    }));
    let s = await state();
    expect(s.n === '5' && s.x === '1', `${name}: starts at ${s.x} of ${s.n}`);
    // A loaded machine may look only after a further step.
    await until(async () => (s = await state()).x !== '1');
    expect(s.x !== '1', `${name}: did not advance while playing (${s.x})`);
    await tab.click('#bntPlay');   // stop
    const stopped = (await state()).x;
    await sleep(2600);
    expect((await state()).x === stopped, `${name}: kept moving after Play - Stop`);
    const seen = new Set();
    for (let i = 0; i < 5; i++) { await tab.click('#btnNext'); seen.add(base((await state()).src)); }
    expect(pictures.every((p) => seen.has(p)), `${name}: pictures shown ${[...seen]}`);
    await tab.click('#btnPrev');
    const all = await tab.evaluate(() => g_ImageTable.map((r) => r[1]).join(' '));
    expect(!all.includes('<img src=x') && all.includes('img srcx onerroralert1'), `${name}: hostile name not made text`);
    await shot(tab, name);
    await tab.close();
  }
  // ---- 1 scrolling strip ---------------------------------------------------
  {
    const name = 'scrolling';
    const tab = await open(slidePage(1), name);
    const left = () => tab.evaluate(() => parseInt(document.querySelector('#ieslider > div').style.left, 10));
    const a = await left();
    let b = a;
    await until(async () => (b = await left()) < a);
    expect(b < a, `${name}: strip does not move (${a} -> ${b})`);
    const imgs = await tab.evaluate(() => [...document.querySelectorAll('#ieslider img')].map((i) => i.src.split('/').pop()));
    expect(pictures.every((p) => imgs.includes(p)), `${name}: strip holds ${imgs}`);
    await tab.hover('#ieslider');
    const c = await left();
    await sleep(400);
    expect((await left()) === c, `${name}: pointer over the strip does not stop it`);
    await shot(tab, name);
    await followed(tab, name, () => tab.evaluate(() => document.querySelector('#ieslider a').click()));
    await tab.close();
  }
  // ---- 2 transition --------------------------------------------------------
  {
    const name = 'transition';
    const tab = await open(slidePage(2), name);
    const src = () => tab.evaluate(() => document.images.photoslider.src.split('/').pop());
    const seen = [await src()];
    await tab.evaluate(() => backward());
    expect((await src()) === 'dc1.jpg', `${name}: back on the first slide moved`);
    for (let i = 0; i < 5; i++) { await tab.evaluate(() => forward()); seen.push(await src()); }
    expect(pictures.every((p) => seen.includes(p)), `${name}: pictures shown ${seen}`);
    expect(seen[5] === 'dc5.jpg', `${name}: next on the last slide moved`);
    const status = await tab.evaluate(() => window.status);
    expect(status === 'Image 5 of 5', `${name}: status "${status}"`);
    await shot(tab, name);
    await followed(tab, name, () => tab.click('img[name=photoslider]'));
    await tab.close();
  }
  // ---- 3 photo gallery (viewer page) ----------------------------------------
  for (const [name, file, count] of [['gallery', slidePage(3), 5],
    ['quick', path.join(folder, 'quick', 'slide.htm'), 3]]) {
    const tab = await open(file, name);
    const state = () => tab.evaluate(() => ({
      src: document.getElementById('jsviewer_picture').src,
      loaded: document.getElementById('jsviewer_picture').naturalWidth,
      thumbs: [...document.querySelectorAll('#jsviewer_strip img')].filter((i) => i.naturalWidth > 0).length,
      caption: document.getElementById('jsviewer_caption').textContent,
      counter: document.getElementById('jsviewer_counter').textContent,
    }));
    let s = await state();
    await until(async () => { s = await state(); return s.loaded > 0 && s.thumbs === count; });
    expect(s.loaded > 0, `${name}: first picture not shown`);
    expect(s.thumbs === count, `${name}: ${s.thumbs} thumbnails of ${count}`);
    const seen = new Set([s.src]);
    const captions = [s.caption];
    for (let i = 1; i < count; i++) {
      await tab.click('#jsviewer_next');
      s = await state();
      seen.add(s.src);
      captions.push(s.caption);
    }
    expect(seen.size === count, `${name}: ${seen.size} pictures of ${count}`);
    if (name === 'quick')
      expect(captions.includes('Q2 <img src=x onerror=alert(1)>'), `${name}: hostile caption not shown as text`);
    await tab.click('#jsviewer_play');
    const before = (await state()).counter;
    expect(await until(async () => (await state()).counter !== before), `${name}: Play does not advance`);
    await tab.click('#jsviewer_play');
    const paused = (await state()).counter;
    await sleep(3300);
    expect((await state()).counter === paused, `${name}: Stop does not pause`);
    await shot(tab, name);
    await tab.close();
  }
  // ---- 4 flex --------------------------------------------------------------
  {
    const name = 'flex';
    const tab = await open(slidePage(4), name);
    const src = () => tab.evaluate(() => document.querySelector('#slidedom img').src.split('/').pop());
    const seen = [await src()];
    await until(async () => { seen.push(await src()); return pictures.every((p) => seen.includes(p)); }, 2 * WAIT_MS);
    expect(pictures.every((p) => seen.includes(p)), `${name}: pictures shown ${seen}`);
    const text = await tab.evaluate(() => document.getElementById('slidedom').innerText);
    expect(text.length > 0, `${name}: no caption`);
    await shot(tab, name);
    await followed(tab, name, () => tab.click('#slidedom a'));
    await tab.close();
  }
  // ---- 5 flip --------------------------------------------------------------
  {
    const name = 'flip';
    const tab = await open(slidePage(5), name);
    const pages = () => tab.evaluate(() => [...document.querySelectorAll('#Book img')].slice(1)
      .map((i) => i.src.split('/').pop()));
    const seen = new Set(await pages());
    expect(seen.size === 3, `${name}: the book does not show three pages (${[...seen]})`);
    await until(async () => { for (const p of await pages()) seen.add(p); return pictures.every((p) => seen.has(p)); }, 2 * WAIT_MS);
    expect(pictures.every((p) => seen.has(p)), `${name}: pictures shown ${[...seen]}`);
    // The pages change places and the turning leaf narrows: point at a page
    // until the pointer is over one.
    expect(await pointAtOne(tab, '#Book img'), `${name}: no page of the book could be pointed at`);
    // A pause that began in the wait between two turns lets that wait end;
    // from then on the next turn is held.
    await until(() => tab.evaluate(() => !Book_Waiting));
    const at = await tab.evaluate(() => Book_Phi);
    await sleep(600);
    expect((await tab.evaluate(() => Book_Phi)) === at && !(await tab.evaluate(() => Book_Waiting)),
           `${name}: pointer over the book does not pause it`);
    await shot(tab, name);
    await followed(tab, name, () => tab.evaluate(() => document.querySelectorAll('#Book img')[1].click()));
    await tab.close();
  }
  // ---- 6 carousel ----------------------------------------------------------
  {
    const name = 'carousel';
    const tab = await open(slidePage(6), name);
    const faces = () => tab.evaluate(() => [...document.querySelectorAll('#Carousel img')].slice(1)
      .map((i) => i.src.split('/').pop()));
    const first = await faces();
    expect(first.length === 3, `${name}: ${first.length} faces for 5 slides`);
    const seen = new Set(first);
    await until(async () => { for (const p of await faces()) seen.add(p); return pictures.every((p) => seen.has(p)); }, 2 * WAIT_MS);
    expect(pictures.every((p) => seen.has(p)), `${name}: pictures shown ${[...seen]}`);
    // The drum turns: point at whichever face is in view at this moment.
    expect(await pointAtOne(tab, '#Carousel img'), `${name}: no face of the drum could be pointed at`);
    const t = await tab.evaluate(() => Car_Theta);
    await sleep(500);
    expect((await tab.evaluate(() => Car_Theta)) === t, `${name}: pointer over the drum does not pause it`);
    await shot(tab, name);
    await followed(tab, name, () => tab.evaluate(() => document.querySelectorAll('#Carousel img')[2].click()));
    await tab.close();
  }
  // ---- search --------------------------------------------------------------
  {
    const pp = path.join(folder, 'search', 'product_page');
    const form = await open(path.join(pp, 'form.html'), 'search form');
    await form.type('input[name=d]', 'vase');
    const nav = form.waitForNavigation({ timeout: WAIT_MS }).catch(() => null);
    await form.click('input[type=button]');
    await nav;
    expect(form.url().includes('results.html?d=vase'), `search: Go went to ${form.url()}`);
    await form.close();
    const cases = [
      ['vase', ['blue vase', 'copper vase']],
      ['VASE', ['blue vase', 'copper vase']],
      ['vase -copper', ['blue vase']],
      ['-copper vase', ['blue vase']],
      ['-copper', ['blue vase', 'img srcx onerroralert1', 'c mug']],
      ['"copper bowl"', ['copper bowl']],
      ['c++', []],
      // Not a regular expression: searched literally; every display text holds " (".
      ['(', ['blue vase', 'copper bowl', 'copper vase', 'img srcx onerroralert1', 'c mug']],
    ];
    for (const [query, names] of cases) {
      const url = pathToFileURL(path.join(pp, 'results.html')).href + '?d=' + encodeURIComponent(query);
      const tab = await openUrl(url, `search ${query}`);
      const found = await tab.evaluate(() => {
        const text = document.body.innerText;
        const count = parseInt(text.match(/(\d+) product\(s\) found/)?.[1] ?? '-1', 10);
        const links = [...document.querySelectorAll('a[target=_blank]')].filter((a) => a.textContent.trim() !== '')
          .map((a) => a.textContent.replace(/\s*\(.*$/, '').trim());
        return { count, links, box: document.jse_Form.d.value, text };
      });
      expect(found.count === names.length, `search ${query}: ${found.count} found, expected ${names.length}`);
      expect(JSON.stringify(found.links) === JSON.stringify(names), `search ${query}: ${JSON.stringify(found.links)}`);
      expect(found.box === query, `search ${query}: box shows "${found.box}"`);
      if (names.length === 0)
        expect(found.text.includes('Your search did not match any documents.'), `search ${query}: no no-match text`);
      if (query === 'vase') await shot(tab, 'search');
      await tab.close();
    }
  }
  // ---- magnifier ------------------------------------------------------------
  {
    const name = 'magnifier';
    const tab = await open(path.join(folder, 'magnifier', 'temppreview.htm'), name);
    await until(async () => !!(await tab.$('#dragimg')));
    const clip = () => tab.evaluate(() => {
      const l = document.getElementById('large');
      const img = l.querySelector('img');
      return `${l.style.clip}|${l.style.left}|${l.style.top}|${img.style.left}|${img.style.top}|${l.scrollLeft}|${l.scrollTop}`;
    });
    const before = await clip();
    const box = await (await tab.$('#dragimg')).boundingBox();
    expect(box && box.width > 0, `${name}: no drag box`);
    if (box) {
      await tab.mouse.move(box.x + 5, box.y + 5);
      await tab.mouse.down();
      await tab.mouse.move(box.x + 80, box.y + 60, { steps: 5 });
      await tab.mouse.up();
    }
    expect((await clip()) !== before, `${name}: the clip did not follow the drag`);
    await shot(tab, name);
    await tab.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

if (problems.length) {
  for (const p of problems) console.error(`PROBLEM: ${p}`);
  process.exit(1);
}
console.log('slide shows, search, viewer pages and magnifier: no problems');
