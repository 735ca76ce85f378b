// The page's screen is the terminal's: the same cells as the headless backend
// for the same keys and clock, drawn with the VGA font, blinking where the
// game blinks.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  NEW_GAME, differences, headless, launchBrowser, openGame, screen, siteForTests, settlesOn,
  typeKeys, until, waitForText,
} from "./support.mjs";

const site = siteForTests();
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The colour of a pixel of the canvas, as "#rrggbb".
function pixel(page, x, y) {
  return page.evaluate(([px, py]) => {
    const data = document.getElementById("canvas").getContext("2d").getImageData(px, py, 1, 1).data;
    return "#" + [data[0], data[1], data[2]].map((v) => v.toString(16).padStart(2, "0")).join("");
  }, [x, y]);
}

test("the credits box and the title are the terminal's, cell by cell", async () => {
  const page = await openGame(browser.context, site.url);
  // The credits stay for a long pause before the title replaces them.
  await waitForText(page, "Written by the Kestralombardine crew", 10000);
  assert.deepEqual(differences(await screen(page), headless("12:00:00", "", { stopAtSleep: 1 })), []);
  const fullBlock = (await screen(page)).rows[4].cells[17];
  assert.equal(fullBlock.code, 0xc9, "the box's corner is code page 437's double corner");

  await waitForText(page, "press ENTER", 15000);
  const title = headless("12:00:00", "");
  assert.deepEqual(await settlesOn(page, title, 5000), []);
  assert.equal(await page.getAttribute("#mirror", "aria-live"), "polite");
  assert.equal(title.cursor.visible, true, "the title waits in the line editor");

  // Drawn as shown: the story's red box and yellow text in the VGA colours,
  // and a box line of the credits joined across cells without a gap.
  const shown = await screen(page);
  const hashRow = shown.rows.findIndex((row) => row.text.includes("####"));
  const hashCol = shown.rows[hashRow].text.indexOf("#");
  assert.equal(await pixel(page, hashCol * 8 + 7, hashRow * 16 + 8), "#aa0000");
  const ink = [];
  for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 8; ++x) ink.push(await pixel(page, hashCol * 8 + x, hashRow * 16 + y));
  }
  assert.ok(ink.includes("#ffff55"), "the hash signs are yellow");
  await page.screenshot({ path: `${process.env.KL_SHOTS || "/tmp"}/kestralombardine-title.png` });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("box lines join without gaps", async () => {
  const page = await openGame(browser.context, site.url);
  await typeKeys(page, NEW_GAME);
  await waitForText(page, "WILL YOU PAY", 30000);
  assert.deepEqual(await settlesOn(page, headless("12:00:00", NEW_GAME), 5000), []);

  // The top line of the main screen is one unbroken run of pixels.
  const lineY = await page.evaluate(() => {
    const ctx = document.getElementById("canvas").getContext("2d");
    for (let y = 0; y < 16; ++y) {
      const d = ctx.getImageData(0, y, 640, 1).data;
      let lit = 0;
      for (let x = 16; x < 624; ++x) if (d[x * 4] + d[x * 4 + 1] + d[x * 4 + 2] > 0) ++lit;
      if (lit === 608) return y;
    }
    return -1;
  });
  assert.notEqual(lineY, -1, "a row of the top box line is lit from end to end");

  assert.deepEqual(page.errors, []);
  await page.close();
});

