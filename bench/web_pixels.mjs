// How evenly the page draws the font's pixels (a figure to read, not a test):
// at a window size, a screenshot of the screen, and along one pixel row the
// ink of every vertical stroke of the box frames ("║" and the like), the sum
// of its brightness over the brightest pixel's. Strokes of one font pixel
// come out all alike where the drawing is even, and as 1 or 2 screen pixels
// where a fractional scale is drawn nearest-neighbour.
//   node bench/web_pixels.mjs [WIDTHxHEIGHT ...]   (after scripts/web --build-only)
import zlib from "node:zlib";
import { NEW_GAME, headless, launchBrowser, openGame, serveSite, typeKeys, waitForText } from "../tests/web/support.mjs";

// A PNG of 8-bit RGB or RGBA, without interlacing, as rows of grey levels.
function greyRows(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString("ascii", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = new Uint8Array(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[x - channels] : 0, b = previous[x], c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[x] = (line[x] + predictor) & 255;
    }
    const grey = new Float64Array(width);
    for (let x = 0; x < width; ++x) grey[x] = (out[x * channels] + out[x * channels + 1] + out[x * channels + 2]) / 3;
    rows.push(grey);
    previous = out;
  }
  return rows;
}

// The ink of each run of lit pixels in a span of one row, over the span's
// own background (its darkest level).
function strokes(row, from, to) {
  const span = Array.from(row.subarray(from, to));
  const floor = Math.min(...span), peak = Math.max(...span) - floor, found = [];
  let ink = 0;
  for (const level of [...span, floor]) {
    if (level - floor > peak * 0.15) ink += (level - floor) / peak;
    else if (ink > 0) { found.push(ink); ink = 0; }
  }
  return found;
}

const sizes = process.argv.slice(2).length ? process.argv.slice(2) : ["1280x800", "1920x1080", "1300x900"];
const site = await serveSite();
// The two strokes of every double vertical line of the frames, half way
// down each of its cells; two strokes that blur into one are left out.
function frameStrokes(rows, grid) {
  const cellWidth = rows[0].length / 80, cellHeight = rows.length / 25, inks = [];
  grid.forEach((cells, r) => cells.forEach((cell, c) => {
    if (cell[0] !== 186) return;
    const y = Math.floor((r + 0.5) * cellHeight);
    inks.push(...strokes(rows[y], Math.floor(c * cellWidth), Math.floor((c + 1) * cellWidth)));
  }));
  const least = Math.min(...inks);
  return { all: inks.length, apart: inks.filter((ink) => ink < 1.6 * least).sort((a, b) => a - b) };
}

const grid = headless("12:00:00", NEW_GAME).cells;
for (const size of sizes) {
  const [width, height] = size.split("x").map(Number);
  const browser = await launchBrowser({ viewport: { width, height } });
  const page = await openGame(browser.context, site.url);
  await typeKeys(page, NEW_GAME);
  await waitForText(page, "WILL YOU PAY", 30000);
  const canvas = page.locator("canvas").first();
  const box = await canvas.boundingBox();
  const filled = ((box.width * box.height) / (width * height) * 100).toFixed(0);
  for (const drawing of ["as the page draws it", "nearest-neighbour"]) {
    if (drawing === "nearest-neighbour") {
      await page.evaluate(() => { document.querySelector("canvas").style.imageRendering = "pixelated"; });
    }
    const { all, apart } = frameStrokes(greyRows(await canvas.screenshot()), grid);
    console.log(`${size} ${drawing}: screen ${box.width.toFixed(0)}x${box.height.toFixed(0)} ` +
                `(${filled}% of the window), ${apart.length} of ${all} strokes of \u2551 apart: ` +
                `ink ${apart[0].toFixed(2)} to ${apart[apart.length - 1].toFixed(2)} screen pixels`);
  }
  await browser.close();
}
await site.close();
