// Replays across the two backends: each golden game (tests/replays/), loaded
// with the page's "Load replay", plays in the browser to the very screen the
// headless backend verified it to, cell by cell; and a game played in the
// browser, its replay taken with "Download replay", verifies on the headless
// backend to the screen the page shows.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import {
  NEW_GAME, launchBrowser, openGame, screen, siteForTests, typeKeys, until, waitForEnd, waitForText,
} from "./support.mjs";

const site = siteForTests();
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const replays = path.join(root, "tests/replays");
const golden = process.env.KL_GOLDEN || path.join(root, "build/test/kl_golden");

// A screen as NAME.screen holds it: 25 rows of text, 25 of foregrounds (hex),
// 25 of backgrounds (0-7, a-h blinking), and the cursor.
function parseScreen(text) {
  const lines = text.split("\n");
  const [, row, col, shown] = lines[75].split(" ");
  return {
    rows: lines.slice(0, 25).map((line) => [...line]),
    fg: lines.slice(25, 50).map((line) => [...line].map((c) => parseInt(c, 16))),
    bg: lines.slice(50, 75).map((line) => [...line].map((c) =>
      c >= "a" ? c.charCodeAt(0) - 97 : Number(c))),
    blink: lines.slice(50, 75).map((line) => [...line].map((c) => c >= "a")),
    cursor: { row: Number(row), col: Number(col), visible: shown === "shown" },
  };
}

// Where the page's screen and the expected one differ, cell by cell.
function differences(shown, expected) {
  const out = [];
  for (let r = 0; r < 25; ++r) {
    const text = [...shown.rows[r].text];
    for (let c = 0; c < 80; ++c) {
      const cell = shown.rows[r].cells[c];
      const want = { glyph: expected.rows[r][c], fg: expected.fg[r][c], bg: expected.bg[r][c],
                     blink: expected.blink[r][c] };
      if (text[c] !== want.glyph || cell.fg !== want.fg || cell.bg !== want.bg ||
          cell.blink !== want.blink) {
        out.push(`row ${r + 1} col ${c + 1}: page ${JSON.stringify({ glyph: text[c], ...cell })}, ` +
                 `expected ${JSON.stringify(want)}`);
      }
    }
  }
  const a = shown.cursor;
  const b = expected.cursor;
  if (a.row !== b.row || a.col !== b.col || a.visible !== b.visible) {
    out.push(`cursor: page ${JSON.stringify(a)}, expected ${JSON.stringify(b)}`);
  }
  return out.slice(0, 20);
}

function status(page) {
  return page.locator("#status").innerText();
}

const games = fs.readdirSync(replays).filter((name) => name.endsWith(".replay"))
  .map((name) => name.slice(0, -".replay".length)).sort();

test("there are golden games to play", () => {
  assert.ok(games.length >= 7, games.join(", "));
});

for (const name of games) {
  test(`${name}: "Load replay" plays it to the screen the headless backend verified`, async () => {
    const browser = await launchBrowser();
    try {
      const page = await openGame(browser.context, site.url + "?speed=0", { time: null });
      await until(page, () => window.kestralombardine && window.Module && window.Module.klStorage);
      // The page reloads to play it.
      await Promise.all([page.waitForEvent("load"),
                         page.setInputFiles("#replay-file", path.join(replays, name + ".replay"))]);
      const result = fs.readFileSync(path.join(replays, name + ".result"), "utf8");
      assert.equal(await waitForEnd(page, 120000), result.startsWith("quit (Ctrl+C)") ? 130 : 0);
      const expected = parseScreen(fs.readFileSync(path.join(replays, name + ".screen"), "utf8"));
      assert.deepEqual(differences(await screen(page), expected), []);
      const cutShort = result.startsWith("cut short");
      assert.equal(await status(page), cutShort ? "The recording ends here."
                                                 : "The replay has been played to its end.");
      assert.match(await page.locator("#ended-text").innerText(), /The replay has ended/);
      assert.deepEqual(page.errors, []);
    } finally {
      await browser.close();
    }
  });
}

test("a game played in the browser verifies on the headless backend to the page's screen",
     async () => {
  const browser = await launchBrowser();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kl-replay-"));
  try {
    const page = await openGame(browser.context, site.url, { time: "12:00:30" });
    // Through Hong Kong to Shanghai, where the pirates attack at second 30;
    // a run for it, and no answer after, until the battle is over.
    await typeKeys(page, NEW_GAME + "NNNL2R");
    await page.waitForFunction(() => {
      const text = window.kestralombardine.screen().rows.map((row) => row.text).join("\n");
      return text.includes("PLAY AGAIN") ||
        (text.includes("Want to Buy") && text.includes("Location: SHANGHAI"));
    }, null, { timeout: 90000, polling: 50 });
    const rows = (await screen(page)).rows.map((row) => row.text).join("\n");
    // Ended on the main screen: quit there, or in the next game.
    await typeKeys(page, rows.includes("PLAY AGAIN") ? "Y\r" + NEW_GAME + "8N" : "8N");
    assert.equal(await waitForEnd(page), 0);
    const shown = await screen(page);

    const [download] = await Promise.all([page.waitForEvent("download"),
                                          page.click("#download-replay")]);
    assert.equal(download.suggestedFilename(), "kestralombardine.replay");
    const file = path.join(dir, "browser.replay");
    await download.saveAs(file);
    const out = execFileSync(golden, ["--verify", file], { encoding: "utf8" });
    const newline = out.indexOf("\n");
    assert.match(out.slice(0, newline), /^quit in /);
    assert.deepEqual(differences(shown, parseScreen(out.slice(newline + 1))), []);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("the last game's replay is kept in the browser's storage across a reload", async () => {
  const browser = await launchBrowser();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kl-replay-"));
  // The clock runs: the storage tells a changed file by its time.
  const download = async (page, name) => {
    const [file] = await Promise.all([page.waitForEvent("download"),
                                      page.click("#download-replay")]);
    await file.saveAs(path.join(dir, name));
    return fs.readFileSync(path.join(dir, name));
  };
  try {
    const page = await openGame(browser.context, site.url, { time: null });
    await typeKeys(page, NEW_GAME + "8N");
    assert.equal(await waitForEnd(page), 0);
    const played = await download(page, "played.replay");
    assert.match(played.toString(), /^kestralombardine replay /);

    // A new game has begun after the reload, and has no key yet: the replay
    // offered is still the last game's.
    await page.reload();
    await until(page, () => window.kestralombardine && window.kestralombardine.ended === null &&
                            window.Module && window.Module.klStorage);
    assert.deepEqual(await download(page, "kept.replay"), played);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("a file that is no replay is said so, and a game begins as usual", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url, { time: null });
    await until(page, () => window.kestralombardine && window.Module && window.Module.klStorage);
    const file = { name: "bad.replay", mimeType: "text/plain",
                   buffer: Buffer.from([0x00, 0xff, 0x41, 0x0a]) };
    await Promise.all([page.waitForEvent("load"), page.setInputFiles("#replay-file", file)]);
    await until(page, () => document.getElementById("status").textContent.startsWith("Not a replay:"));
    await typeKeys(page, NEW_GAME);
    await waitForText(page, "WILL YOU PAY ?");
    assert.equal(await page.evaluate(() => window.kestralombardine.ended), null);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
