// On a phone: held upright, the screen across the top and a pad of the
// game's keys under it, large enough for a thumb; on its side, the screen as
// large as fits. The phone's own keyboard still types names and amounts.
import assert from "node:assert/strict";
import { test } from "node:test";
import { launchBrowser, openGame, siteForTests, waitForText } from "./support.mjs";

const site = siteForTests();
const PHONE = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const box = (page, selector) => page.locator(selector).boundingBox();
const tapKey = (page, name) => page.locator("#pad").getByRole("button", { name, exact: true }).tap();

test("upright, the pad under the screen plays the game by thumb", async () => {
  const browser = await launchBrowser({ ...PHONE, viewport: { width: 390, height: 844 } });
  try {
    const page = await openGame(browser.context, site.url);
    await waitForText(page, "press ENTER", 15000);
    const canvas = await box(page, "#canvas");
    assert.ok(canvas.y < 20 && canvas.width >= 370, `the screen across the top: ${JSON.stringify(canvas)}`);
    const pad = await box(page, "#pad");
    assert.ok(pad.y >= canvas.y + canvas.height && pad.y + pad.height <= 844, "the pad under it, in sight");
    const keys = await page.locator("#pad button").evaluateAll((buttons) =>
      buttons.map((b) => ({ key: b.dataset.key, ...b.getBoundingClientRect().toJSON() })));
    assert.equal(keys.map((k) => k.key).join(""), "12345678YNBSLOAGFR\x7f\r");
    assert.ok(keys.every((k) => k.height >= 44 && k.width >= 40), "each key fits a thumb");
    await tapKey(page, "Enter");
    await waitForText(page, "Enter your first name", 10000);
    // The pad takes no focus: the game still has the keys.
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    // A name comes through the phone's keyboard, the answers through the pad.
    await page.tap("#canvas");
    await page.evaluate(() => {
      const input = document.getElementById("keyboard");
      input.value = "Tai\n";
      input.dispatchEvent(new InputEvent("input", { data: "Tai\n", inputType: "insertText" }));
    });
    await waitForText(page, "Would you like instructions, TAI?", 10000);
    await tapKey(page, "N");
    await tapKey(page, "Enter");
    await waitForText(page, "resume", 10000);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("on its side, the screen is as large as fits and no pad shows", async () => {
  const browser = await launchBrowser({ ...PHONE, viewport: { width: 844, height: 390 } });
  try {
    const page = await openGame(browser.context, site.url);
    await waitForText(page, "press ENTER", 15000);
    assert.equal(await page.locator("#pad").isVisible(), false);
    const canvas = await box(page, "#canvas");
    const bar = await box(page, "#bar");
    // The height left above the bar, all of it, at the screen's shape.
    assert.ok(canvas.height >= bar.y - 2 - 2 && canvas.y + canvas.height <= bar.y + 1,
              `screen ${JSON.stringify(canvas)}, bar ${JSON.stringify(bar)}`);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
