// Playing in the browser: a month, a save kept in IndexedDB across a reload
// and resumed, a pirate battle at second 30 with the news siren's tones, and
// the end of the program.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  NEW_GAME, differences, headless, launchBrowser, openGame, screen, siteForTests, settlesOn,
  storedSave, typeKeys, until, waitForEnd, waitForText,
} from "./support.mjs";

const site = siteForTests();

// Through Hong Kong (no donation, no business with Wu, no bank) to Shanghai.
const TO_SHANGHAI = NEW_GAME + "NNNL2";

test("a month played, saved with 8 and Y, and resumed after a reload", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    const keys = TO_SHANGHAI + "8Y";
    await typeKeys(page, keys);
    assert.equal(await waitForEnd(page), 0);
    const saved = headless("12:00:00", keys);
    assert.deepEqual(differences(await screen(page), saved), []);
    assert.match(await page.locator("#ended").innerText(), /The game has ended/);
    // Byte for byte the terminal version's file, kept and downloaded.
    assert.deepEqual(await storedSave(page), saved.saveFile);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
    assert.equal(download.suggestedFilename(), "NAM$.DAT");
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    assert.deepEqual([...Buffer.concat(chunks)], saved.saveFile);

    await page.reload();
    await until(page, () => window.kestralombardine && window.kestralombardine.ended === null);
    assert.deepEqual(await storedSave(page), saved.saveFile, "the save outlived the reload");
    const resume = "\rTAI\rN\rY\r";
    await typeKeys(page, resume);
    await waitForText(page, "Want to Buy, Sell, or Leave?", 30000);
    const resumed = headless("12:00:00", resume, { saveFile: Buffer.from(saved.saveFile) });
    assert.deepEqual(await settlesOn(page, resumed, 5000), []);
    const top = (await screen(page)).rows.map((row) => row.text).join("\n");
    assert.match(top, /Location: SHANGHAI/);
    assert.match(top, /CASH \$ +400/);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("pirates attack at second 30, and the news siren is one unbroken sweep", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url, { time: "12:00:30" });
    // Every timer of the page fires 15 ms late, as on a busy machine: longer
    // than a tone of the siren, shorter than the page schedules sound ahead.
    await until(page, () => window.Module && window.Module.klHost);
    await page.evaluate(() => {
      const wait = window.Module.klHost.wait;
      window.Module.klHost.wait = (millis, forKeys) => wait(millis, forKeys).then(() =>
        forKeys ? undefined : new Promise((resolve) => setTimeout(resolve, 15)));
    });
    const keys = TO_SHANGHAI + "R";
    await typeKeys(page, keys);
    await waitForText(page, "SHIPS OF MAN CHU'S PIRATE FLEET", 45000);
    await waitForText(page, "PLAY AGAIN", 45000);
    const expected = headless("12:00:30", keys);
    assert.deepEqual(await settlesOn(page, expected, 5000), []);

    // The tones the game started: the same as the headless backend's, and
    // each started where the one before ended, on the page's clock and on the
    // audio clock alike.
    const tones = await page.evaluate(() => window.kestralombardine.tones());
    assert.deepEqual(tones.map((t) => t.hertz), expected.tones.map((t) => t[0]));
    tones.forEach((t, i) => assert.ok(Math.abs(t.duration - expected.tones[i][2]) < 0.01));
    const sirenStart = tones.findIndex((t, i) =>
      t.hertz === 3000 && tones[i + 1] && tones[i + 1].hertz === 2920);
    assert.notEqual(sirenStart, -1, "the news flash sounds its siren");
    const siren = tones.slice(sirenStart, sirenStart + 52);
    const sweep = [];
    for (let f = 3000; f >= 1000; f -= 80) sweep.push(f);
    for (let f = 1000; f <= 3000; f += 80) sweep.push(f);
    assert.deepEqual(siren.map((t) => t.hertz), sweep);
    for (let i = 1; i < siren.length; ++i) {
      assert.ok(Math.abs(siren[i].start - (siren[i - 1].start + siren[i - 1].duration)) < 1e-6,
                `tone ${i} starts where tone ${i - 1} ends`);
      assert.notEqual(siren[i].audioStart, null, "the tone was scheduled on the audio clock");
      assert.ok(Math.abs(siren[i].audioStart - (siren[i - 1].audioStart + siren[i - 1].duration / 1000)) < 1e-6);
    }
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("hidden during the siren, the game goes on at its pace once shown, no tone over another", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url, { time: "12:00:30" });
    // Hidden as a browser hides a tab: its state told by the Page Visibility
    // API, and its timers held back to a second.
    await page.evaluate(() => {
      const realTimeout = window.setTimeout.bind(window);
      let hidden = false;
      Object.defineProperty(document, "hidden", { get: () => hidden });
      Object.defineProperty(document, "visibilityState", { get: () => (hidden ? "hidden" : "visible") });
      window.setTimeout = (fn, ms, ...rest) => realTimeout(fn, hidden ? Math.max(ms || 0, 1000) : ms, ...rest);
      window.hideTab = (state) => {
        hidden = state;
        document.dispatchEvent(new Event("visibilitychange"));
        return performance.now();
      };
    });
    const keys = TO_SHANGHAI + "R";
    await typeKeys(page, keys);
    await until(page, () => window.kestralombardine.tones().some((t) => t.hertz === 3000), null, 45000);
    await page.evaluate(() => window.hideTab(true));
    await page.waitForTimeout(2500);
    const shownAt = await page.evaluate(() => window.hideTab(false));
    const next = await until(page, (at) => {
      const later = window.kestralombardine.tones().find((t) => t.start > at);
      return later ? later.start : null;
    }, shownAt, 5000);
    assert.ok(next - shownAt < 300, `the next tone came ${next - shownAt} ms after the tab was shown`);
    await waitForText(page, "PLAY AGAIN", 45000);
    const tones = await page.evaluate(() => window.kestralombardine.tones());
    const expected = headless("12:00:30", keys);
    assert.deepEqual(tones.map((t) => t.hertz), expected.tones.map((t) => t[0]), "no tone lost or added");
    const sounded = tones.filter((t) => t.audioStart !== null);
    for (let i = 1; i < sounded.length; ++i) {
      assert.ok(sounded[i].audioStart >= sounded[i - 1].audioStart + sounded[i - 1].duration / 1000 - 1e-6,
                `tone ${i} starts after tone ${i - 1} ends`);
    }
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("muted, the game keeps its pace and schedules no sound", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    // One name, "Mute", for a screen reader; pressed says whether it is on.
    const mute = (pressed) => page.getByRole("button", { name: "Mute", exact: true, pressed });
    assert.equal(await mute(false).count(), 1);
    await mute(false).click();
    assert.equal(await mute(true).count(), 1);
    assert.equal(await page.locator("#mute").getAttribute("aria-pressed"), "true");
    await typeKeys(page, NEW_GAME + "N");
    await waitForText(page, "brother WU", 30000);
    const tones = await page.evaluate(() => window.kestralombardine.tones());
    assert.ok(tones.length > 0 && tones.every((t) => t.audioStart === null));
    for (let i = 1; i < tones.length; ++i) assert.ok(tones[i].start >= tones[i - 1].start + tones[i - 1].duration - 1e-6);
  } finally {
    await browser.close();
  }
});

