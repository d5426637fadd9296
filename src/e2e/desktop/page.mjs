// Driving the real interface inside the shell. Debian's WebKitGTK 6.0 is built without
// WebDriver's input simulation (only the GTK 3 build carries it), so element click and
// send-keys answer "unsupported operation": the page gets its clicks and typing from script,
// as DOM events.
import { By, until } from 'selenium-webdriver';

import { ADMIN_MOBILE, DEMO_PASSWORD } from '../store_server.mjs';

export const UI_TIMEOUT = 30000;

export async function pathname(driver) {
  return new URL(await driver.getCurrentUrl()).pathname;
}

export async function waitFor(driver, condition, message, timeoutMs = UI_TIMEOUT) {
  await driver.wait(condition, timeoutMs, message);
}

/** Types `text` into an input the way a keyboard reaches Vue: the value, then input events. */
export async function typeInto(driver, selector, text) {
  const field = await driver.wait(until.elementLocated(By.css(selector)), UI_TIMEOUT);
  await driver.executeScript(
    `const [field, text] = arguments;
     field.focus();
     field.value = text;
     field.dispatchEvent(new Event('input', { bubbles: true }));
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    field,
    text,
  );
}

/** Clicks an element with a DOM click. */
export async function clickOn(driver, selector) {
  const element = await driver.wait(until.elementLocated(By.css(selector)), UI_TIMEOUT);
  await driver.wait(until.elementIsVisible(element), UI_TIMEOUT);
  await driver.executeScript('arguments[0].click()', element);
}

/**
 * Clicks the visible element matching `selector` whose text (trimmed) is `text`, or contains
 * it with `{ contains: true }`; waits until there is one.
 */
export async function clickText(driver, selector, text, { contains = false } = {}) {
  let found;
  await waitFor(
    driver,
    async () => {
      found = await driver.executeScript(
        `const [selector, text, contains] = arguments;
         return [...document.querySelectorAll(selector)].find((element) => {
           const shown = element.innerText.trim();
           return element.offsetParent !== null && (contains ? shown.includes(text) : shown === text);
         }) ?? null;`,
        selector,
        text,
        contains,
      );
      return Boolean(found);
    },
    `no ${selector} showing "${text}"`,
  );
  await driver.executeScript('arguments[0].click()', found);
}

/** The trimmed text of the first element matching `selector`, or null. */
export function textOf(driver, selector) {
  return driver.executeScript(
    'return document.querySelector(arguments[0])?.innerText.trim() ?? null',
    selector,
  );
}

/** Signs the demo brand's administrator in through the login form. */
export async function logIn(driver, { password = DEMO_PASSWORD } = {}) {
  await waitFor(driver, async () => (await pathname(driver)) === '/login', 'no login screen');
  await typeInto(driver, 'input[placeholder="请输入手机号"]', ADMIN_MOBILE);
  await typeInto(driver, 'input[placeholder="请输入密码"]', password);
  await clickOn(driver, '[data-testid="login-submit"]');
  await waitFor(
    driver,
    async () => (await pathname(driver)) !== '/login',
    'the login did not leave the login screen',
  );
}
