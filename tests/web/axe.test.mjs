// The page as an accessibility checker (axe-core) judges it, with every
// rule of WCAG 2.2 A and AA and axe's best practices (and an aria-label
// where the role allows none, which axe leaves for review): nothing to report at
// the start, in a game and at its end, on a desktop and on a phone either
// way up.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { test } from "node:test";
import {
  NEW_GAME, launchBrowser, openGame, siteForTests, typeKeys, waitForEnd, waitForText,
} from "./support.mjs";

const site = siteForTests();
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const PHONE = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) {
    await page.addScriptTag({ path: axePath });
  }
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"] },
    });
    // Among what axe leaves to be reviewed, a name where the role takes none.
    const doubtful = result.incomplete.filter((v) => v.id === "aria-prohibited-attr");
    return result.violations.concat(doubtful).map((v) =>
      `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
  });
  return found;
}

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