test("blinking cells blink", async () => {
  // The instructions point at each box with a blinking arrow.
  const page = await openGame(browser.context, site.url);
  await typeKeys(page, "\rTAI\rY\r");
  const blinking = await until(page, () => {
    const rows = window.kestralombardine.screen().rows;
    for (let r = 0; r < 25; ++r) {
      for (let c = 0; c < 80; ++c) {
        const cell = rows[r].cells[c];
        if (cell.blink && cell.code === 0x18) return { r, c };
      }
    }
    return null;
  }, null, 30000);
  const lit = () => page.evaluate(({ r, c }) => {
    const d = document.getElementById("canvas").getContext("2d").getImageData(c * 8, r * 16, 8, 16).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 0) ++n;
    return n;
  }, blinking);
  const seen = new Set();
  for (let i = 0; i < 12; ++i) {
    seen.add(await lit());
    await page.waitForTimeout(100);
  }
  assert.ok(seen.size >= 2 && seen.has(0), `the blinking cell shows and hides: ${[...seen]}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a tap on the screen brings up a phone's keyboard, whose text the game takes", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "press ENTER", 15000);
  // A tap, as the browser gives it: the pointer, then the mouse events.
  await page.click("#canvas");
  assert.equal(await page.evaluate(() => document.activeElement.id), "keyboard");
  // A phone's keyboard sends text through the input, without key codes.
  await page.evaluate(() => {
    const input = document.getElementById("keyboard");
    for (const text of ["\n", "Tai", "\n"]) {
      input.value = text;
      input.dispatchEvent(new InputEvent("input", { data: text, inputType: "insertText" }));
    }
  });
  await waitForText(page, "Would you like instructions, TAI?", 10000);
  assert.deepEqual(await settlesOn(page, headless("12:00:00", "\rTai\r"), 5000), []);
  await page.close();
});

test("the screen reader's words are left alone while the screen only blinks", async () => {
  // Words written again are read out again: blinking, which changes what
  // is drawn but not the text, must leave them alone.
  const page = await openGame(browser.context, site.url);
  await typeKeys(page, "\rTAI\rY\r");
  await until(page, () => window.kestralombardine.screen().rows.some((row) =>
    row.cells.some((cell) => cell.blink && cell.code === 0x18)), null, 30000);
  const rewrites = await page.evaluate(() => new Promise((resolve) => {
    const same = [];
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        const before = [...record.removedNodes].map((node) => node.textContent).join("");
        const after = [...record.addedNodes].map((node) => node.textContent).join("");
        if (record.removedNodes.length > 0 && before === after) same.push(before.trim());
      }
    });
    observer.observe(document.getElementById("mirror"), { subtree: true, childList: true, characterData: true });
    setTimeout(() => {
      observer.disconnect();
      resolve(same);
    }, 2000);
  }));
  assert.deepEqual(rewrites, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("Ctrl+C copies text selected on the page instead of stopping the game", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "press ENTER", 15000);
  await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.querySelector("#how table"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await page.keyboard.press("Control+c");
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => window.kestralombardine.ended), null);
  // With nothing selected, the game has the keys again, Ctrl+C as Break.
  await page.evaluate(() => getSelection().removeAllRanges());
  await typeKeys(page, "\r");
  await waitForText(page, "Enter your first name", 10000);
  await page.keyboard.press("Control+c");
  await waitForText(page, "*Break*", 10000);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("after the page's controls are used, the keys are the game's again", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "press ENTER", 15000);
  const licenceOpen = () => page.evaluate(() => document.querySelector("#licence details").open);
  // A licence opened with a click; Enter goes on to the game.
  await page.click("#licence summary");
  assert.equal(await licenceOpen(), true);
  await typeKeys(page, "\r");
  await waitForText(page, "Enter your first name", 10000);
  // A focused control takes Enter and Space; the letters are the game's.
  await page.focus("#licence summary");
  await page.keyboard.press("Enter");
  await until(page, () => !document.querySelector("#licence details").open, null, 5000);
  await page.focus("#download");
  await typeKeys(page, "TAI\r");
  await waitForText(page, "Would you like instructions, TAI?", 10000);
  await page.focus("#mute");
  await page.keyboard.press("Space");
  assert.equal(await page.getAttribute("#mute", "aria-pressed"), "true");
  await page.focus("#mute");
  await page.keyboard.press("Enter");
  assert.equal(await page.getAttribute("#mute", "aria-pressed"), "false");
  // Loading a save still opens the file dialog.
  const [chooser] = await Promise.all([page.waitForEvent("filechooser", { timeout: 5000 }),
                                       page.click("#load")]);
  assert.equal(await chooser.element().evaluate((input) => input.id), "upload");
  await typeKeys(page, "N\r");
  await waitForText(page, "Do you wish to resume", 10000);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the screen is drawn at a whole scale where that keeps most of its size, else smoothed", async () => {
  for (const [width, height, scale, rendering] of [
    [3840, 2160, 5, "pixelated"], // 5.1 fits: 5 keeps 98%
    [1300, 900, 2, "pixelated"], // 2.03 fits
    [1280, 800, null, "auto"], // 1.86 fits: 1 would keep 54%
  ]) {
    const own = await launchBrowser({ viewport: { width, height } });
    try {
      const page = await openGame(own.context, site.url);
      await waitForText(page, "press ENTER", 15000);
      const [w, h, how] = await page.evaluate(() => {
        const canvas = document.getElementById("canvas");
        const box = canvas.getBoundingClientRect();
        return [box.width, box.height, canvas.style.imageRendering];
      });
      assert.equal(how, rendering, `${width}x${height}`);
      if (scale !== null) {
        assert.ok(Math.abs(w - 640 * scale) < 0.05 && Math.abs(h - 400 * scale) < 0.05,
                  `${width}x${height}: ${w}x${h}`);
      }
      else assert.ok(w > 640 * 1.8, `${width}x${height}: as large as fits, ${w}`);
    } finally {
      await own.close();
    }
  }
});

test("nothing moves as the page loads: the screen has its size from the first frame", async () => {
  for (const options of [
    { viewport: { width: 1280, height: 800 } },
    { viewport: { width: 1300, height: 900 } },
    { viewport: { width: 700, height: 500 } },
    { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
    { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
  ]) {
    const own = await launchBrowser(options);
    try {
      const page = await openGame(own.context, site.url, { time: null });
      await waitForText(page, "press ENTER", 15000);
      await page.waitForTimeout(300);
      const shifts = await page.evaluate(() => new Promise((resolve) => {
        new PerformanceObserver((list) => resolve(list.getEntries().map((e) => e.value)))
          .observe({ type: "layout-shift", buffered: true });
        setTimeout(() => resolve([]), 500);
      }));
      assert.deepEqual(shifts, [], `${JSON.stringify(options.viewport)}: the layout shifts`);
    } finally {
      await own.close();
    }
  }
});

test("at a typed line only the cursor blinks: nothing else is drawn, no frame between", async () => {
  const page = await openGame(browser.context, site.url);
  await typeKeys(page, NEW_GAME + "NNNBG");
  await waitForText(page, "how much", 30000);
  await page.waitForTimeout(500);
  const seen = await page.evaluate(() => new Promise((resolve) => {
    const context = document.getElementById("canvas").getContext("2d");
    const bar = document.getElementById("cursor");
    const calls = [];
    const turns = [];
    let frames = 0;
    for (const name of ["fillRect", "drawImage", "putImageData", "clearRect"]) {
      const original = context[name];
      context[name] = function (...args) {
        calls.push(name);
        return original.apply(this, args);
      };
    }
    const original = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => {
      frames += 1;
      return original(callback);
    };
    new MutationObserver(() => turns.push(getComputedStyle(bar).visibility))
      .observe(bar, { attributes: true });
    setTimeout(() => {
      const canvas = document.getElementById("canvas").getBoundingClientRect();
      const box = bar.getBoundingClientRect();
      resolve({
        calls, frames, turns, cursor: window.kestralombardine.screen().cursor,
        at: [(box.left - canvas.left) / canvas.width * 80, (box.top - canvas.top) / canvas.height * 400,
             box.width / canvas.width * 80, box.height / canvas.height * 400],
      });
    }, 1200);
  }));
  assert.deepEqual(seen.calls, [], "nothing drawn on the canvas");
  assert.equal(seen.frames, 0, "no animation frame");
  // Four turns of the blink in 1.2 s, on and off in turn.
  assert.ok(seen.turns.length >= 3 && seen.turns.length <= 5, `${seen.turns}`);
  assert.ok(seen.turns.every((v, i) => i === 0 || v !== seen.turns[i - 1]), `${seen.turns}`);
  // The bar: the cursor's cell, its two bottom scan lines.
  const { row, col } = seen.cursor;
  const expected = [col - 1, (row - 1) * 16 + 14, 1, 2];
  assert.ok(seen.at.every((v, i) => Math.abs(v - expected[i]) < 0.1), `${seen.at} for ${expected}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});
