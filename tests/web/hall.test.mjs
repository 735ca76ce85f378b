// The page served by kestralombardine-server (--web): a game played on it is
// submitted to the hall of fame at its end, the answer is on the status
// line, the game is on the server's page, and its "watch" link plays it on
// the page to the same final screen. A page served without a server offers
// no submission.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import {
  launchBrowser, openGame, screen, siteDir, siteForTests, typeKeys, until, violations, waitForEnd,
} from "./support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const serverBinary = process.env.KL_SERVER_BINARY ||
  path.join(root, "build/test/kestralombardine-server");

// The server on a SQLite file of its own, serving the built page; its
// address from the line it logs once it listens.
async function startServer() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "kl-hall-"));
  const child = spawn(serverBinary, ["--data", data, "--listen", "127.0.0.1:0", "--web", siteDir],
                      { stdio: ["ignore", "ignore", "pipe"] });
  const url = await new Promise((resolve, reject) => {
    let log = "";
    const timer = setTimeout(() => reject(new Error("the server did not start: " + log)), 20000);
    child.stderr.on("data", (chunk) => {
      log += chunk;
      const listening = log.match(/listening on (http:\/\/[^\s]+)/);
      if (listening) {
        clearTimeout(timer);
        resolve(listening[1]);
      }
    });
    child.on("exit", (code) => reject(new Error(`the server ended (${code}): ${log}`)));
  });
  child.stderr.resume();
  return {
    url,
    close: async () => {
      child.kill("SIGTERM");
      await new Promise((resolve) => child.once("exit", resolve));
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

const server = {};
before(async () => {
  if (fs.existsSync(serverBinary)) Object.assign(server, await startServer());
});
after(async () => {
  if (server.close) await server.close();
});
const site = siteForTests();

// A month, through Hong Kong to Shanghai, then 8 and N: the program ends
// with a game the server keeps, unranked (it did not retire).
const GAME = "\rHALLWEB\rN\rN\rNNNL28N";

function cells(shown) {
  return shown.rows.map((row) => row.cells.map((c) => [c.code, c.fg, c.bg, c.blink].join()).join(" "));
}

test("a game played on the hall of fame's page is submitted, listed and watched again",
     { skip: !fs.existsSync(serverBinary) && `no ${serverBinary}` }, async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, server.url + "/play/");
    await typeKeys(page, GAME);
    assert.equal(await waitForEnd(page), 0);
    const played = await screen(page);
    const submit = page.locator("#submit");
    await submit.waitFor({ state: "visible" });
    assert.match(await page.locator("#hall-text").innerText(), /version 1\.\d+\.\d+/);
    assert.deepEqual(await violations(page), [], "the end, with the offer");
    await submit.click();
    await until(page, () => document.getElementById("status").textContent.startsWith("Accepted"));
    assert.match(await page.locator("#status").innerText(),
                 /^Accepted: HALLWEB, quit in March 1850 with a net worth of -\$[\d,]+: kept unranked/);
    assert.equal(await submit.isDisabled(), true, "sent once");
    assert.deepEqual(await violations(page), [], "the end, answered");

    // The server's own page lists it, with a link to watch it here.
    await page.goto(server.url + "/");
    const row = page.locator("tr", { hasText: "HALLWEB" }).first();
    const watch = row.locator("a", { hasText: "watch" });
    assert.match(await watch.getAttribute("href"), /^\/play\/\?replay=\/games\/[0-9a-f]{64}\.replay$/);
    await watch.click();
    await page.waitForURL(/\/play\/\?replay=/);
    await until(page, () => window.kestralombardine && window.kestralombardine.ended !== null,
                undefined, 60000);
    assert.equal(await waitForEnd(page), 0);
    assert.deepEqual(cells(await screen(page)), cells(played), "the same final screen");
    assert.match(await page.locator("#ended").innerText(), /The replay has ended/);
    // Watching offers nothing to submit, and "Start again" begins a game.
    assert.equal(await page.locator("#submit").isVisible(), false);
    assert.equal(new URL(page.url()).searchParams.has("replay"), false);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test("a replay the address names on another site is not fetched", async () => {
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url + "?replay=http://example.invalid/a.replay");
    await until(page, () => document.getElementById("status").textContent.includes("not on this site"));
    await typeKeys(page, "\rTAI\rN\rN\r8N");
    assert.equal(await waitForEnd(page), 0);
    // Served without a hall of fame: no submission.
    assert.equal(await page.locator("#submit").isVisible(), false);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
