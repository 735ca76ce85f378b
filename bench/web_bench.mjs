// Benchmarks of the web version (not tests: figures to read): page load to the
// first frame, the bytes of the whole page, a key to the screen, the
// processor time the page takes while the game waits for a key, and the
// layout's shift as the page loads (at a desktop's and a phone's size).
//   node bench/web_bench.mjs     (after scripts/web --build-only; scripts/web --bench runs it)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import {
  NEW_GAME, launchBrowser, openGame, serveSite, siteDir, typeKeys, until, waitForText,
} from "../tests/web/support.mjs";

// KL_BENCH_LOADS sets how many loads the first frame is measured over.
const LOADS = Number(process.env.KL_BENCH_LOADS) || 5;
const KEYS = 20;
const IDLE_MS = 5000;

// The processor time, in clock ticks, of the browser started with this
// profile and of every process below it (renderer, audio, GPU), from /proc.
function browserTicks(profile) {
  const ps = execFileSync("ps", ["-e", "-o", "pid=,ppid=,args="], { encoding: "utf8" })
    .split("\n").filter(Boolean).map((line) => {
      const [, pid, ppid, args] = line.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/);
      return { pid: Number(pid), ppid: Number(ppid), args };
    });
  const ours = new Set(ps.filter((p) => p.args.includes(profile)).map((p) => p.pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const p of ps) {
      if (ours.has(p.ppid) && !ours.has(p.pid)) {
        ours.add(p.pid);
        grew = true;
      }
    }
  }
  let ticks = 0;
  for (const pid of ours) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // Gone meanwhile.
    }
  }
  return ticks;
}

// The files' bytes as a server that compresses sends them.
function gzipped(names) {
  return names.reduce((sum, name) =>
    sum + zlib.gzipSync(fs.readFileSync(path.join(siteDir, name)), { level: 9 }).length, 0);
}

// The files' bytes as a server that sends the build's precompressed copies
// sends them (the file itself where it has no copy of that kind).
function precompressed(names, suffix) {
  return names.reduce((sum, name) => {
    const file = path.join(siteDir, name);
    return sum + fs.statSync(fs.existsSync(file + suffix) ? file + suffix : file).size;
  }, 0);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const site = await serveSite();
const browser = await launchBrowser();
try {
  // Load to first frame, with the bytes the server sent for one load.
  const firstFrames = [];
  let bytes = 0;
  let files = [];
  let firstFiles = [];
  for (let i = 0; i < LOADS; ++i) {
    site.served.bytes = 0;
    site.served.files = [];
    const page = await openGame(browser.context, site.url, { time: null });
    firstFrames.push(await until(page, () => window.kestralombardine.firstFrame, null, 10000));
    await page.waitForLoadState("networkidle");
    if (i === 0) {
      await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
      await page.waitForLoadState("networkidle");
      firstFiles = [...site.served.files];
    }
    bytes = site.served.bytes;
    files = site.served.files;
    await page.close();
  }
  console.log(`page load to first frame: median ${median(firstFrames).toFixed(1)} ms, ` +
              `max ${Math.max(...firstFrames).toFixed(1)} ms over ${LOADS} loads`);
  console.log(`bytes sent for the last load: ${bytes} (${files.join(", ") || "none: the service worker had them"})`);
  // Every file of the page once (the service worker's own fetches at the
  // first visit load some again, from the browser's cache on a server that
  // allows caching).
  const unique = [...new Set(firstFiles)];
  const whole = unique.reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name)).size, 0);
  console.log(`bytes of the whole page: ${whole} (${(whole / 1024).toFixed(1)} KiB; ${unique.join(", ")}); ` +
              `gzipped ${gzipped(unique)}; as its precompressed copies send it, ` +
              `${precompressed(unique, ".gz")} (gzip), ${precompressed(unique, ".br")} (brotli)`);

  // A key to the screen: letters of the name, each echoed by the game.
  const page = await openGame(browser.context, site.url, { time: null });
  await typeKeys(page, "\r");
  await waitForText(page, "Enter your first name", 15000);
  const delays = [];
  const frames = [];
  for (let i = 0; i < KEYS; ++i) {
    const letter = String.fromCharCode(65 + (i % 26));
    await page.keyboard.type(letter);
    await until(page, (n) => window.kestralombardine.screen().rows[22].text.trimEnd().length === n,
                29 + i, 5000);
    await page.waitForTimeout(50);
    delays.push(await page.evaluate(() => window.kestralombardine.lastFrameAt - window.kestralombardine.lastKeyAt));
    frames.push(await page.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame((a) => requestAnimationFrame((b) => resolve(b - a)));
    })));
  }
  console.log(`key to screen: median ${median(delays).toFixed(1)} ms, max ${Math.max(...delays).toFixed(1)} ms ` +
              `over ${KEYS} keys (one animation frame here: ${median(frames).toFixed(1)} ms)`);

  // Idle: the game waits at a one-key question (nothing moves), then at a
  // typed line (the cursor blinks); the page's own processor time.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get("TaskDuration"), script: get("ScriptDuration") };
  };
  // The page's own tasks, and the whole browser's processor time (its audio
  // thread too, which the page's figures do not show), in clock ticks of
  // 10 ms.
  const idle = async (where) => {
    await page.waitForTimeout(2000);
    const start = await metric();
    const startTicks = browserTicks(browser.profile);
    await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
    const end = await metric();
    const ticks = browserTicks(browser.profile) - startTicks;
    console.log(`idle ${where}: ${((end.task - start.task) * 1000).toFixed(2)} ms of tasks, ` +
                `${((end.script - start.script) * 1000).toFixed(2)} ms of script, ` +
                `the browser's processes ${ticks * 10} ms of processor in ${IDLE_MS} ms`);
  };
  await typeKeys(page, "\rN\rN\r");
  await waitForText(page, "WILL YOU PAY", 30000);
  await idle("at a one-key question");
  await typeKeys(page, "NNNBG");
  await waitForText(page, "how much", 30000);
  await idle("at a typed amount, the cursor blinking");
  await page.close();
} finally {
  await browser.close();
}

// The cumulative layout shift of a load, to two seconds after the first
// frame, as Chromium's layout instability entries add it up.
const PHONE = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
try {
  for (const [name, options] of [
    ["1280x800", { viewport: { width: 1280, height: 800 } }],
    ["a phone, 390x844", { ...PHONE, viewport: { width: 390, height: 844 } }],
    ["a phone on its side, 844x390", { ...PHONE, viewport: { width: 844, height: 390 } }],
  ]) {
    const own = await launchBrowser(options);
    try {
      const page = await openGame(own.context, site.url, { time: null });
      await until(page, () => window.kestralombardine && window.kestralombardine.firstFrame, null, 10000);
      await page.waitForTimeout(2000);
      const shift = await page.evaluate(() => new Promise((resolve) => {
        new PerformanceObserver((list) => {
          resolve(list.getEntries().filter((e) => !e.hadRecentInput).reduce((sum, e) => sum + e.value, 0));
        }).observe({ type: "layout-shift", buffered: true });
        setTimeout(() => resolve(0), 500);
      }));
      console.log(`layout shift at load, ${name}: ${shift.toFixed(4)}`);
    } finally {
      await own.close();
    }
  }
} finally {
  await site.close();
}
