// Lighthouse's scores of the web page (a benchmark: figures to read, not a
// test), desktop and mobile, in Debian's Chromium, with the page served as
// scripts/web serves it: its precompressed copies where the browser takes
// them (scripts/serve_site.py).
//   scripts/web --build-only && bench/lighthouse/run [RUNS]
// Each form factor is measured RUNS times (3 unless told), each in a new
// profile; the median run's scores are shown, with the performance metrics
// and every audit that scored below full marks in the other categories.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as chromeLauncher from "chrome-launcher";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KL_WEB_DIR || path.join(root, "build/web");
const runs = Number(process.argv[2]) || 3;
const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];
const METRICS = [
  "first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
  "cumulative-layout-shift", "speed-index",
];

function chromiumPath() {
  if (process.env.KL_CHROMIUM) return process.env.KL_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, "chromium");
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error("chromium not found: scripts/ensure-tools --web installs it (or set KL_CHROMIUM)");
}

// The build served on a free port of 127.0.0.1, as scripts/web serves it.
async function serve() {
  if (!fs.existsSync(path.join(site, "index.html"))) {
    throw new Error(`no page in ${site}: build it with scripts/web --build-only`);
  }
  const server = spawn("python3", [path.join(root, "scripts/serve_site.py"), site, "0"],
                       { stdio: ["ignore", "pipe", "ignore"] });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    server.on("exit", () => reject(new Error("the server stopped")));
  });
  return { url, close: () => server.kill() };
}

async function measure(url, config) {
  const chrome = await chromeLauncher.launch({
    chromePath: chromiumPath(),
    chromeFlags: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync"],
  });
  try {
    const result = await lighthouse(url, { port: chrome.port, logLevel: "error", output: "json" },
                                    config);
    return result.lhr;
  } finally {
    await chrome.kill();
  }
}

function score(lhr, category) {
  return Math.round(lhr.categories[category].score * 100);
}

const server = await serve();
try {
  for (const [name, config] of [["desktop", desktopConfig], ["mobile", undefined]]) {
    const results = [];
    for (let i = 0; i < runs; ++i) results.push(await measure(server.url, config));
    results.sort((a, b) => score(a, "performance") - score(b, "performance"));
    const median = results[Math.floor(results.length / 2)];
    console.log(`${name} (Lighthouse ${median.lighthouseVersion}, ${median.environment.hostUserAgent.match(/Chrome\/[\d.]+/)}, median of ${runs}): ` +
                CATEGORIES.map((c) => `${c} ${score(median, c)}`).join(", ") +
                ` (performance of each run: ${results.map((r) => score(r, "performance")).join(", ")})`);
    console.log("  " + METRICS.map((m) => `${m} ${median.audits[m].displayValue}`).join(", "));
    for (const category of CATEGORIES) {
      for (const ref of median.categories[category].auditRefs) {
        const audit = median.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1 && category !== "performance") {
          console.log(`  ${category}: ${audit.id} (${audit.score}): ${audit.title}`);
        }
      }
    }
    const transfer = median.audits["total-byte-weight"];
    if (transfer) console.log(`  bytes transferred: ${transfer.numericValue} (${transfer.displayValue})`);
  }
} finally {
  server.close();
}
