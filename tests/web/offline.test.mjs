// Offline and installable: after a first visit the page opens, plays and
// starts again without the network; a new build takes over between two
// games, never during one, whole even from a server that tells a change
// only by its second; the manifest and its icons make it an app.
import assert from "node:assert/strict";
import crypto from "node:crypto";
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

// The next build in a copy of the page's folder: another page (the
// title), made in the same second as the one before, listed with its
// digest by a worker of another name, made later.
function nextBuild(dir) {
  const index = path.join(dir, "index.html");
  const made = fs.statSync(index).mtime;
  const page = fs.readFileSync(index, "utf8").replace("<title>Kestralombardine",
                                                      "<title>Kestralombardine 2");
  fs.writeFileSync(index, page);
  fs.utimesSync(index, made, made);
  const digest = crypto.createHash("sha256").update(page).digest("hex");
  const worker = path.join(dir, "sw.js");
  fs.writeFileSync(worker, fs.readFileSync(worker, "utf8")
    .replace(/const BUILD = "(\w+)"/, 'const BUILD = "$1-2"')
    .replace(/\["index\.html", "\w+"\]/, `["index.html", "${digest}"]`));
  const later = new Date(Date.now() + 5000);
  fs.utimesSync(worker, later, later);
}

// Has the browser look for a new worker, and waits until it is installed
// (and no other install is under way). The registration is kept in the page
// for the test to look at: what is waited for must be known at once, not
// through a promise.
async function newBuildWaits(page) {
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => {
    window.registration = r;
    return r.update();
  }));
  await until(page, () => window.registration.waiting !== null && window.registration.installing === null,
              null, 15000);
}

const title = (page) => page.evaluate(() => document.title);

for (const [how, servedAs] of [
  ["at Start again", {}],
  // A server that says only when a file changed, to the second: the
  // browser's cache would give the old page for the new build.
  ["at a reload, from a server of Last-Modified only", { lastModified: true }],
]) {
  test(`a new build waits while a game is played, and takes over ${how}`, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kl-site-"));
    fs.cpSync(siteDir, dir, { recursive: true });
    const site = await serveSite(dir, servedAs);
    const browser = await launchBrowser();
    try {
      const page = await openGame(browser.context, site.url);
      await keptOffline(page);
      await typeKeys(page, "\r");
      await waitForText(page, "Enter your first name", 15000);
      nextBuild(dir);
      await newBuildWaits(page);
      // The game goes on with the build it started with.
      await typeKeys(page, "TAI\r");
      await waitForText(page, "Would you like instructions, TAI?", 10000);
      assert.equal(await title(page), "Kestralombardine");
      if (servedAs.lastModified) {
        await page.reload();
      } else {
        await typeKeys(page, "\x03");
        await waitForEnd(page);
        await page.click("#restart");
      }
      // (At a reload, the page reloads itself once more into the new build:
      // what is asked of it is waited for, not asked once.)
      await until(page, () => document.title === "Kestralombardine 2", null, 15000);
      await waitForText(page, "Written by the Kestralombardine crew", 15000);
      // The kept page is the new build's.
      assert.match(await page.evaluate(async () => (await (await caches.match("index.html")).text())),
                   /<title>Kestralombardine 2</);
      assert.deepEqual(page.errors, []);
    } finally {
      await browser.close();
      await site.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}

test("a new build whose files do not match its list is not taken", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kl-site-"));
  fs.cpSync(siteDir, dir, { recursive: true });
  const site = await serveSite(dir);
  const browser = await launchBrowser();
  try {
    const page = await openGame(browser.context, site.url);
    await keptOffline(page);
    // A worker of a new name whose page is still the old one.
    const worker = path.join(dir, "sw.js");
    fs.writeFileSync(worker, fs.readFileSync(worker, "utf8")
      .replace(/const BUILD = "(\w+)"/, 'const BUILD = "$1-2"')
      .replace(/\["index\.html", "\w+"\]/, `["index.html", "${"0".repeat(64)}"]`));
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForTimeout(1000);
    await page.reload();
    await waitForText(page, "Written by the Kestralombardine crew", 15000);
    const kept = await page.evaluate(async () => ({
      waiting: (await navigator.serviceWorker.getRegistration()).waiting !== null,
      caches: await caches.keys(),
    }));
    assert.deepEqual({ waiting: kept.waiting, count: kept.caches.length }, { waiting: false, count: 1 });
    assert.doesNotMatch(kept.caches[0], /-2$/);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
