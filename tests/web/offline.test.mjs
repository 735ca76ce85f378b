// Offline and installable: after a first visit the page opens, plays and
// starts again without the network; a new build takes over between two
// games, never during one; the manifest and its icons make it an app.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import {
  launchBrowser, openGame, serveSite, siteDir, typeKeys, until, waitForEnd, waitForText,
} from "./support.mjs";

// The service worker has kept this build's files and controls the page.
async function keptOffline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await until(page, () => navigator.serviceWorker.controller !== null, null, 10000);
}

test("after one visit, the page plays and starts again offline", async () => {
  const site = await serveSite();
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    await keptOffline(page);
    await browser.context.setOffline(true);
    await page.reload();
    await waitForText(page, "Written by the Kestralombardine crew", 15000);
    await waitForText(page, "press ENTER", 15000);
    await typeKeys(page, "\x03");
    await waitForEnd(page);
    await page.click("#restart");
    await waitForText(page, "Written by the Kestralombardine crew", 15000);
    assert.equal(await page.evaluate(() => window.kestralombardine.ended), null);
    // The manifest names the app and its icons, which are there offline too.
    const manifest = await page.evaluate(async () => {
      const href = document.querySelector("link[rel=manifest]").href;
      const body = await (await fetch(href)).json();
      const icons = [];
      for (const icon of body.icons) {
        const response = await fetch(new URL(icon.src, href));
        icons.push({ ...icon, ok: response.ok, bytes: (await response.arrayBuffer()).byteLength });
      }
      return { ...body, icons };
    });
    assert.equal(manifest.display, "standalone");
    assert.equal(manifest.name, "Kestralombardine");
    assert.deepEqual(manifest.icons.map((i) => i.sizes), ["any", "192x192", "512x512"]);
    assert.ok(manifest.icons.every((i) => i.ok && i.bytes > 0));
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    await site.close();
  }
});

test("a new build waits while a game is played, and takes over at Start again", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kl-site-"));
  fs.cpSync(siteDir, dir, { recursive: true });
  const site = await serveSite(dir);
  const browser = await launchBrowser();
  const title = (page) => page.evaluate(() => document.title);
  try {
    const page = await openGame(browser.context, site.url);
    await keptOffline(page);
    await typeKeys(page, "\r");
    await waitForText(page, "Enter your first name", 15000);
    // The next build: another page, and a worker of another name.
    const index = path.join(dir, "index.html");
    fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("<title>Kestralombardine",
                                                                  "<title>Kestralombardine 2"));
    const worker = path.join(dir, "sw.js");
    fs.writeFileSync(worker, fs.readFileSync(worker, "utf8").replace(/const BUILD = "(\w+)"/,
                                                                    'const BUILD = "$1-2"'));
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await until(page, () => navigator.serviceWorker.getRegistration().then((r) =>
      r.waiting !== null), null, 15000);
    // The game goes on with the build it started with.
    await typeKeys(page, "TAI\r");
    await waitForText(page, "Would you like instructions, TAI?", 10000);
    assert.equal(await title(page), "Kestralombardine");
    await typeKeys(page, "\x03");
    await waitForEnd(page);
    await page.click("#restart");
    await waitForText(page, "Written by the Kestralombardine crew", 15000);
    assert.equal(await title(page), "Kestralombardine 2");
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