test("the audio stops running while no tone sounds, and starts again for the next", async () => {
  // A running audio context keeps the audio thread busy with silence; the
  // page is to use no processor while the game waits for a key.
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    await typeKeys(page, "\r");
    await waitForText(page, "Enter your first name", 15000);
    // A name beyond its 38 letters beeps.
    await typeKeys(page, "A".repeat(39));
    const scheduled = () => page.evaluate(() =>
      window.kestralombardine.tones().filter((t) => t.audioStart !== null).length);
    await until(page, () => window.kestralombardine.tones().some((t) => t.audioStart !== null));
    await until(page, () => window.kestralombardine.audioState === "suspended", null, 10000);
    const before = await scheduled();
    await typeKeys(page, "A");
    await until(page, (n) => window.kestralombardine.tones().filter((t) => t.audioStart !== null).length > n,
                before, 10000);
    await until(page, () => window.kestralombardine.audioState === "running", null, 10000);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("Ctrl+C stops the game with *Break*, and the page offers to start again", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    await waitForText(page, "press ENTER", 15000);
    await page.keyboard.press("Control+c");
    assert.equal(await waitForEnd(page), 130);
    await waitForText(page, "*Break*");
    assert.match(await page.locator("#ended").innerText(), /Ctrl\+C/);
    // A save loaded once the program has ended is kept for the next start.
    const good = Buffer.from("5,1851,0,0,9,0,0,8,0,0,7,0,0,6,100,200,300,3,50,0\r\n\x1a", "latin1");
    await page.setInputFiles("#upload", { name: "NAM$.DAT", mimeType: "application/octet-stream", buffer: good });
    await until(page, () => /loaded/.test(document.getElementById("status").textContent));
    assert.deepEqual(await storedSave(page), [...good]);
    await page.click("#restart");
    await waitForText(page, "Written by the Kestralombardine crew", 15000);
    assert.equal(await page.evaluate(() => window.kestralombardine.ended), null);
  } finally {
    await browser.close();
  }
});

test("an Enter typed after the last answer does not start again at once", async () => {
  // "8" and "Y" end the program; an Enter typed after the Y by habit came
  // for the game, not for the page's "Start again".
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    await typeKeys(page, NEW_GAME);
    await waitForText(page, "WILL YOU PAY", 30000);
    await typeKeys(page, "8");
    await waitForText(page, "Do you want to save", 10000);
    await typeKeys(page, "Y");
    await waitForEnd(page);
    await page.keyboard.press("Enter");
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.kestralombardine.ended), 0);
    assert.ok(await page.locator("#ended").isVisible());
    // A key pressed once the panel has shown is for it.
    await page.keyboard.press("Enter");
    await waitForText(page, "Written by the Kestralombardine crew", 15000);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
