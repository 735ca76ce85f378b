// The page for every player: every control reached and used by keyboard,
// with a way out of the game's screen; what a screen reader says, read from
// Chromium's accessibility tree; the page's words on saves and on being
// opened as a file.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import {
  NEW_GAME, launchBrowser, openGame, siteDir, siteForTests, typeKeys, until, waitForEnd,
  waitForText,
} from "./support.mjs";

const site = siteForTests();
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
const outline = (page, selector) =>
  page.evaluate((s) => getComputedStyle(document.querySelector(s)).outlineStyle, selector);

test("by keyboard alone: F6 leaves the screen for the buttons and comes back", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "press ENTER", 15000);
  assert.equal(await focused(page), "screen");
  assert.equal(await outline(page, "#screen"), "none", "no outline round the screen at load");
  // On the screen, Tab is the game's (the line editor's tab stop).
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "screen");
  await page.keyboard.press("F6");
  assert.equal(await focused(page), "mute");
  assert.equal(await outline(page, "#mute"), "solid", "the focused control shows it");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "load");
  // "Load save" is a button, named so, that opens the file dialog by
  // keyboard (a click on the file input opens it).
  assert.equal(await page.getByRole("button", { name: "Load save", exact: true }).count(), 1);
  await page.evaluate(() => {
    document.getElementById("upload").click = () => {
      window.fileDialogOpened = true;
    };
  });
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => window.fileDialogOpened), true);
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(page), "download");
  // Back to the game, whose keys work as before; the way is said beside it.
  await page.keyboard.press("F6");
  assert.equal(await focused(page), "screen");
  assert.match(await page.locator("#hint").innerText(), /F6/);
  await typeKeys(page, "\rTAI\r");
  await waitForText(page, "Would you like instructions, TAI?", 10000);
  // From the page's body (a click beside the screen), Tab moves on through
  // the page.
  await page.mouse.click(5, 5);
  await page.evaluate(() => document.activeElement.blur());
  assert.equal(await focused(page), "BODY");
  await page.keyboard.press("Tab");
  assert.notEqual(await focused(page), "BODY");
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Whether the whole screen is in the window.
const inSight = (page) => page.evaluate(() => {
  const box = document.getElementById("screen").getBoundingClientRect();
  return box.top >= 0 && box.bottom <= window.innerHeight;
});

test("the screen is in sight whenever it has the keys", async () => {
  const own = await launchBrowser({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await openGame(own.context, site.url);
    await waitForText(page, "press ENTER", 15000);
    // Past the buttons to the licences, far down the page, and back.
    await page.keyboard.press("F6");
    for (let i = 0; i < 5; ++i) await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.tagName), "SUMMARY");
    assert.ok(await page.evaluate(() => window.scrollY) > 0);
    await page.keyboard.press("F6");
    assert.equal(await focused(page), "screen");
    assert.equal(await inSight(page), true, "F6 back to the screen");
    // A licence opened by keyboard stays to be read, its summary keeping
    // the keys; a letter typed there goes back to the game, in sight.
    await page.focus("#licence summary");
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.querySelector("#licence details").open), true);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), "SUMMARY");
    assert.equal(await inSight(page), false);
    await typeKeys(page, "x");
    assert.equal(await focused(page), "screen");
    assert.equal(await inSight(page), true, "a key typed at a control");
    await typeKeys(page, "\r");
    await waitForText(page, "Enter your first name", 10000);
    // Scrolled away by the wheel, the screen comes back at the next key.
    await page.mouse.wheel(0, 2000);
    await until(page, () => window.scrollY > 0, null, 5000);
    await page.waitForTimeout(500); // the wheel's scroll runs its course
    await typeKeys(page, "T");
    assert.equal(await inSight(page), true, "a key typed after a scroll");
    assert.deepEqual(page.errors, []);
  } finally {
    await own.close();
  }
});

// The node of Chromium's accessibility tree of an element.
async function axOf(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  const { root } = await cdp.send("DOM.getDocument");
  const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
  const { nodes } = await cdp.send("Accessibility.getPartialAXTree", { nodeId, fetchRelatives: false });
  await cdp.detach();
  return nodes[0];
}

