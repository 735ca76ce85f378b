// What the browser tests share: the built page served on 127.0.0.1, Debian's
// Chromium driven by playwright-core, keys typed as a player would, and the
// headless backend's screen for the same keys and clock (kl_grid_dump).
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const siteDir = process.env.KL_WEB_DIR || path.join(root, "build/web");
const gridDump = process.env.KL_GRID_DUMP || path.join(root, "build/test/kl_grid_dump");

// The keys of a new game up to Tin Wo's question in Hong Kong: the story's
// Enter, the name, no instructions, no resume.
export const NEW_GAME = "\rTAI\rN\rN\r";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".bin": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

// A static server of the built page (or of a copy of it); counts the bytes
// it sends. It forbids caching, or with lastModified says of caching only
// when each file was last changed, to the second, as many servers do, and
// answers a request of If-Modified-Since that time with 304.
export async function serveSite(dir = siteDir, { lastModified = false } = {}) {
  if (!fs.existsSync(path.join(dir, "index.html"))) {
    throw new Error(`no page in ${dir}: build it with scripts/web --build-only`);
  }
  const served = { bytes: 0, files: [] };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(dir, name === "/" ? "index.html" : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const changed = new Date(fs.statSync(file).mtime).toUTCString();
    if (lastModified && request.headers["if-modified-since"] === changed) {
      response.writeHead(304, { "Last-Modified": changed });
      response.end();
      return;
    }
    const body = fs.readFileSync(file);
    served.bytes += body.length;
    served.files.push(path.basename(file));
    response.writeHead(200, {
      "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
      ...(lastModified ? { "Last-Modified": changed } : { "Cache-Control": "no-store" }),
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    served,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Serves the page to the tests of the calling file, from before the first to
// after the last; the site's url is there once they run.
export function siteForTests() {
  const site = {};
  before(async () => {
    Object.assign(site, await serveSite());
  });
  after(async () => {
    await site.close();
  });
  return site;
}

function chromiumPath() {
  if (process.env.KL_CHROMIUM) return process.env.KL_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, "chromium");
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error("chromium not found: scripts/ensure-tools --web installs it (or set KL_CHROMIUM)");
}

// Debian's Chromium, headless, with a profile of its own that goes with it.
// options: Playwright's for the context (a phone's viewport, touch).
export async function launchBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kl-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    ...options,
    executablePath: chromiumPath(),
    headless: true,
    args: [
      "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync",
    ],
  });
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page with the browser's clock fixed at that time of day (local);
// time null leaves the clock alone (Playwright's fixed clock slows the load).
export async function openGame(context, url, { time = "12:00:00", before } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.errors = errors;
  if (time !== null) {
    const [h, m, s] = time.split(":").map(Number);
    await page.clock.setFixedTime(new Date(2026, 0, 1, h, m, s));
  }
  if (before) await before(page);
  await page.goto(url);
  return page;
}

// Waits until the function, run in the page, returns a true value (polled:
// the page's animation frames may be held by the fixed clock).
export async function until(page, fn, arg, timeout = 30000) {
  const handle = await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  return handle.jsonValue();
}

export function screen(page) {
  return page.evaluate(() => window.kestralombardine.screen());
}

export function rowsText(shown) {
  return shown.rows.map((row) => row.text).join("\n");
}

export async function waitForText(page, text, timeout = 60000) {
  try {
    await page.waitForFunction(
      // The hook is not there yet while a reload is under way.
      (wanted) => window.kestralombardine &&
        window.kestralombardine.screen().rows.some((row) => row.text.includes(wanted)),
      text, { timeout, polling: 50 });
  } catch (error) {
    error.message += `\nwaiting for "${text}", the screen shows:\n${rowsText(await screen(page))}`;
    throw error;
  }
}

export async function waitForEnd(page, timeout = 60000) {
  await page.waitForFunction(() => window.kestralombardine.ended !== null, null,
                             { timeout, polling: 50 });
  return page.evaluate(() => window.kestralombardine.ended);
}

// Types a script of keys: "\r" is Enter, "\x1b" Escape, "\b" Backspace,
// "\x03" Ctrl+C.
export async function typeKeys(page, script) {
  const named = { "\r": "Enter", "\x1b": "Escape", "\b": "Backspace", "\x03": "Control+c" };
  for (const c of script) {
    if (named[c]) await page.keyboard.press(named[c]);
    else await page.keyboard.type(c);
  }
}

// The headless backend's run of the same keys at the same clock.
export function headless(time, keys, { stopAtSleep = 0, saveFile } = {}) {
  if (!fs.existsSync(gridDump)) {
    throw new Error(`${gridDump} is missing: scripts/test builds it (or set KL_GRID_DUMP)`);
  }
  const args = [time, keys, String(stopAtSleep)];
  let dir = null;
  if (saveFile) {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), "kl-save-"));
    fs.writeFileSync(path.join(dir, "NAM$.DAT"), saveFile);
    args.push(path.join(dir, "NAM$.DAT"));
  }
  try {
    return JSON.parse(execFileSync(gridDump, args, { encoding: "utf8", maxBuffer: 1 << 26 }));
  } finally {
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The cells where the page's screen differs from the headless one.
export function differences(shown, expected) {
  const out = [];
  for (let r = 0; r < 25; ++r) {
    for (let c = 0; c < 80; ++c) {
      const cell = shown.rows[r].cells[c];
      const [code, fg, bg, blink] = expected.cells[r][c];
      if (cell.code !== code || cell.fg !== fg || cell.bg !== bg || cell.blink !== (blink === 1)) {
        out.push(`row ${r + 1} col ${c + 1}: page ${JSON.stringify(cell)}, headless ${expected.cells[r][c]}`);
      }
    }
  }
  const a = shown.cursor;
  const b = expected.cursor;
  if (a.row !== b.row || a.col !== b.col || a.visible !== b.visible) {
    out.push(`cursor: page ${JSON.stringify(a)}, headless ${JSON.stringify(b)}`);
  }
  return out;
}

// Waits until the page's screen is the headless one (the page may still be
// drawing its way there), and returns what still differs at the end.
export async function settlesOn(page, expected, timeout = 60000) {
  const end = Date.now() + timeout;
  let diff = [];
  while (Date.now() < end) {
    diff = differences(await screen(page), expected);
    if (diff.length === 0) return diff;
    await page.waitForTimeout(100);
  }
  return diff;
}

export function storedSave(page) {
  return page.evaluate(() => {
    const name = window.Module.FS.readdir("/save").find((n) => n.toUpperCase() === "NAM$.DAT");
    return name ? Array.from(window.Module.FS.readFile("/save/" + name)) : null;
  });
}

// What axe-core finds on the page, with every rule of WCAG 2.2 A and AA and
// its best practices (and an aria-label where the role allows none, which
// axe leaves for review): one line a finding.
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

export async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) {
    await page.addScriptTag({ path: axePath });
  }
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"] },
    });
    // Among what axe leaves to be reviewed, a name where the role takes none.
    const doubtful = result.incomplete.filter((v) => v.id === "aria-prohibited-attr");
    return result.violations.concat(doubtful).map((v) =>
      `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
  });
  return found;
}
