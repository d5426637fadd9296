// Debian's Chromium driven by playwright-core (browser downloads are not possible here).
import { chromium } from 'playwright-core';

const CHROMIUM = process.env.KORVA_CHROMIUM ?? '/usr/bin/chromium';

export function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
    ],
  });
}

/** A fresh browser profile (own storage) with a window of the given size. */
export async function newPage(browser, { width = 1440, height = 900 } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, locale: 'zh-CN' });
  const page = await context.newPage();
  const consoleErrors = [];
  page.on('pageerror', (err) => consoleErrors.push(String(err)));
  return { context, page, consoleErrors };
}

/**
 * Waits until `predicate(arg)`, run in the page, answers something truthy, and answers it.
 * The store server's Content-Security-Policy forbids eval, which page.waitForFunction needs
 * to check again; page.evaluate goes through the browser's debugging protocol, which the
 * policy does not stop. A navigation in between (the page reloading) is waited out.
 */
export async function waitForPredicate(page, predicate, arg, { timeout = 30_000 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      const value = await page.evaluate(predicate, arg);
      if (value) return value;
    } catch (error) {
      if (!/context was destroyed|navigat/i.test(String(error))) throw error;
    }
    if (Date.now() > deadline) throw new Error(`waitForPredicate: not true after ${timeout} ms`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