// A node of Chromium's accessibility tree, by its role and name.
async function axNode(page, role, name) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  return nodes.find((n) => n.role && n.role.value === role && (name === undefined ||
    (n.name && n.name.value === name)));
}

test("the end is heard: said as it comes, and as what Start again is about", async () => {
  const page = await openGame(browser.context, site.url);
  await typeKeys(page, NEW_GAME);
  await waitForText(page, "WILL YOU PAY", 30000);
  // Before the end: the live region is there, empty, so that its words are
  // heard when they come.
  const region = await page.evaluate(() => {
    const p = document.getElementById("ended-text");
    return { role: p.getAttribute("role"), text: p.textContent, hidden: p.closest("[hidden]") !== null };
  });
  assert.deepEqual(region, { role: "status", text: "", hidden: false });
  await typeKeys(page, "8Y");
  await waitForEnd(page);
  const words = await page.locator("#ended-text").innerText();
  assert.match(words, /^The game has ended\. Your game was saved just now/);
  const status = await axOf(page, "#ended-text");
  assert.equal(status.role.value, "status");
  assert.equal(status.properties.find((p) => p.name === "live").value.value, "polite");
  assert.equal(await focused(page), "restart");
  const button = await axNode(page, "button", "Start again");
  assert.equal(button.description && button.description.value, words);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The contrast of two colours "rgb(r, g, b)", as WCAG counts it.
function contrast(a, b) {
  const luminance = (colour) => {
    const [r, g, b2] = colour.match(/\d+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test("the screen: a name, a sentence for what it is, a ring that shows when it has the keys", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "press ENTER", 15000);
  const screenNode = await axNode(page, "application");
  assert.equal(screenNode.name.value, "The game's screen: type to play");
  const description = screenNode.description.value;
  assert.ok(description.length < 200 && description.split(/[.;] /).length <= 2,
            `one sentence: ${description}`);
  assert.match(description, /How to play/);
  // The how-to is a region of the page, found by its heading.
  assert.ok(await axNode(page, "region", "How to play"));
  assert.ok(await axNode(page, "heading", "How to play"));
  assert.ok(await axNode(page, "heading", "Kestralombardine"), "a heading of level one");
  assert.match(await page.getAttribute('meta[name="description"]', "content"), /trading game/);
  // The ring, once the player has moved the keys away and back.
  await page.keyboard.press("F6");
  await page.keyboard.press("F6");
  const [ring, background] = await page.evaluate(() => [
    getComputedStyle(document.getElementById("screen")).outlineColor,
    getComputedStyle(document.body).backgroundColor,
  ]);
  assert.ok(contrast(ring, background) >= 3, `${ring} on ${background}: ${contrast(ring, background)}`);
  assert.equal(await outline(page, "#screen"), "solid");
  await page.close();
});

// What the screen reader has been told last, as Chromium's accessibility
// tree holds it.
async function spoken(page) {
  await page.waitForTimeout(200);
  return page.locator("#mirror").ariaSnapshot();
}

function assertPlain(said) {
  assert.doesNotMatch(said, /[\u2500-\u259f]|##/, `no box drawing and no filler in: ${said}`);
}

test("a screen reader hears the words, box by box, and then what changed", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "press ENTER", 15000);
  let said = await spoken(page);
  assert.match(said, /It is January 1 1850\. You are a small-time trader plying the China Seas/);
  assertPlain(said);
  await typeKeys(page, NEW_GAME);
  await waitForText(page, "WILL YOU PAY", 30000);
  said = await spoken(page);
  assertPlain(said);
  for (const line of [
    "HongKong Warehouse: OPIUM 0, SILK 0, ARMS 0, GENERAL 0",
    "Current Prices: OPIUM $15000.00, SILK $1300.00, ARMS $150.00, GENERAL $10.00",
    "Financial Statement: BANK $0, DEBT $5000, CASH $400",
    "Memo: Tin Wo asks $64 donation for the temple of the sea god Tai Cheng. WILL YOU PAY ?",
    "1 HONGKONG, 2 SHANGHAI, 3 KOWLOON, 4 SAIGON, 5 MANILA, 6 SINGAPORE, 7 DJAKARTA, 8 EXIT",
  ]) {
    assert.ok(said.includes(line), `"${line}" in:\n${said}`);
  }
  // The bank: only what changed, by name, and the question; the port list
  // is not said again.
  await typeKeys(page, "NNY");
  await waitForText(page, "How much will you deposit", 30000);
  await typeKeys(page, "100\r");
  await waitForText(page, "How much will you withdraw", 30000);
  said = await spoken(page);
  assert.match(said, /Financial Statement: BANK \$100, DEBT \$5500, CASH \$300/);
  assert.match(said, /Memo: How much will you withdraw/);
  assert.doesNotMatch(said, /1 HONGKONG|Warehouse/);
  // A trade: the cargo and the cash.
  await typeKeys(page, "0\rBG");
  await waitForText(page, "Buy how much", 30000);
  // A letter typed is said alone, not its whole line again.
  await typeKeys(page, "2");
  assert.match(await spoken(page), /^- paragraph: "?2"?$/);
  await typeKeys(page, "\r");
  await waitForText(page, "Want to Buy, Sell, or Leave", 30000);
  said = await spoken(page);
  assert.match(said, /Ship's Manifest: HOLD: 48, GUNS: 0, GENERAL 2/);
  assert.match(said, /Financial Statement: CASH \$100/);
  assertPlain(said);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a screen reader hears the battle's lines, not its pictures", async () => {
  const page = await openGame(browser.context, site.url, { time: "12:00:30" });
  await typeKeys(page, NEW_GAME + "NNNL2");
  await waitForText(page, "SHALL WE RUN, OR FIGHT", 45000);
  const said = await spoken(page);
  assert.match(said, /Memo: THEY'RE FIRING ON US, TAI, SHALL WE RUN, OR FIGHT/);
  assert.match(said, /Location: at Sea/);
  assertPlain(said);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("an upload is named by its own name, and the buttons stay put as the status speaks", async () => {
  const page = await openGame(browser.context, site.url);
  await waitForText(page, "Written by the Kestralombardine crew", 10000);
  const at = async () => (await page.locator("#mute").boundingBox()).x;
  const before = await at();
  const damaged = Buffer.from("3,1850,0,0,225000,0,0,1300,0,0,225,0,0,5,6050,400,0,9,50,0\r\n\x1a", "latin1");
  await page.setInputFiles("#upload", { name: "bad.txt", mimeType: "text/plain", buffer: damaged });
  await until(page, () => /Not loaded/.test(document.getElementById("status").textContent));
  assert.equal(await page.locator("#status").innerText(),
               "Not loaded: bad.txt is damaged: item 18, the ship's port, is not 1 to 7. The stored game is unchanged.");
  assert.equal(await at(), before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the end panel says whether the game was saved just now, before, or not at all", async () => {
  const own = await launchBrowser(); // a browser that has kept no game
  try {
    const page = await openGame(own.context, site.url);
    const endWith = async (keys) => {
      await typeKeys(page, keys);
      await waitForEnd(page);
      return page.locator("#ended-text").innerText();
    };
    await waitForText(page, "press ENTER", 15000);
    assert.match(await endWith("\x03"), /There is no saved game in this browser/);
    await page.reload();
    assert.match(await endWith(NEW_GAME + "8Y"), /Your game was saved just now/);
    await page.reload();
    await waitForText(page, "press ENTER", 15000);
    assert.match(await endWith("\x03"), /Your saved game from before stays/);
    assert.deepEqual(page.errors, []);
  } finally {
    await own.close();
  }
});

test("opened as a file, the page says to open it through a web server", async () => {
  const page = await openGame(browser.context, pathToFileURL(path.join(siteDir, "index.html")).href);
  await until(page, () => /web server/.test(document.getElementById("status").textContent), null, 5000);
  assert.match(await page.locator("#status").innerText(), /scripts\/web.*python3 -m http\.server/);
  await page.close();
});
