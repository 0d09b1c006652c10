// Headless Chromium for the page tests, with limits that hold on a loaded or
// small machine. Every wait ends as soon as its condition holds, so a long
// limit costs nothing while the pages work; it only decides how long a page
// that never gets there is waited for.
import puppeteer from 'puppeteer-core';

// The longest any one wait (a load, a navigation, a condition) may take.
export const WAIT_MS = 120000;

// Starts the browser with the given command-line switches.
export function launch(args) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    timeout: 300000,           // the browser's start
    protocolTimeout: 600000,   // one call into the browser
  });
}

// A new tab whose loads, navigations and waits take up to WAIT_MS.
export async function newTab(browser) {
  const tab = await browser.newPage();
  tab.setDefaultTimeout(WAIT_MS);
  return tab;
}

// Polls `cond` (sync or async) every `stepMs` until it holds or WAIT_MS (or
// `ms`) has passed; true when it held.
export async function until(cond, ms = WAIT_MS, stepMs = 50) {
  const end = Date.now() + ms;
  for (;;) {
    if (await cond()) return true;
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, stepMs));
  }
}
