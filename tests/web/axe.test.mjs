// The page as an accessibility checker (axe-core) judges it, with every
// rule of WCAG 2.2 A and AA and axe's best practices (and an aria-label
// where the role allows none, which axe leaves for review): nothing to report at
// the start, in a game and at its end, on a desktop and on a phone either
// way up.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  NEW_GAME, launchBrowser, openGame, siteForTests, typeKeys, violations, waitForEnd, waitForText,
} from "./support.mjs";

const site = siteForTests();
const PHONE = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

for (const [name, options] of [
  ["a desktop", { viewport: { width: 1280, height: 800 } }],
  ["a phone upright", { ...PHONE, viewport: { width: 390, height: 844 } }],
  ["a phone on its side", { ...PHONE, viewport: { width: 844, height: 390 } }],
]) {
  test(`on ${name}, nothing to report at the start, in a game and at the end`, async () => {
    const browser = await launchBrowser(options);
    try {
      const page = await openGame(browser.context, site.url);
      await waitForText(page, "press ENTER", 15000);
      assert.deepEqual(await violations(page), [], "at the start");
      await typeKeys(page, NEW_GAME + "NNNBG");
      await waitForText(page, "how much", 30000);
      assert.deepEqual(await violations(page), [], "at a typed amount");
      await typeKeys(page, "\x03");
      await waitForEnd(page);
      assert.deepEqual(await violations(page), [], "at the end");
      assert.deepEqual(page.errors, []);
    } finally {
      await browser.close();
    }
  });
}
