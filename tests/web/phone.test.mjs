// On a phone: pads of every key the game's questions take, each large
// enough for a thumb, under the screen held upright and either side of it
// on its side, with the screen as large as the rest allows; no F6 hint. The
// phone's own keyboard still types names and amounts.
import assert from "node:assert/strict";
import { test } from "node:test";
import { launchBrowser, openGame, siteForTests, waitForText } from "./support.mjs";

const site = siteForTests();
const PHONE = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const box = (page, selector) => page.locator(selector).boundingBox();
const tapKey = (page, name) => page.locator(".pad").getByRole("button", { name, exact: true }).tap();
const EVERY_KEY = "1234567890.-BSLOAGYNFR\x7f\r";

// The pads' keys in order, each with its place on the page.
const padKeys = (page) => page.locator(".pad button").evaluateAll((buttons) =>
  buttons.map((b) => ({ key: b.dataset.key, ...b.getBoundingClientRect().toJSON() })));

function assertThumbSized(keys) {
  assert.equal(keys.map((k) => k.key).join(""), EVERY_KEY);
  const small = keys.filter((k) => k.height < 48 || k.width < 48);
  assert.deepEqual(small, [], "each key fits a thumb");
}

test("upright, the pads under the screen play the game by thumb", async () => {
  const browser = await launchBrowser({ ...PHONE, viewport: { width: 390, height: 844 } });
  try {
    const page = await openGame(browser.context, site.url);
    await waitForText(page, "press ENTER", 15000);
    const canvas = await box(page, "#canvas");
    assert.ok(canvas.y < 20 && canvas.width >= 370, `the screen across the top: ${JSON.stringify(canvas)}`);
    const keys = await padKeys(page);
    assertThumbSized(keys);
    assert.ok(keys.every((k) => k.y >= canvas.y + canvas.height && k.bottom <= 844), "under it, in sight");
    assert.equal(await page.locator("#hint").isVisible(), false);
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
    // An amount by the pad alone: 100 at the bank, 0 out again.
    for (const key of ["N", "Enter", "N", "N", "Y"]) await tapKey(page, key);
    await waitForText(page, "How much will you deposit", 10000);
    for (const key of ["1", "0", "0", "Enter"]) await tapKey(page, key);
    await waitForText(page, "How much will you withdraw", 10000);
    await waitForText(page, "100", 1000);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("on its side, the digits left of the screen, the letters right, the screen all the rest", async () => {
  const browser = await launchBrowser({ ...PHONE, viewport: { width: 844, height: 390 } });
  try {
    const page = await openGame(browser.context, site.url);
    await waitForText(page, "press ENTER", 15000);
    assert.equal(await page.locator("#hint").isVisible(), false);
    const canvas = await box(page, "#canvas");
    const bar = await box(page, "#bar");
    const digits = await box(page, "#digits");
    const letters = await box(page, "#letters");
    const keys = await padKeys(page);
    assertThumbSized(keys);
    assert.ok(digits.x + digits.width <= canvas.x && letters.x >= canvas.x + canvas.width &&
              Math.max(digits.y + digits.height, letters.y + letters.height) <= bar.y + 1,
              `beside the screen: ${JSON.stringify({ canvas, digits, letters })}`);
    // The height left above the bar, all of it, at the screen's shape.
    assert.ok(canvas.height >= bar.y - 4 - 2 && canvas.y + canvas.height <= bar.y + 1,
              `screen ${JSON.stringify(canvas)}, bar ${JSON.stringify(bar)}`);
    await tapKey(page, "Enter");
    await waitForText(page, "Enter your first name", 10000);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
