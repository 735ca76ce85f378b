// What a player or the browser may throw at the page: letters for an amount,
// a pasted megabyte, a key held down, a damaged save file uploaded, and a
// browser that refuses or runs out of storage.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  NEW_GAME, headless, launchBrowser, openGame, rowsText, screen, siteForTests, settlesOn,
  storedSave, typeKeys, until, waitForEnd, waitForText,
} from "./support.mjs";

const site = siteForTests();

async function withPage(options, body) {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url, options);
    await body(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
}

// To the amount question of buying general cargo in Hong Kong.
const BUY_GENERAL = NEW_GAME + "NNNBG";

test("letters typed for an amount buy nothing, as in the terminal", async () => {
  await withPage({}, async (page) => {
    const keys = BUY_GENERAL + "lots\rBG1,5\r";
    await typeKeys(page, keys);
    await waitForText(page, "?Redo from start", 30000);
    assert.deepEqual(await settlesOn(page, headless("12:00:00", keys), 5000), []);
  });
});

test("a pasted megabyte is cut to what the game can take, and play goes on", async () => {
  await withPage({}, async (page) => {
    await typeKeys(page, BUY_GENERAL);
    await waitForText(page, "how much", 30000);
    const pasteMegabyte = () => page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "7".repeat(1 << 20));
      document.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
    });
    const status = () => page.evaluate(() => document.getElementById("status").textContent);
    await pasteMegabyte();
    await until(page, () => /cut/.test(document.getElementById("status").textContent));
    // The word goes at the next key: the line holds what its memo line takes, and
    // Escape clears it.
    await typeKeys(page, "\x1b");
    assert.equal(await status(), "");
    // Or after a few seconds, once the game has taken what fitted.
    await pasteMegabyte();
    await until(page, () => /cut/.test(document.getElementById("status").textContent));
    await until(page, () => document.getElementById("status").textContent === "", null, 10000);
    // An amount buys.
    await typeKeys(page, "\x1b3\r");
    await until(page, () => window.kestralombardine.screen().rows[15].text.includes("Want to Buy"));
    assert.match(rowsText(await screen(page)), /GENERAL +3 /);
  });
});

test("a key held down queues no more than the game can take", async () => {
  await withPage({}, async (page) => {
    await typeKeys(page, NEW_GAME);
    await waitForText(page, "WILL YOU PAY", 30000);
    // Auto-repeat: one press and a thousand repeats of N.
    for (let i = 0; i < 1000; ++i) await page.keyboard.down("n");
    await page.keyboard.up("n");
    // The Ns answer Tin Wo, Wu and the bank, then the port menu ignores them
    // until they run out; it then answers at once.
    await until(page, () => window.kestralombardine.screen().rows[15].text.includes("Want to Buy"));
    await page.waitForTimeout(3000);
    await typeKeys(page, "L");
    await waitForText(page, "Where to now", 10000);
  });
});

test("a damaged uploaded save is refused with the game's message; a good one is kept", async () => {
  await withPage({}, async (page) => {
    await waitForText(page, "Written by the Kestralombardine crew", 10000);
    const good = Buffer.from("3,1850,0,0,225000,0,0,1300,0,0,225,0,0,5,6050,400,0,2,50,0\r\n\x1a", "latin1");
    await page.setInputFiles("#upload", { name: "nam$.dat", mimeType: "application/octet-stream", buffer: good });
    await until(page, () => /loaded/.test(document.getElementById("status").textContent));
    assert.deepEqual(await storedSave(page), [...good]);

    const damaged = Buffer.from("3,1850,0,0,225000,0,0,1300,0,0,225,0,0,5,6050,400,0,9,50,0\r\n\x1a", "latin1");
    await page.setInputFiles("#upload", { name: "NAM$.DAT", mimeType: "application/octet-stream", buffer: damaged });
    await until(page, () => /Not loaded/.test(document.getElementById("status").textContent));
    assert.equal(await page.locator("#status").innerText(),
                 "Not loaded: NAM$.DAT is damaged: item 18, the ship's port, is not 1 to 7. The stored game is unchanged.");
    const short = Buffer.from("1,2,3\r\n", "latin1");
    await page.setInputFiles("#upload", { name: "NAM$.DAT", mimeType: "application/octet-stream", buffer: short });
    await until(page, () => /fewer than 20/.test(document.getElementById("status").textContent));
    assert.deepEqual(await storedSave(page), [...good], "the stored save is untouched");

    // The good one is resumed, and the word about loading it goes.
    await typeKeys(page, "\rTAI\rN\rY\r");
    await waitForText(page, "Location: SHANGHAI", 30000);
    await until(page, () => document.getElementById("status").textContent === "", null, 5000);
  });
});

// As a browser that blocks a site's data does it: the database and the
// local storage both refuse.
const denyStorage = (page) => page.addInitScript(() => {
  IDBFactory.prototype.open = function () {
    throw new DOMException("The user denied permission to access the database.", "SecurityError");
  };
  Object.defineProperty(window, "localStorage", {
    get() {
      throw new DOMException("Access is denied for this document.", "SecurityError");
    },
  });
});
const fillStorage = (page) => page.addInitScript(() => {
  const full = () => {
    throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
  };
  IDBObjectStore.prototype.put = full;
  IDBObjectStore.prototype.add = full;
});

for (const [what, before] of [["denied", denyStorage], ["full", fillStorage]]) {
  test(`storage ${what}: the game goes on and the page says saving failed`, async () => {
    await withPage({ before }, async (page) => {
      const keys = NEW_GAME + "N8Y";
      await typeKeys(page, keys);
      assert.equal(await waitForEnd(page), 0);
      assert.match(await page.locator("#status").innerText(), /[Ss]aving failed/);
      // The end panel does not say the game is kept either.
      const ended = await page.locator("#ended").innerText();
      assert.doesNotMatch(ended, /stays in this browser/);
      assert.match(ended, /not kept.*[Dd]ownload/);
      // The file is still there to download while the page is open.
      assert.deepEqual(await storedSave(page), headless("12:00:00", keys).saveFile);
    });
  });
}

test("a save loaded while the game is saving its own is taken, not lost", async () => {
  await withPage({}, async (page) => {
    await typeKeys(page, NEW_GAME);
    await waitForText(page, "WILL YOU PAY", 30000);
    // The browser takes its time to keep the game's save.
    await page.evaluate(() => {
      const sync = window.Module.klSyncSaves;
      window.Module.klSyncSaves = () =>
        new Promise((resolve) => setTimeout(resolve, 1500)).then(sync);
    });
    await typeKeys(page, "8Y");
    await page.waitForTimeout(300);
    const good = Buffer.from("5,1851,0,0,9,0,0,8,0,0,7,0,0,6,100,200,300,3,50,0\r\n\x1a", "latin1");
    await page.setInputFiles("#upload", { name: "NAM$.DAT", mimeType: "application/octet-stream", buffer: good });
    assert.equal(await waitForEnd(page), 0);
    await until(page, () => /loaded/.test(document.getElementById("status").textContent), null, 10000);
    assert.deepEqual(await storedSave(page), [...good]);
  });
});
