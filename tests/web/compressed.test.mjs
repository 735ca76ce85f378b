// Served compressed: the build's precompressed copies are its files, byte for
// byte once decompressed, and scripts/serve_site.py sends the one the
// request's Accept-Encoding takes, with the file's own type.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import zlib from "node:zlib";
import { siteDir } from "./support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const server = {};

before(async () => {
  server.process = spawn("python3", [path.join(root, "scripts/serve_site.py"), siteDir, "0"],
                         { stdio: ["ignore", "pipe", "ignore"] });
  server.url = await new Promise((resolve, reject) => {
    let text = "";
    server.process.stdout.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    server.process.on("exit", () => reject(new Error("serve_site.py stopped")));
  });
});

after(() => {
  server.process.kill();
});

// The response as sent: status, headers and the body's bytes, undecoded.
function get(name, headers = {}) {
  const url = new URL(server.url);
  return new Promise((resolve, reject) => {
    http.get({ host: url.hostname, port: url.port, path: "/" + name, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({
        status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks),
      }));
    }).on("error", reject);
  });
}

test("every copy is its file, and every file that compresses has a gzip copy", () => {
  const names = fs.readdirSync(siteDir);
  const files = names.filter((name) => !/\.(gz|br)$/.test(name));
  for (const name of files) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    const gz = path.join(siteDir, name + ".gz");
    const br = path.join(siteDir, name + ".br");
    if (!name.endsWith(".png")) assert.ok(fs.existsSync(gz), `${name} has no .gz`);
    if (fs.existsSync(gz)) assert.ok(zlib.gunzipSync(fs.readFileSync(gz)).equals(bytes), `${name}.gz`);
    if (fs.existsSync(br)) {
      assert.ok(zlib.brotliDecompressSync(fs.readFileSync(br)).equals(bytes), `${name}.br`);
    }
  }
  assert.ok(names.includes("kestralombardine.wasm.gz"));
});

test("the server sends the copy the browser takes, brotli first, with the file's type", async () => {
  const wasm = fs.readFileSync(path.join(siteDir, "kestralombardine.wasm"));
  const hasBrotli = fs.existsSync(path.join(siteDir, "kestralombardine.wasm.br"));
  const cases = [
    { accept: "gzip, deflate, br", coding: hasBrotli ? "br" : "gzip" },
    { accept: "gzip", coding: "gzip" },
    { accept: "br;q=0, gzip", coding: "gzip" },
    { accept: "gzip;q=0", coding: undefined },
    { accept: "identity", coding: undefined },
    { accept: undefined, coding: undefined },
  ];
  for (const { accept, coding } of cases) {
    const response = await get("kestralombardine.wasm", accept ? { "Accept-Encoding": accept } : {});
    assert.equal(response.status, 200, String(accept));
    assert.equal(response.headers["content-type"], "application/wasm", String(accept));
    assert.equal(response.headers["content-encoding"], coding, String(accept));
    assert.match(response.headers.vary || "", /Accept-Encoding/, String(accept));
    const decoded = coding === "br" ? zlib.brotliDecompressSync(response.body)
      : coding === "gzip" ? zlib.gunzipSync(response.body) : response.body;
    assert.ok(decoded.equals(wasm), String(accept));
  }
  // The folder's page is index.html, compressed too; a file that is not
  // there is not found, and nothing outside the folder is reached.
  const page = await get("", { "Accept-Encoding": "gzip" });
  assert.equal(page.headers["content-encoding"], "gzip");
  assert.match(page.headers["content-type"], /^text\/html/);
  assert.ok(zlib.gunzipSync(page.body).equals(fs.readFileSync(path.join(siteDir, "index.html"))));
  assert.equal((await get("no-such-file.js", { "Accept-Encoding": "gzip" })).status, 404);
  assert.equal((await get("../../README.md", { "Accept-Encoding": "gzip" })).status, 404);
  assert.equal((await get("%2e%2e/%2e%2e/README.md", { "Accept-Encoding": "gzip" })).status, 404);
});
